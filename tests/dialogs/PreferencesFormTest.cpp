/*
 * Checks the preferences dialog on two levels: free functions that turn text, colours, percentages
 * and folders into option values, and the form that shows, edits and applies those options. The
 * form tests share a fixture that builds a fresh options manager, two language files and a
 * temporary profile, and publishes them through program-wide variables that TearDown puts back. A
 * form test sets its options before it builds the form, because the controls take their first
 * values from them. Edits then go through the controls, and ApplyPreferences carries them into the
 * options.
 */
#include "dialogs/PreferencesFormHelperUnit.h"
#include "dialogs/PreferencesFormUnit.h"

#include "foundation/ui/MessageDialogs.h"
#include "support/ModalDriver.h"

#include "CVControls/CVSpinEdit.h"
#include "CVControls/CVTrackbarEdit.h"
#include "foundation/AppEnvironment.h"
#include "foundation/CVSecretStore.h"
#include "foundation/FileHelpers.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "support/LanguageFileWriter.h"
#include "tools/BrushTool.h"
#include "tools/InputControllerManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The 64-bit type matters for the larger products: 16384 * MiB is 2^34, which 32-bit arithmetic
// would wrap to 0.
constexpr uint64_t MiB = 1024ull * 1024ull;

// Text that parses as a number is limited to 20..65535, so "5" and "-7" both give 20 and "99999"
// gives 65535. Text that does not parse falls back to 3128.
TEST(PreferencesValues, ProxyPortTable)
{
    struct TCase
    {
        const char* Text;
        uint16_t Port;
    };
    // The 21-digit number is too large to parse, so it gets the fallback 3128 and not the upper
    // limit 65535.
    for (const TCase c : {TCase {"99999", 65535}, TCase {"5", 20}, TCase {"x", 3128}, TCase {"", 3128},
                          TCase {"8080", 8080}, TCase {"20", 20}, TCase {"65535", 65535}, TCase {"-7", 20},
                          TCase {"123456789012345678901", 3128}})
        EXPECT_EQ(ProxyPortFromText(QString::fromLatin1(c.Text)), c.Port) << c.Text;
}

TEST(PreferencesValues, MemoryLabel)
{
    // 2^50 bytes lies far above the totals used here, so this limit never lowers a result.
    const uint64_t unlimited = uint64_t(1) << 50;
    // 75 percent of 2048 MB is 1536 MB.
    EXPECT_EQ(MemoryUsageLabel(2048 * MiB, 75, unlimited), QStringLiteral("%  (1536 MB von insgesamt 2048 MB)"));
    // The memory manager's own limit wins when lower.
    EXPECT_EQ(MemoryUsageLabel(2048 * MiB, 75, 1000 * MiB), QStringLiteral("%  (1000 MB von insgesamt 2048 MB)"));
    // Above 4 GB nothing wraps.
    EXPECT_EQ(MemoryUsageLabel(16384 * MiB, 50, unlimited), QStringLiteral("%  (8192 MB von insgesamt 16384 MB)"));
    // The real amount depends on the machine, so only a non-zero answer can be checked.
    EXPECT_GT(GetTotalPhysicalMemory(), 0u);
}

TEST(PreferencesValues, BrushCursorOptionToMode)
{
    // The item order of the options differs from the mode numbers: item 0 is mode 1, item 1 is
    // mode 2 and item 2 is mode 0.
    const int32_t modes[] = {1, 2, 0};
    for (int32_t option = 0; option < 3; ++option)
        EXPECT_EQ(BrushCursorModeOfOption(option), modes[option]) << option;
}

TEST(PreferencesValues, GridColourItems)
{
    // Red sits in the lowest byte, so rgb(74, 132, 255) is 0xFF844A.
    auto rgb = [](int r, int g, int b) { return TColor(r | (g << 8) | (b << 16)); };
    EXPECT_EQ(GridColorItemOf(rgb(74, 132, 255)), 1);
    EXPECT_EQ(GridColorItemOf(rgb(74, 255, 255)), 7);
    EXPECT_EQ(GridColorItemOf(rgb(0, 0, 0)), 9);
    // A colour must match exactly. Blue is off by one here, so the answer is item 0, which stands
    // for a colour that is not in the list.
    EXPECT_EQ(GridColorItemOf(rgb(74, 132, 254)), 0);
    // The defaults of the options are in the list.
    EXPECT_EQ(GridColorItemOf(TColor(TCVPreferences().GridColor)), 1);
    EXPECT_EQ(GridColorItemOf(TColor(TCVPreferences().GuidesColor)), 7);
}

