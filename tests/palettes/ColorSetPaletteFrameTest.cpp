/*
 * Runs the colour set palette against a real library, colour manager and preferences, with its
 * files in a temporary folder. Commands open modal dialogs, so a test passes in acts that answer
 * them in turn, runs the command and then compares the library's colours. The fixture points the
 * globals at its own members and builds the frame on the first call of Frame(), so files and
 * settings the frame reads at the start must be written before that call. Documents are supplied
 * through the active document hooks.
 */
#include "palettes/ColorSetPaletteFrameUnit.h"

#include "CVControls/CVColorSetSelector.h"
#include "CVControls/CVGaugeBar.h"
#include "CVControls/CVSpeedButton.h"
#include "CVControls/CVSpinEdit.h"
#include "dialogs/CaptureColorSetFormUnit.h"
#include "presets/PresetServices.h"

#include <QKeyEvent>
#include "dialogs/ColorSetPaletteOptionsUnit.h"
#include "dialogs/SortColorSetFormUnit.h"
#include "foundation/AppEnvironment.h"
#include "foundation/CVSecretStore.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ui/MessageDialogs.h"
#include "history/FakeDocumentWindow.h"
#include "operations/SelectionLib.h"
#include "operations/TestDocument.h"
#include "presets/ColorManager.h"
#include "presets/ColorSetLib.h"
#include "support/ModalDriver.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

// The printer is found through the argument's namespace, so it sits in the global one beside
// QString. Inside the unnamed namespace gtest would not find it for its failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using TColors = std::vector<TCVColorSetEntry>;

// Missing folders are created first, as opening a file does not do that. The content is a valid
// set whatever the file's extension. A failed assertion leaves only this function, and the calling
// test goes on.
void WriteSet(const QString& path, const TColors& colours)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(MakeColorSwatches(colours));
}

// An act on a message form: notes its text and presses the button of the kind.
std::function<void(QWidget*)> Answer(TMsgDlgBtn kind, QString* text = nullptr)
{
    // The act runs later, when the dialog is up, so it holds copies of its arguments; the string
    // behind the text pointer must live until then.
    return [kind, text](QWidget* modal) {
        auto* form = qobject_cast<TCVMessageForm*>(modal);
        ASSERT_NE(form, nullptr);
        // The text is read before the click, which may close the form.
        if (text != nullptr)
            *text = form->MessageLabel()->text();
        // The button is looked up by the object name belonging to its kind, so the act does not
        // depend on the caption's language.
        auto* button = form->findChild<QPushButton*>(ButtonComponentName(kind));
        ASSERT_NE(button, nullptr);
        button->click();
    };
}

// An act on the capture dialog: the tolerance, then OK.
std::function<void(QWidget*)> Capture(double percent)
{
    // The form is accepted directly instead of through its OK button, after the tolerance in
    // percent has been set.
    return [percent](QWidget* modal) {
        auto* form = qobject_cast<TCaptureColorSetForm*>(modal);
        ASSERT_NE(form, nullptr);
        form->ToleranceEdit->SetValue(percent);
        form->accept();
    };
}

// Wraps a command without a result so that it can be handed to DriveModals, which takes a callable
// returning a value. The acts are listed in the order in which the dialogs appear.
template<class F>
void Drive(std::vector<std::function<void(QWidget*)>> acts, F run)
{
    DriveModals(std::move(acts), [&] {
        run();
        return 0;
    });
}

// The frame is declared last and so is destroyed before the library, manager and preferences it
// works with.
class ColorSetPaletteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The acts search the file dialog for its child widgets, which only Qt's own dialog has; a
        // native one could not be driven this way.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
        ASSERT_TRUE(m_Dir.isValid());
        // The whole environment is kept so that TearDown can restore it after the folders are
        // redirected.
        m_SavedEnvironment = AppEnvironment;
        AppEnvironment.ProgramFolder = m_Dir.filePath(QStringLiteral("program"));
        // The profile folder ends with a slash because paths are appended to it directly; the
        // program folder has none.
        AppEnvironment.ProfileBaseFolder = m_Dir.filePath(QStringLiteral("profile")) + QLatin1Char('/');
        ColorSetLibrary = &m_Set;
        ColorManager = &m_Colors;
        PreferencesManager = &m_Preferences;
        ColorSetPaletteHooks = {};
    }
    void TearDown() override
    {
        // The frame goes first: it stores its swatch size in the preferences as it goes, so they
        // must still be reachable. The document and memory hooks may refer to locals of the test
        // and are cleared afterwards.
        m_Frame.reset();
        ActiveDocumentContextHook = nullptr;
        ActiveDocumentFormHook = nullptr;
        AvailableMemoryHook = nullptr;
        ColorSetPaletteHooks = {};
        PreferencesManager = nullptr;
        ColorManager = nullptr;
        ColorSetLibrary = nullptr;
        m_Set.Clear();
        AppEnvironment = m_SavedEnvironment;
    }

    TColorSetPaletteFrame& Frame()
    {
        // Creation is put off until the first use, so a test can prepare files and settings
        // beforehand. Later calls return the same frame until m_Frame is reset.
        if (m_Frame == nullptr)
            m_Frame = std::make_unique<TColorSetPaletteFrame>();
        return *m_Frame;
    }

    // Goes through the library's own calls, so a palette that already exists follows the change.
    void SetColours(const TColors& colours)
    {
        m_Set.Clear();
        for (const TCVColorSetEntry& c : colours)
            m_Set.AddColor(c.Red, c.Green, c.Blue);
    }

    // A document made active: document window and context.
    void Activate(TestDocument& doc)
    {
        // The hook keeps a reference, so the document has to live for as long as commands are run
        // on it.
        ActiveDocumentContextHook = [&doc] { return &doc.Form; };
        ActiveDocumentFormHook = [this] { return &m_Window; };
    }

    QTemporaryDir m_Dir;
    TAppEnvironment m_SavedEnvironment;
    TCVColorSetLibrary m_Set;
    TCVColorManager m_Colors;
    TCVPreferencesManager m_Preferences;
    TFakeDocumentWindow m_Window;
    std::unique_ptr<TColorSetPaletteFrame> m_Frame;
};

// Three colours no capture or file in these tests yields together, so an unchanged set is easy to
// recognise after a cancelled or failed command.
const TColors ThreeColours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

} // namespace

TEST_F(ColorSetPaletteTest, MenuListsFactoryThenUserFilesAfterTheFixedItems)
{
    const QString factory = FactoryColorSetFolder();
    const QString user = UserColorSetFolder();
    EXPECT_EQ(factory, AppEnvironment.ProgramFolder + QStringLiteral("/Standard/Color Sets"));
    EXPECT_EQ(user, AppEnvironment.ProfileBaseFolder + QStringLiteral("Corvenna Studio/2.0/Color Sets"));
    // The extensions differ in case on purpose: all three spellings are listed. The file in the
    // subfolder counts too, while the .txt and .bak files stay out although their content is a
    // valid set.
    WriteSet(factory + QStringLiteral("/Grundfarben.aco"), ThreeColours);
    WriteSet(factory + QStringLiteral("/Pastell.ACO"), ThreeColours);
    WriteSet(factory + QStringLiteral("/Rot & Blau.Aco"), ThreeColours);
    WriteSet(factory + QStringLiteral("/Zusatz/Erde.aco"), ThreeColours);
    WriteSet(factory + QStringLiteral("/Notizen.txt"), ThreeColours);
    WriteSet(factory + QStringLiteral("/Kein.aco.bak"), ThreeColours);
    WriteSet(user + QStringLiteral("/Eigene.aco"), ThreeColours);

    // The files are in place before this first call builds the frame.
    TColorSetPaletteFrame& frame = Frame();
    QStringList names;
    for (QAction* item : frame.ColorSetPopupMenu()->actions())
        names << item->objectName();
    // The first 13 actions are fixed; the entries for the files found come after them.
    EXPECT_EQ(names.mid(0, 13),
              (QStringList {"MenuNewColorSetFromImage", "MenuNewColorSetFromLayer", "MenuSeperator1", "MenuNewColor",
                            "MenuSeperator2", "MenuResetColorSet", "MenuSaveColorSet", "MenuLoadColorSet",
                            "MenuReplaceColorSet", "MenuSortColorSet", "MenuSeperator3", "MenuPaletteOptions",
                            "MenuSeperator4"}));
    QStringList captions;
    QList<int> tags;
    for (QAction* item : frame.ColorSetMenuItems()) {
        captions << item->text();
        tags << item->data().toInt();
    }
    // A single ampersand would mark a shortcut key in a Qt menu, so it is doubled in the caption.
    // The subfolder's file follows those of the factory folder itself, and the user's file comes
    // last.
    EXPECT_EQ(captions, (QStringList {"Grundfarben", "Pastell", "Rot && Blau", "Erde", "Eigene"}));
    // The tag is an index into ColorSetFiles and runs on from the factory files to the user's, so
    // Eigene has 4.
    EXPECT_EQ(tags, (QList<int> {0, 1, 2, 3, 4}));
    EXPECT_EQ(frame.ColorSetFiles(),
              (QStringList {factory + "/Grundfarben.aco", factory + "/Pastell.ACO", factory + "/Rot & Blau.Aco",
                            factory + "/Zusatz/Erde.aco", user + "/Eigene.aco"}));

    // A set saved through the palette goes to the user folder and is listed.
    SetColours(ThreeColours);
    DriveModal(
        [](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            // Only a bare name is typed; the user folder and the .aco extension have to be
            // supplied by the palette and its dialog.
            edit->setText(QStringLiteral("Neu"));
            // QFileDialog declares accept as protected, so it is called by name through the meta
            // object.
            QMetaObject::invokeMethod(dialog, "accept");
        },
        [&] {
            frame.MenuSaveColorSetClick();
            return 0;
        });
    EXPECT_TRUE(QFile::exists(user + QStringLiteral("/Neu.aco")));
    // Saving alone must rebuild the list; the menu is not opened again in between.
    captions.clear();
    for (QAction* item : frame.ColorSetMenuItems())
        captions << item->text();
    EXPECT_EQ(captions, (QStringList {"Grundfarben", "Pastell", "Rot && Blau", "Erde", "Eigene", "Neu"}));
}