// The arguments are step, curve value, minimum percent and maximum percent; steps and heights both
// run up to 168. A curve value of 100 is a straight line. With 200 the half-way step 84 gives 42,
// a quarter of 168, as squaring the fraction 0.5 does.
TEST(PreferencesValues, PressureCurve)
{
    // Linear: the height follows the step; the bounds cut it off.
    EXPECT_EQ(PressureCurveHeight(84, 100, 0, 100), 84);
    // The straight line would give 1 here, but 10 percent of 168 is 16.8, so the rounded lower
    // bound 17 replaces it.
    EXPECT_EQ(PressureCurveHeight(1, 100, 10, 100), 17);  // lo = round(16.8)
    // The last step would reach 168, but the upper bound of 50 percent holds it at 84.
    EXPECT_EQ(PressureCurveHeight(168, 100, 0, 50), 84);  // hi = 84
    // A steeper curve stays below the line.
    EXPECT_EQ(PressureCurveHeight(84, 200, 0, 100), 42);
}

// The two folder checks differ on empty input: a default folder may be empty, which clears the
// setting, while a swap folder must name an existing directory.
TEST(PreferencesValues, Folders)
{
    QTemporaryDir dir;
    const QString real = JoinPath(dir.path(), QStringLiteral("real"));
    ASSERT_TRUE(QDir().mkpath(real));
    const QString link = JoinPath(dir.path(), QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(real, link));
    // A value that none of the accepted inputs produce, so it shows whether the function wrote to
    // its output argument.
    QString folder = QStringLiteral("old");
    // The trailing slash is dropped before the folder is stored.
    EXPECT_TRUE(AcceptDefaultFolder(real + u'/', folder));
    EXPECT_EQ(folder, real);
    EXPECT_TRUE(AcceptDefaultFolder(QString(), folder));
    EXPECT_TRUE(folder.isEmpty());
    folder = QStringLiteral("old");
    // A rejected folder must leave the output untouched, because the caller keeps its former
    // setting in it.
    EXPECT_FALSE(AcceptDefaultFolder(real + QStringLiteral("/missing"), folder));
    EXPECT_EQ(folder, QStringLiteral("old"));

    EXPECT_TRUE(AcceptSwapFolder(real));
    EXPECT_TRUE(AcceptSwapFolder(real + u'/'));
    EXPECT_FALSE(AcceptSwapFolder(link));
    // With a trailing slash the system resolves the link to its target directory, so the slash has
    // to be removed before the test for a link can succeed.
    EXPECT_FALSE(AcceptSwapFolder(link + u'/'));
    EXPECT_FALSE(AcceptSwapFolder(real + QStringLiteral("/missing")));
    EXPECT_FALSE(AcceptSwapFolder(QString()));
}

// The options object of the program (no secret store), a program folder
// with two language files and a profile folder holding the three caches.
class PreferencesForm : public ::testing::Test
{
protected:
    // Runs before each test, so changed options do not carry over from one test to the next. The
    // language files carry the Windows language ids 1031 for German and 1033 for English.
    void SetUp() override
    {
        Manager = std::make_unique<TCVPreferencesManager>(std::make_unique<TCVNoSecretStore>());
        // The global does not own the object; Manager does, and TearDown clears the pointer before
        // the fixture destroys it.
        PreferencesManager = Manager.get();
        const QString languages = JoinPath(Program.path(), QStringLiteral("Languages"));
        ASSERT_TRUE(QDir().mkpath(languages));
        ASSERT_TRUE(WriteLanguageFile(JoinPath(languages, QStringLiteral("Corvenna_DE.lng")),
                                      MakeLanguageFile(lfkMain, 1031, {})));
        ASSERT_TRUE(WriteLanguageFile(JoinPath(languages, QStringLiteral("Corvenna_EN.lng")),
                                      MakeLanguageFile(lfkMain, 1033, {})));
        SavedProfile = AppEnvironment.ProfileBaseFolder;
        // The profile base folder is set with its trailing slash, while CacheFolder joins its own
        // path from the bare directory name.
        AppEnvironment.ProfileBaseFolder = Profile.path() + u'/';
        ASSERT_TRUE(QDir().mkpath(CacheFolder()));
    }