TEST_F(ColorSetPaletteTest, ListedSetIsNamedWithoutAmpersandsAndReplacesOrAppends)
{
    const QString factory = FactoryColorSetFolder();
    WriteSet(factory + QStringLiteral("/Rot & Blau.aco"), {{1, 2, 3}, {4, 5, 6}});
    SetColours(ThreeColours);
    TColorSetPaletteFrame& frame = Frame();
    ASSERT_EQ(frame.ColorSetMenuItems().size(), 1);
    QAction* item = frame.ColorSetMenuItems().first();

    QString question;
    Drive({Answer(mbCancel, &question)}, [&] { frame.LoadListedColorSet(item); });
    // The name is made from the menu caption: taking every ampersand out of Rot && Blau leaves two
    // spaces between the words, and .aco is added.
    EXPECT_EQ(question, QStringLiteral("Sollen die aktuellen Farbfelder durch die Farbfelder aus\n\"Rot  Blau.aco\" "
                                       "ersetzt werden?"));
    EXPECT_EQ(m_Set.Colors(), ThreeColours);
    Drive({Answer(mbAppend)}, [&] { frame.LoadListedColorSet(item); });
    // Appending keeps the three old colours at 0 to 2 and adds the file's two, so the first new
    // one is at index 3.
    EXPECT_EQ(m_Set.GetCount(), 5);
    EXPECT_EQ(m_Set.Colors()[3], (TCVColorSetEntry {1, 2, 3}));
    Drive({Answer(mbYes)}, [&] { frame.LoadListedColorSet(item); });
    EXPECT_EQ(m_Set.Colors(), (TColors {{1, 2, 3}, {4, 5, 6}}));

    // An item whose tag is outside the list asks nothing and loads nothing.
    QAction stray(QStringLiteral("x"));
    // One file is listed, so 0 is the only valid tag. The call runs without an act because no
    // dialog may open.
    stray.setData(7);
    frame.LoadListedColorSet(&stray);
    EXPECT_EQ(m_Set.GetCount(), 2);
}

TEST_F(ColorSetPaletteTest, ResetAnswersYesAppendCancel)
{
    const struct
    {
        TMsgDlgBtn Button;
        int32_t Count;
    } cases[] = {{mbYes, TCVColorSetLibrary::BuiltInColorCount},
                 {mbAppend, 3 + TCVColorSetLibrary::BuiltInColorCount},
                 {mbCancel, 3}};
    TColorSetPaletteFrame& frame = Frame();
    for (const auto& c : cases) {
        // The set is refilled in each round so that one answer's result does not carry over into
        // the next count.
        SetColours(ThreeColours);
        QString question;
        Drive({Answer(c.Button, &question)}, [&] { frame.MenuResetColorSetClick(); });
        EXPECT_EQ(question, QStringLiteral("Sollen die Farbfelder wirklich zurückgesetzt werden?"));
        EXPECT_EQ(m_Set.GetCount(), c.Count) << int(c.Button);
    }
}

TEST_F(ColorSetPaletteTest, LoadAppendsAndReplaceReplaces)
{
    const QString path = m_Dir.filePath(QStringLiteral("zwei.aco"));
    WriteSet(path, {{9, 8, 7}, {6, 5, 4}});
    TColorSetPaletteFrame& frame = Frame();
    // Takes the command as a member pointer, so loading and replacing go through the same choice
    // of file.
    const auto choose = [&](void (TColorSetPaletteFrame::*command)()) {
        DriveModal(
            [&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                ASSERT_NE(dialog, nullptr);
                dialog->selectFile(path);
                QMetaObject::invokeMethod(dialog, "accept");
            },
            [&] {
                (frame.*command)();
                return 0;
            });
    };
    SetColours(ThreeColours);
    choose(&TColorSetPaletteFrame::MenuLoadColorSetClick);
    choose(&TColorSetPaletteFrame::MenuLoadColorSetClick);
    // Duplicates are kept: 3 + 2 + 2 = 7 after loading the same file twice.
    EXPECT_EQ(m_Set.GetCount(), 7);
    // Replacing twice leaves just the file's two colours, so nothing piles up.
    choose(&TColorSetPaletteFrame::MenuReplaceColorSetClick);
    choose(&TColorSetPaletteFrame::MenuReplaceColorSetClick);
    EXPECT_EQ(m_Set.Colors(), (TColors {{9, 8, 7}, {6, 5, 4}}));
}

TEST_F(ColorSetPaletteTest, SwatchButtonsAddTheActiveColourAndRemoveTheLast)
{
    TColorSetPaletteFrame& frame = Frame();
    SetColours({{10, 20, 30}});
    // The palette follows the library without being told by the test.
    EXPECT_EQ(frame.ColorSetSelector()->SwatchCount(), 1);
    frame.DeleteSwatchButton()->click();
    EXPECT_EQ(m_Set.GetCount(), 0);
    EXPECT_EQ(frame.ColorSetSelector()->SwatchCount(), 0);
    // On an empty set nothing happens (and nothing is asked).
    frame.DeleteSwatchButtonClick();
    EXPECT_EQ(m_Set.GetCount(), 0);

    SetColours(ThreeColours);
    frame.DeleteSwatchButtonClick();
    EXPECT_EQ(m_Set.Colors(), (TColors {{255, 0, 0}, {0, 255, 0}}));

    m_Colors.SetActiveColor(TEngineColor(0x123456));
    frame.AddSwatchButton()->click();
    // The active colour 0x123456 is split into its three bytes and put at the end.
    EXPECT_EQ(m_Set.Colors().back(), (TCVColorSetEntry {0x12, 0x34, 0x56}));
    EXPECT_EQ(frame.ColorSetSelector()->SwatchCount(), 3);
    // Many swatches: the new one at the end is scrolled into view.
    frame.resize(100, 60);
    for (int i = 0; i < 200; ++i)
        m_Set.AddColor(uint8_t(i), 0, 0);
    frame.MenuNewColorClick();
    TCVGaugeBar* bar = frame.ColorSetSelector()->GaugeBar();
    EXPECT_GT(bar->Max(), 0);
    // The new swatch is the last one, so showing it means the bar stands at its end.
    EXPECT_EQ(bar->Position(), bar->Max());
}