    void TearDown() override
    {
        // The global pointer is cleared before the object behind it is deleted, so it does not
        // dangle in between.
        LanguageManager = nullptr;
        Language.reset();
        AppEnvironment.ProfileBaseFolder = SavedProfile;
        // Drops the services a test has installed, so the next test starts with the defaults.
        PreferencesServices = {};
        PreferencesManager = nullptr;
    }

    QString CacheFolder() const { return JoinPath(Profile.path(), QStringLiteral("Corvenna Studio/2.0")); }

    // Creates the three cache files in CacheFolder, which SetUp must have made. Writing them again
    // is harmless, as an existing file is just overwritten. A failed ASSERT leaves this helper
    // only, not the calling test.
    void WriteCaches()
    {
        for (const char* name : {"Plug-In Cache", "Brush Settings Cache", "Preset Preview Cache"}) {
            QFile file(JoinPath(CacheFolder(), QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
    }

    // Counts the files of WriteCaches that still exist: 3 means untouched, 0 means all deleted.
    int CachesLeft() const
    {
        int count = 0;
        for (const char* name : {"Plug-In Cache", "Brush Settings Cache", "Preset Preview Cache"})
            count += QFile::exists(JoinPath(CacheFolder(), QString::fromLatin1(name))) ? 1 : 0;
        return count;
    }

    // Takes the bare file name of a language file written by SetUp. Language owns the manager and
    // LanguageManager merely points to it; assigning Language deletes a former manager, so callers
    // that switch languages clear the global first.
    void LoadLanguage(const char* file)
    {
        Language = std::make_unique<TCVLanguageManager>(
            JoinPath(JoinPath(Program.path(), QStringLiteral("Languages")), QString::fromLatin1(file)), Program.path());
        LanguageManager = Language.get();
    }

    // Builds the form on the temporary program folder without showing it. Options and
    // LanguageManager must be set up beforehand, since the form fills its controls from them while
    // it is built.
    std::unique_ptr<TPreferencesForm> MakeForm()
    {
        return std::make_unique<TPreferencesForm>(nullptr, Program.path());
    }

    // A reference to the manager's live object, so a test sees what ApplyPreferences writes
    // without fetching it again.
    TCVPreferences& Options() { return *Manager->GetPreferences(); }

    std::unique_ptr<TCVPreferencesManager> Manager;
    std::unique_ptr<TCVLanguageManager> Language;
    QTemporaryDir Program;
    QTemporaryDir Profile;
    QString SavedProfile;
};

TEST_F(PreferencesForm, PasswordIsReplacedOnlyWhenTyped)
{
    Options().UseProxy = true;
    Options().ProxyServer = QStringLiteral("proxy.example");
    Options().ProxyPort = 8080;
    // These options are in place before the first form is built. The second form is built after
    // the first has gone and starts from what the first one applied.
    Options().ProxyPassword = QStringLiteral("secret");
    {
        auto form = MakeForm();
        // The stored password is never shown: a placeholder stands in.
        EXPECT_NE(form->NetworkProxyPassEdit->text(), QStringLiteral("secret"));
        EXPECT_EQ(form->NetworkProxyPassEdit->echoMode(), QLineEdit::Password);
        // The placeholder must not count as typed text, or applying an untouched form would store
        // it as the password.
        EXPECT_FALSE(form->ProxyPasswordChanged());
        form->ApplyPreferences();
        EXPECT_EQ(Options().ProxyPassword, QStringLiteral("secret"));
        EXPECT_EQ(Options().ProxyPort, 8080);
    }
    {
        auto form = MakeForm();
        // The port takes digits only.
        form->NetworkProxyPortEdit->clear();
        // Sends real key events, since setText would bypass the filter on typed keys. Of "8a0-8x0"
        // the letters and the minus sign are refused, which leaves "8080".
        for (QChar c : QStringLiteral("8a0-8x0")) {
            QKeyEvent press(QEvent::KeyPress, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A, Qt::NoModifier,
                            QString(c));
            QCoreApplication::sendEvent(form->NetworkProxyPortEdit, &press);
        }
        EXPECT_EQ(form->NetworkProxyPortEdit->text(), QStringLiteral("8080"));
        form->NetworkProxyPassEdit->setText(QStringLiteral("new one"));
        // setText gets past the key filter, so the range has to be enforced on applying: 99999
        // becomes 65535.
        form->NetworkProxyPortEdit->setText(QStringLiteral("99999"));
        form->ApplyPreferences();
        EXPECT_EQ(Options().ProxyPassword, QStringLiteral("new one"));
        EXPECT_EQ(Options().ProxyPort, 65535);
    }
}

// The restart hint is readable whole beside the buttons, in the font the
// dialog has.
TEST_F(PreferencesForm, TheRestartHintIsNotCoveredByTheButtons)
{
    auto form = MakeForm();
    // A child widget reports isVisible only once its window is shown, so the form has to be on
    // screen for the checks below.
    form->show();
    // One more than the value shown is a change whatever the stored count is, and this change
    // brings up the hint.
    form->SpeedHistoryCountEdit->SetValue(form->SpeedHistoryCountEdit->Value() + 1);
    ASSERT_TRUE(form->RestartLabel->isVisible());
    const QRect hint = form->RestartLabel->geometry();
    EXPECT_FALSE(hint.intersects(form->OKBtn->geometry()));
    EXPECT_FALSE(hint.intersects(form->CancelBtn->geometry()));
    // The height the wrapped text needs at the label's width must fit into the label, otherwise
    // its last lines would be cut off.
    EXPECT_LE(form->RestartLabel->heightForWidth(hint.width()), hint.height());
    EXPECT_LE(hint.bottom(), form->height());
}

// The reset question breaks its lines where the text says, without showing
// the marks.
TEST_F(PreferencesForm, TheResetWarningsQuestionShowsNoLineBreakMarks)
{
    auto form = MakeForm();
    QString shown;
    // The click blocks inside the modal message box. DriveModal runs the second function and hands
    // the open dialog to the first, which reads the text and must close it so that the click can
    // return.
    DriveModal(
        [&](QWidget* modal) {
            auto* message = qobject_cast<TCVMessageForm*>(modal);
            ASSERT_NE(message, nullptr);
            shown = message->MessageLabel()->text();
            message->reject();
        },
        [&] {
            form->GeneralResetWarningsBtn->click();
            return 0;
        });
    EXPECT_FALSE(shown.isEmpty());
    // Looks for the two characters backslash and r, not for a carriage return. The next check
    // demands a real line feed in their place.
    EXPECT_FALSE(shown.contains(QStringLiteral("\\r"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QLatin1Char('\n'))) << shown.toStdString();
}

TEST_F(PreferencesForm, ProxyOffEmptiesTheProxyValues)
{
    Options().UseProxy = true;
    Options().ProxyServer = QStringLiteral("proxy.example");
    Options().ProxyUser = QStringLiteral("me");
    Options().ProxyPort = 8080;
    Options().ProxyPassword = QStringLiteral("secret");
    auto form = MakeForm();
    EXPECT_TRUE(form->NetworkProxyServerEdit->isEnabled());
    form->NetworkUseProxyBox->setChecked(false);
    // setChecked does not emit clicked in Qt, so the click handler is called by hand to update the
    // dependent fields.
    form->NetworkUseProxyBoxClick();
    EXPECT_FALSE(form->NetworkProxyServerEdit->isEnabled());
    EXPECT_FALSE(form->NetworkProxyPassEdit->isEnabled());
    form->ApplyPreferences();
    EXPECT_FALSE(Options().UseProxy);
    EXPECT_TRUE(Options().ProxyServer.isEmpty());
    EXPECT_TRUE(Options().ProxyUser.isEmpty());
    EXPECT_TRUE(Options().ProxyPassword.isEmpty());
    // The port cannot be empty like the texts, so it goes back to 3128, the value
    // ProxyPortFromText gives for empty text.
    EXPECT_EQ(Options().ProxyPort, 3128);
}

// The checker size takes effect only after a restart: applying leaves the running option at 2 and
// writes the new 3 to the store alone.
TEST_F(PreferencesForm, CheckerOptionsGoToTheStoreAndShowTheHint)
{
    Options().TransparentSquareSize = 2;
    auto form = MakeForm();
    EXPECT_FALSE(form->RestartHintShown());
    form->TransUnitSquaresSizeBox->setCurrentIndex(3);
    EXPECT_TRUE(form->RestartHintShown());
    // Cells of 8 pixels in the preview: (7, 1) and (8, 1) differ.
    const QImage& checker = form->CheckerPicture();
    EXPECT_NE(checker.pixelColor(7, 1), checker.pixelColor(8, 1));
    EXPECT_EQ(checker.pixelColor(0, 0), QColor(129, 129, 129));
    form->ApplyPreferences();
    EXPECT_EQ(Options().TransparentSquareSize, 2);
    // The default -1 would show up if the key had not been written at all.
    EXPECT_EQ(Manager->ReadInteger(QStringLiteral("Settings"), QStringLiteral("TransparentSquareSize"), -1), 3);
}

// Sets each option to a telling start value, checks the item the form picks for it, then applies a
// mix of valid and invalid entries. Missing folders must leave the former setting alone.
TEST_F(PreferencesForm, PagesAreAppliedToTheOptions)
{
    QTemporaryDir folders;
    Options().DefaultOpenDir = QStringLiteral("/old/open");
    Options().TempDir = folders.path();
    // Matches none of the listed colours, so the grid colour box starts at item 0.
    Options().GridColor = 0x123456;
    // Strengths count from 1 and items from 0: strength 3 shows as item 2, and item 0 is applied
    // as strength 1.
    Options().InterpolateStrength = 3;
    auto form = MakeForm();
    EXPECT_EQ(form->GuidesGridColorBox->currentIndex(), 0);
    EXPECT_EQ(form->GuidesGridLineColorBox->currentIndex(), 7);
    EXPECT_EQ(form->PaintingInterpolationBox->currentIndex(), 2);
    form->GeneralFontPreviewBox->setChecked(true);
    form->PaintingCursorBox->setCurrentIndex(0);
    form->PaintingInterpolationBox->setCurrentIndex(0);
    form->GuidesGridColorBox->setCurrentIndex(2);
    form->FileHandlingOpenDirEdit->setText(folders.path() + QStringLiteral("/missing"));
    form->FileHandlingSaveDirEdit->setText(folders.path() + u'/');
    form->SpeedTempDirEdit->setText(folders.path() + QStringLiteral("/missing"));
    form->GeneralColorSelectorBox->setCurrentIndex(0);
    form->ApplyPreferences();
    EXPECT_TRUE(Options().ShowFontPreviews);
    // The option holds the item index itself, not the mode, which BrushCursorModeOfOption would
    // give as 1 for item 0.
    EXPECT_EQ(Options().BrushToolCursor, 0);
    EXPECT_EQ(Options().InterpolateStrength, 1);
    EXPECT_EQ(Options().GridColor, 0x4A4AFF);  // item 2: RGB(255, 74, 74), red low
    EXPECT_EQ(Options().DefaultOpenDir, QStringLiteral("/old/open"));
    EXPECT_EQ(Options().DefaultSaveDir, folders.path());
    EXPECT_EQ(Options().TempDir, folders.path());
    EXPECT_TRUE(Options().ColorSelectorName.isEmpty());
}

// Every control of the pages, moved away from what it showed, reaches its
// option (or the pen calibration) when the form is applied.
TEST_F(PreferencesForm, EveryControlReachesItsOption)
{
    TCVInputControllerManager input;
    // The global borrows a local object, so it is cleared at the end of the test before that
    // object goes out of scope.
    InputControllerManager = &input;
    auto form = MakeForm();
    TCVPreferences& o = Options();
    // Pairs a check box with the address of its option, so the same table serves to compare the
    // two before the edit and after applying.
    struct Switch
    {
        QCheckBox* box;
        bool* option;
    };
    const Switch switches[] = {
        {form->GeneralPalettePosBox, &o.SavePalettePosition},
        {form->GeneralFontPreviewBox, &o.ShowFontPreviews},
        {form->GeneralExportClipboardBox, &o.ExportClipboard},
        {form->GeneralZoomWheelBox, &o.ZoomWithMouseWheel},
        {form->GeneralThirdMouseBtnBox, &o.UseThirdMouseButton},
        {form->GeneralScaleImgBox, &o.ScaleNewImages},
        {form->GeneralInvertWheelBox, &o.InvertMouseWheel},
        {form->GeneralViewportOversizeBox, &o.ImageViewOversize},
        {form->PaintingShowOutlineBox, &o.ShowBrushOutline},
        {form->PaintingIgnoreFirstPointBox, &o.IgnoreFirstPaintingPoint},
        {form->PaintingShowCloneSrcBox, &o.ShowCloneSource},
        {form->SpeedUseLevelsBox, &o.ImageViewUseLevels},
        {form->NetworkAutoUpdateBox, &o.AutoUpdateEnabled},
    };
    for (const Switch& s : switches) {
        // Proves that the form loaded the option. The box is then set to the opposite, so an
        // option that is not written back fails the second check.
        ASSERT_EQ(s.box->isChecked(), *s.option) << s.box->objectName().toStdString();
        s.box->setChecked(!*s.option);
    }
    struct Choice
    {
        QComboBox* box;
        // A function and not a stored number, because it must read the option afresh after
        // ApplyPreferences. It also undoes mappings such as strength minus one, or lower-case
        // extensions being item 0.
        std::function<int()> option; // the option as the item index it stands for
    };
    const Choice choices[] = {
        {form->GeneralMainClickBox, [&] { return int(o.MainWindowClick); }},
        {form->GeneralInterpolationBox, [&] { return int(o.ResampleQuality); }},
        {form->PaintingBrushOutlineBox, [&] { return int(o.BrushOutlineStyle); }},
        {form->PaintingInterpolationBox, [&] { return int(o.InterpolateStrength) - 1; }},
        {form->FileHandlingFileExtBox, [&] { return o.UseLowerFileExt ? 0 : 1; }},
        {form->FileHandlingCVDModeBox, [&] { return int(o.CVDCompatibility); }},
        {form->TransUnitDefaultUnitBox, [&] { return o.DefaultUnit; }},
    };
    std::vector<int> chosen;
    for (const Choice& c : choices) {
        // Moving away from the current item takes at least two items.
        ASSERT_GE(c.box->count(), 2) << c.box->objectName().toStdString();
        ASSERT_EQ(c.box->currentIndex(), c.option()) << c.box->objectName().toStdString();
        // Item 0 moves to 1 and any other item moves to 0, so the new index differs from the one
        // shown.
        chosen.push_back(c.box->currentIndex() == 0 ? 1 : 0);
        c.box->setCurrentIndex(chosen.back());
    }
    form->FileHandlingMRUCountBox->SetValue(7);
    form->SpeedHistoryCountEdit->SetValue(33);
    form->SpeedMemUsageEdit->SetValue(61);
    form->GuidesGridSizeBar->SetValue(37);
    form->GuidesGridLineColorBox->setCurrentIndex(2);
    form->CalibrationValueEdit->SetValue(150);
    form->CalibrationMinEdit->SetValue(5);
    form->CalibrationMaxEdit->SetValue(90);
    form->ApplyPreferences();

    for (const Switch& s : switches)
        EXPECT_EQ(*s.option, s.box->isChecked()) << s.box->objectName().toStdString();
    for (size_t i = 0; i < std::size(choices); ++i)
        EXPECT_EQ(choices[i].option(), chosen[i]) << choices[i].box->objectName().toStdString();
    EXPECT_EQ(o.FileMRUCount, 7);
    EXPECT_EQ(o.UndoHistoryCount, 33);
    EXPECT_EQ(o.MaxMemoryUsage, 61);
    EXPECT_EQ(o.GridSize, 37);
    EXPECT_EQ(o.GuidesColor, 0x4A4AFF); // item 2: RGB(255, 74, 74), red low
    // The three pen values go to the input manager's calibration and not into the options.
    EXPECT_EQ(input.GetCalibration().CurveValue, 150);
    EXPECT_EQ(input.GetCalibration().MinPercent, 5);
    EXPECT_EQ(input.GetCalibration().MaxPercent, 90);
    InputControllerManager = nullptr;
}

TEST_F(PreferencesForm, PageButtons)
{
    auto form = MakeForm();
    EXPECT_FALSE(form->PreviousBtn->isEnabled());
    form->NextBtnClick();
    EXPECT_EQ(form->SelectorBox->currentIndex(), 1);
    EXPECT_TRUE(form->PreviousBtn->isEnabled());
    // Calls the handler directly, which works even when the button is disabled, so the handler
    // itself must stop at the last page instead of wrapping round.
    for (int i = 0; i < 20; ++i)
        form->NextBtnClick();
    EXPECT_EQ(form->SelectorBox->currentIndex(), form->SelectorBox->count() - 1);
    EXPECT_FALSE(form->NextBtn->isEnabled());
    form->PreviousBtnClick();
    EXPECT_EQ(form->SelectorBox->currentIndex(), form->SelectorBox->count() - 2);
}

TEST_F(PreferencesForm, MemoryLabelFromTheFormsTotal)
{
    // Replaces the limit of the memory manager, which could otherwise lower the figure in the
    // label. TearDown resets the services.
    PreferencesServices.MaxAllowedMemoryBytes = [] { return uint64_t(1) << 50; };
    auto form = MakeForm();
    // A fixed total makes the label independent of the machine: 75 percent of 2048 MB is 1536 MB.
    form->SetTotalPhysicalMemory(2048 * MiB);
    form->SpeedMemUsageEdit->SetValue(75);
    form->SpeedMemUsageEditChange();
    EXPECT_EQ(form->SpeedLabel3->text(), QStringLiteral("%  (1536 MB von insgesamt 2048 MB)"));
}

// The caches go only if the language finally chosen differs from the loaded one. Choosing item 1
// and then item 0 again ends at the loaded German file, so the three files stay, although the
// restart hint has appeared.
TEST_F(PreferencesForm, LanguageChangeDeletesTheCaches)
{
    struct TCase
    {
        const char* Loaded;   // nullptr: no language loaded
        std::vector<int> Choices;
        int CachesLeft;
    };
    const TCase cases[] = {
        {"Corvenna_DE.lng", {1}, 0},
        {"Corvenna_DE.lng", {1, 0}, 3},
        {"Corvenna_DE.lng", {}, 3},
        {nullptr, {}, 3},
    };
    for (const TCase& c : cases) {
        // Each case starts from a clean state. The form of the previous case is gone by now, so
        // the language manager it used can be deleted.
        LanguageManager = nullptr;
        Language.reset();
        if (c.Loaded != nullptr)
            LoadLanguage(c.Loaded);
        // Needed in each round, as the first case deletes the files.
        WriteCaches();
        auto form = MakeForm();
        EXPECT_EQ(form->LanguageSelectBox->isEnabled(), c.Loaded != nullptr);
        for (int choice : c.Choices)
            form->LanguageSelectBox->setCurrentIndex(choice);
        if (!c.Choices.empty())
            EXPECT_TRUE(form->RestartHintShown());
        form->ApplyPreferences();
        EXPECT_EQ(CachesLeft(), c.CachesLeft) << (c.Loaded ? c.Loaded : "none") << " " << c.Choices.size();
    }
}

} // namespace