TEST_F(ColorSetPaletteTest, SwatchClickSetsTheActiveColourAndHoverShowsItsValues)
{
    TColorSetPaletteFrame& frame = Frame();
    SetColours(ThreeColours);
    uint8_t r = 0, g = 0, b = 0;
    // Index 7 lies past the three colours and yields the last one, blue. The locals start at zero,
    // so the 255 comes from the call.
    frame.ColorSetSelectorSwatchDraw(7, r, g, b);
    EXPECT_EQ((TCVColorSetEntry {r, g, b}), (TCVColorSetEntry {0, 0, 255}));
    frame.ColorSetSelectorSwatchSelect(1);
    EXPECT_EQ(m_Colors.GetActiveColor().Green, 255);
    EXPECT_EQ(m_Colors.GetActiveColor().Red, 0);

    std::vector<std::pair<TCVColorSetEntry, bool>> shown;
    ColorSetPaletteHooks.ShowColorValues = [&](uint8_t red, uint8_t green, uint8_t blue, bool on) {
        shown.push_back({{red, green, blue}, on});
    };
    // The four calls cover a valid swatch, no swatch under the mouse, the mouse leaving and an
    // index into an emptied set. Each one reaches the hook, but only the first switches the
    // display on.
    frame.ColorSetSelectorSwatchMouseMove(true, 2);
    frame.ColorSetSelectorSwatchMouseMove(true, -1);
    frame.ColorSetSelectorSwatchMouseMove(false, 0);
    m_Set.Clear();
    frame.ColorSetSelectorSwatchMouseMove(true, 0);
    ASSERT_EQ(shown.size(), 4u);
    // The colour is compared only where the display is on; for the other calls only the flag
    // matters.
    EXPECT_EQ(shown[0], std::make_pair(TCVColorSetEntry {0, 0, 255}, true));
    EXPECT_FALSE(shown[1].second);
    EXPECT_FALSE(shown[2].second);
    EXPECT_FALSE(shown[3].second);
}

TEST_F(ColorSetPaletteTest, SwatchSizeComesFromTheSettingsAndTheOptionsDialog)
{
    // Written before Frame() is called, since the palette takes its size from the settings when it
    // is built.
    m_Preferences.WriteInteger(QStringLiteral("PalettesWindow"), QStringLiteral("ColorSetSwatchSize"), 12);
    TColorSetPaletteFrame& frame = Frame();
    EXPECT_EQ(frame.ColorSetSelector()->SwatchSize(), 12);
    bool middleChecked = false;
    DriveModal(
        [&](QWidget* modal) {
            auto* form = qobject_cast<TColorSetPaletteOptionsForm*>(modal);
            ASSERT_NE(form, nullptr);
            middleChecked = form->RadioBtn2->isChecked();
            form->accept();
        },
        [&] {
            frame.MenuPaletteOptionsClick();
            return 0;
        });
    EXPECT_TRUE(middleChecked);
    // The dialog shows the stored 12 as its middle choice, and accepting that choice sets its own
    // size of 13, even though nothing was changed in the dialog.
    EXPECT_EQ(frame.ColorSetSelector()->SwatchSize(), 13);
    // Stored when the palette goes.
    m_Frame.reset();
    EXPECT_EQ(m_Preferences.ReadInteger(QStringLiteral("PalettesWindow"), QStringLiteral("ColorSetSwatchSize"), 0), 13);
    // Nothing reaches the freed palette from the colour set.
    m_Set.AddColor(1, 1, 1);
}

TEST_F(ColorSetPaletteTest, SortUsesTheDialogsKeyAndDirection)
{
    TColorSetPaletteFrame& frame = Frame();
    // Lightness 0.2, 0.5, 0.8 in a mixed order.
    const TColors mixed = {{128, 128, 128}, {51, 51, 51}, {204, 204, 204}};
    // Item -1 means that no key is selected; the set is sorted all the same, here from light to
    // dark.
    const struct
    {
        int32_t Item;
        bool Ascending;
        TColors Expected;
    } cases[] = {
        {2, true, {{51, 51, 51}, {128, 128, 128}, {204, 204, 204}}},
        {-1, false, {{204, 204, 204}, {128, 128, 128}, {51, 51, 51}}},
    };
    for (const auto& c : cases) {
        // Each round starts from the mixed order, so the second result is not just the first one
        // turned round.
        SetColours(mixed);
        DriveModal(
            [&](QWidget* modal) {
                auto* form = qobject_cast<TSortColorSetForm*>(modal);
                ASSERT_NE(form, nullptr);
                form->SetSortByItemIndex(c.Item);
                form->SortASCCheckBox->setChecked(c.Ascending);
                form->accept();
            },
            [&] {
                frame.MenuSortColorSetClick();
                return 0;
            });
        EXPECT_EQ(m_Set.Colors(), c.Expected);
    }
}

TEST_F(ColorSetPaletteTest, MenuIsDisabledWithoutDocumentOrWhileAToolActs)
{
    TColorSetPaletteFrame& frame = Frame();
    const auto enabled = [&] {
        // Calling the popup handler refreshes the enabled states without opening the menu.
        frame.ColorSetPopupMenuPopup();
        QStringList on;
        for (QAction* item : frame.ColorSetPopupMenu()->actions()) {
            // Separators are actions too and count as enabled, so they are left out by hand.
            if (item->isEnabled() && !item->isSeparator())
                on << item->objectName();
        }
        return on;
    };
    EXPECT_EQ(enabled(), QStringList {"MenuPaletteOptions"});

    TestDocument doc(8, 4);
    doc.Background();
    Activate(doc);
    // The 13 fixed items less 4 separators leave 9, and no set files exist in this test.
    EXPECT_EQ(enabled().size(), 9);
    EXPECT_TRUE(frame.MenuItem(QStringLiteral("MenuNewColorSetFromLayer"))->isEnabled());
    ASSERT_TRUE(AddGroupLayer(&doc.Form, QStringLiteral("G"), -1, 0, false));
    // Called only for the refresh; the list it returns is not needed here.
    enabled();
    // With the group active there is no bitmap layer to read, but the image as a whole can still
    // be captured.
    EXPECT_FALSE(frame.MenuItem(QStringLiteral("MenuNewColorSetFromLayer"))->isEnabled());
    EXPECT_TRUE(frame.MenuItem(QStringLiteral("MenuNewColorSetFromImage"))->isEnabled());

    bool acting = true;
    // The document stays active, so the running action alone disables the items. Only the palette
    // options remain, as they touch neither the document nor the set.
    ColorSetPaletteHooks.PointerActionRunning = [&] { return acting; };
    EXPECT_EQ(enabled(), QStringList {"MenuPaletteOptions"});
}

TEST_F(ColorSetPaletteTest, NewSetFromTheImageTakesTheSelectionOrTheWholeImage)
{
    TColorSetPaletteFrame& frame = Frame();
    TestDocument doc(8, 4);
    doc.Background(0xFFFFFF);
    // The red layer covers the left 4 of 8 columns, so the finished image is half red and half
    // white.
    doc.ColourLayer(4, 4, 0, 0, 0xFFFF0000);
    m_Window.Paper = TCVPaperColor {255, 255, 255};
    Activate(doc);

    // The whole image, replacing the set.
    SetColours(ThreeColours);
    // The tolerance comes first and the question about replacing second. At tolerance 0 red and
    // white stay separate entries.
    Drive({Capture(0), Answer(mbYes)}, [&] { frame.MenuNewColorSetFromImageClick(); });
    EXPECT_EQ(m_Set.Colors(), (TColors {{255, 0, 0}, {255, 255, 255}}));

    // Inside the selection's bounds only, appended.
    SetSelectionRect(&doc.Form, {0, 0, 4, 4}, 255);
    SetColours({{1, 1, 1}});
    QString question;
    Drive({Capture(0), Answer(mbAppend, &question)}, [&] { frame.MenuNewColorSetFromImageClick(); });
    EXPECT_EQ(question, QStringLiteral("Sollen die aktuellen Farbfelder ersetzt werden?"));
    EXPECT_EQ(m_Set.Colors(), (TColors {{1, 1, 1}, {255, 0, 0}}));

    // A cancelled capture dialog changes nothing.
    Drive({[](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); }},
          [&] { frame.MenuNewColorSetFromImageClick(); });
    EXPECT_EQ(m_Set.Colors(), (TColors {{1, 1, 1}, {255, 0, 0}}));
}

TEST_F(ColorSetPaletteTest, EscStopsACaptureAndKeepsTheSet)
{
    TColorSetPaletteFrame& frame = Frame();
    // 200 rows make the capture run in more than one band, so there is still work left when Esc
    // arrives.
    TestDocument doc(8, 200);
    doc.Background(0xFFFFFF);
    doc.ColourLayer(4, 200, 0, 0, 0xFFFF0000);
    m_Window.Paper = TCVPaperColor {255, 255, 255};
    Activate(doc);
    // Esc typed while the capture runs (after its first band) reaches it
    // through the application.
    bool typed = false;
    // The services are global and the new callback refers to locals, so the old ones are kept to
    // be put back within this test.
    const TCVPresetServices savedServices = PresetServices;
    PresetServices.StepProgress = [&frame, &typed] {
        // The callback runs repeatedly, but the key is typed just once in each capture.
        if (typed)
            return;
        typed = true;
        // A posted event waits in the queue until the capture lets the application process events.
        // Qt deletes it after delivery, so it has to be created with new.
        QCoreApplication::postEvent(&frame, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        QCoreApplication::postEvent(&frame, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
    };
    for (const bool fromLayer : {false, true}) {
        SCOPED_TRACE(fromLayer);
        SetColours(ThreeColours);
        typed = false;
        // The Yes answer stands ready, so a capture that overlooked Esc would replace the set and
        // fail the comparison below.
        Drive({Capture(0), Answer(mbYes)},
              [&] {
                  if (fromLayer)
                      frame.MenuNewColorSetFromLayerClick();
                  else
                      frame.MenuNewColorSetFromImageClick();
              });
        // Makes sure that Esc was really sent; otherwise an unchanged set would say nothing about
        // stopping.
        EXPECT_TRUE(typed);
        EXPECT_EQ(m_Set.Colors(), ThreeColours);
    }
    // Put back before the last capture, which therefore runs without Esc.
    PresetServices = savedServices;
    // Without Esc the same capture goes through.
    Drive({Capture(0), Answer(mbYes)}, [&] { frame.MenuNewColorSetFromImageClick(); });
    EXPECT_EQ(m_Set.Colors(), (TColors {{255, 0, 0}, {255, 255, 255}}));
}

TEST_F(ColorSetPaletteTest, NewSetFromTheImageWithoutBackgroundSkipsTransparentPixels)
{
    TColorSetPaletteFrame& frame = Frame();
    TestDocument doc(8, 4);
    // Without a background the right half of the image stays transparent and adds no entry,
    // neither black nor white.
    doc.ColourLayer(4, 4, 0, 0, 0xFF00FF00);
    Activate(doc);
    SetColours(ThreeColours);
    Drive({Capture(10), Answer(mbYes)}, [&] { frame.MenuNewColorSetFromImageClick(); });
    EXPECT_EQ(m_Set.Colors(), (TColors {{0, 255, 0}}));
}

TEST_F(ColorSetPaletteTest, NewSetFromTheImageChecksMemoryFirst)
{
    TColorSetPaletteFrame& frame = Frame();
    TestDocument doc(8, 4);
    doc.Background(0xFFFFFF);
    Activate(doc);
    // 8 x 4 x 3 bytes do not fit into 50.
    AvailableMemoryHook = [] { return int64_t(50); };
    SetColours(ThreeColours);
    bool asked = false;
    // The act runs only if a dialog opens. As asked stays false, the memory check comes before the
    // tolerance is even requested.
    Drive({[&](QWidget* modal) {
              asked = true;
              static_cast<QDialog*>(modal)->reject();
          }},
          [&] { frame.MenuNewColorSetFromImageClick(); });
    EXPECT_FALSE(asked);
    EXPECT_EQ(m_Set.Colors(), ThreeColours);
    // 96 bytes are enough.
    AvailableMemoryHook = [] { return int64_t(200); };
    Drive({Capture(0), Answer(mbYes)}, [&] { frame.MenuNewColorSetFromImageClick(); });
    // The image is white throughout, so its 32 pixels yield one entry.
    EXPECT_EQ(m_Set.Colors(), (TColors {{255, 255, 255}}));
}

TEST_F(ColorSetPaletteTest, NewSetFromTheLayerTakesTheActiveBitmapLayer)
{
    TColorSetPaletteFrame& frame = Frame();
    TestDocument doc(8, 4);
    doc.Background(0xFFFFFF);
    // The small blue layer is the active one. White is missing from the result because the layer's
    // own pixels are read and not the image with its background.
    doc.ColourLayer(2, 2, 0, 0, 0xFF0000FF);
    Activate(doc);
    SetColours(ThreeColours);
    Drive({Capture(0), Answer(mbYes)}, [&] { frame.MenuNewColorSetFromLayerClick(); });
    EXPECT_EQ(m_Set.Colors(), (TColors {{0, 0, 255}}));

    // A group is no bitmap layer: nothing is asked.
    ASSERT_TRUE(AddGroupLayer(&doc.Form, QStringLiteral("G"), -1, 0, false));
    bool asked = false;
    // The set still holds blue from the capture above; this act would only note a dialog and
    // reject it.
    Drive({[&](QWidget* modal) {
              asked = true;
              static_cast<QDialog*>(modal)->reject();
          }},
          [&] { frame.MenuNewColorSetFromLayerClick(); });
    EXPECT_FALSE(asked);
    EXPECT_EQ(m_Set.Colors(), (TColors {{0, 0, 255}}));
}

TEST_F(ColorSetPaletteTest, ResizingFillsTheFrameWithTheSwatches)
{
    TColorSetPaletteFrame& frame = Frame();
    frame.show();
    frame.resize(150, 120);
    // Delivers any events still waiting in the queue before the geometry is measured.
    QCoreApplication::sendPostedEvents();
    // The left margin is repeated on the right, so the swatches take the width less twice their x.
    EXPECT_EQ(frame.ColorSetSelector()->width(), 150 - 2 * frame.ColorSetSelector()->x());
    // The bottom 22 pixels are kept free for the buttons, leaving 98 of the 120 for the swatches.
    EXPECT_EQ(frame.ColorSetSelector()->height(), 120 - 22);
    EXPECT_EQ(frame.AddSwatchButton()->y() + frame.AddSwatchButton()->height(), 120);
    EXPECT_EQ(frame.DeleteSwatchButton()->y(), frame.AddSwatchButton()->y());
    EXPECT_EQ(frame.PaletteID(), QStringLiteral("ColorSet"));
    EXPECT_TRUE(frame.PaletteResizeable());
}

TEST_F(ColorSetPaletteTest, AFailedLoadOrSaveIsReportedAndChangesNothing)
{
    TColorSetPaletteFrame& frame = Frame();
    SetColours(ThreeColours);
    // Version 1 announcing five colours, holding none.
    const QString damaged = m_Dir.filePath(QStringLiteral("kaputt.aco"));
    {
        // The block closes the file at its end, so the bytes are on disk before the palette reads
        // it.
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromHex("00010005"));
    }
    // Returns the message's text, or an empty string if no dialog opened, so one helper covers
    // failures and successes alike.
    const auto reported = [&](const std::function<void()>& command) {
        QString text;
        DriveModal(
            [&](QWidget* modal) {
                auto* form = qobject_cast<TCVMessageForm*>(modal);
                ASSERT_NE(form, nullptr);
                text = form->MessageLabel()->text();
                form->reject();
            },
            [&] {
                command();
                return 0;
            });
        return text;
    };
    EXPECT_TRUE(reported([&] { frame.LoadColorSetFrom(damaged, false); }).contains(QStringLiteral("kaputt.aco")));
    // The damaged file must be refused before the library is touched, or the old colours would be
    // lost.
    EXPECT_EQ(m_Set.Colors(), ThreeColours);
    // The folder does not exist, and saving does not create it, so the file cannot be opened for
    // writing.
    const QString unwritable = m_Dir.filePath(QStringLiteral("fehlt/neu.aco"));
    EXPECT_TRUE(reported([&] { frame.SaveColorSetTo(unwritable); }).contains(QStringLiteral("neu.aco")));
    EXPECT_FALSE(QFile::exists(unwritable));
    // A good file reports nothing.
    const QString good = m_Dir.filePath(QStringLiteral("gut.aco"));
    EXPECT_TRUE(reported([&] { frame.SaveColorSetTo(good); }).isEmpty());
    EXPECT_TRUE(QFile::exists(good));
}
