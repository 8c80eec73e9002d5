/*
 * Tests the numeric helpers behind the stroke preview on their own, then a brush editor frame
 * working on a real brush library. For the frame tests the fixture puts a paint core, a library
 * and a colour manager into the global pointers and fills BrushEditorServices; the test then sets
 * masks and record values and calls MakeFrame. From there a test changes a control as the user
 * would and compares three places: the enabled state of other controls, the frame's own Settings()
 * and the library record reached through Record(). Masks and record values that a frame is to
 * start from have to be set before MakeFrame.
 */
#include "dialogs/BrushEditorFormUnit.h"
#include "dialogs/BrushEditorFrameUnit.h"

#include "CVControls/CVSpeedButton.h"
#include "CVControls/CVAngleEdit.h"
#include "CVControls/CVResourceBtn.h"
#include "CVControls/CVTrackbarEdit.h"
#include "engine/FGE_Utils.h"
#include "paintcore/PaintCore.h"
#include "presets/BrushLib.h"
#include "presets/BrushXMLFileLib.h"
#include "presets/ColorManager.h"
#include "support/MaskPaintCore.h"
#include "tools/ToolHost.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include "CVControls/CVMiniResourceBtn.h"
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Shifts an unsigned one, so i may run from 0 to 31; the masks in these tests are built by joining
// such bits with |.
constexpr uint32_t Bit(int i)
{
    return 1u << i;
}

// Sends key presses straight to the widget, so neither focus nor a visible window is needed. There
// are no release events, and the text goes in at the cursor without replacing what is there.
void TypeText(QWidget* edit, const QString& text)
{
    for (QChar c : text) {
        // A digit counts up from Key_0 and a letter from Key_A after upper-casing: 'x' becomes
        // 'X', 23 places after 'A', which is Key_X. Other characters get key 0 and are known by
        // their text alone.
        const int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &press);
    }
}

// A paint core with two categories and two methods of masks the tests set
// (besides its own), a brush library holding one pencil variant that has no
// file, and the colour manager.
class BrushEditor : public ::testing::Test
{
protected:
    // The core comes first because the mask categories and methods are built on its pointer. The
    // caption lists are gathered after those four exist, and in the core's own order, because the
    // tests use an Id directly as a row of the category or method box.
    void SetUp() override
    {
        Core = std::make_unique<TCVPaintCore>();
        PaintCore = Core.get();
        CategoryA = std::make_unique<TMaskCategory>(Core.get(), QStringLiteral("MaskA"), 0);
        // The captured-tip picker is tested with this category on and with MaskA off.
        CategoryB = std::make_unique<TMaskCategory>(Core.get(), QStringLiteral("Captured"), 0);
        MethodA = std::make_unique<TMaskMethod>(Core.get(), QStringLiteral("MethA"), 0);
        MethodB = std::make_unique<TMaskMethod>(Core.get(), QStringLiteral("MethB"), 0);
        Library = std::make_unique<TCVBrushLibrary>();
        BrushLibrary = Library.get();
        TCVBrushVariantItem* variant = Library->AddVariant(Library->AddCategory(QStringLiteral("!Pencils!")));
        variant->Name = QStringLiteral("Pencil");
        InitBrushSettings(variant->Settings);
        variant->Settings.Size = 20;
        Library->SetSelection(0, 0);
        // Hooked up after SetSelection, so whatever that call may announce is not counted and
        // VariantChanges starts at 0 in each test.
        Library->OnVariantChange = [this](TCVBrushLibrary*) { ++VariantChanges; };
        Colors = std::make_unique<TCVColorManager>();
        ColorManager = Colors.get();
        QStringList categories;
        for (TCVPaintCoreGenericCategory* category : Core->Categories)
            categories << category->Caption;
        QStringList methods;
        for (TCVPaintCoreGenericMethod* method : Core->Methods)
            methods << method->Caption;
        BrushEditorServices = {};
        // The lists are captured by value, since the lambdas are called long after SetUp and its
        // local lists are gone.
        BrushEditorServices.CategoryNames = [categories] { return categories; };
        BrushEditorServices.MethodNames = [methods] { return methods; };
    }

    // The frame goes first, while the library, the core and the services it works with still
    // exist. The generator is then given time to finish before the core is destroyed.
    void TearDown() override
    {
        Frame.reset();
        Core->Generator->WaitIdle();
        BrushEditorServices = {};
        BrushLibrary = nullptr;
        ColorManager = nullptr;
        PaintCore = nullptr;
        // Members are destroyed in reverse order, which would take the masks away before the core,
        // as Core is declared first. Resetting it here lets the core go while the masks are still
        // there.
        Core.reset();
    }

    // Refers to the record inside the library, not to the frame's working copy, so it shows what
    // has really been written back. There is no null check: a variant has to be selected, as SetUp
    // does.
    TCVBrushSettings& Record() { return *Library->CurrentBrush(); }

    // Assigning builds the new frame before the old one is deleted. A test that wants no overlap
    // between the two resets Frame first.
    void MakeFrame(bool live = false) { Frame = std::make_unique<TBrushEditorFrame>(nullptr, live); }

    // The paint core's current category and method are the mask pair.
    void UseMasks(TMaskCategory& category, TMaskMethod& method)
    {
        // The core and the record are set to the same pair, so the frame finds one answer
        // whichever of them it reads. Call this before MakeFrame.
        Core->SetCategoryIndex(category.Id);
        Core->SetMethodIndex(method.Id);
        Record().BrushType = category.Id;
        Record().Method = method.Id;
        Record().Submethod = 0;
    }

    std::unique_ptr<TCVPaintCore> Core;
    std::unique_ptr<TMaskCategory> CategoryA;
    std::unique_ptr<TMaskCategory> CategoryB;
    std::unique_ptr<TMaskMethod> MethodA;
    std::unique_ptr<TMaskMethod> MethodB;
    std::unique_ptr<TCVBrushLibrary> Library;
    std::unique_ptr<TCVColorManager> Colors;
    std::unique_ptr<TBrushEditorFrame> Frame;
    int VariantChanges = 0;
};

TEST(BrushEditorStroke, FadeWeightsAtFullOpacity)
{
    // Opacity 100 gives alpha 255; the first 51 positions rise by i / 50,
    // rounded half to even (15 -> 76.5 -> 76), the last 51 fall the same way.
    const int32_t golden[51] = {0,   5,   10,  15,  20,  26,  31,  36,  41,  46,  51,  56,  61,
                                66,  71,  76,  82,  87,  92,  97,  102, 107, 112, 117, 122, 128,
                                133, 138, 143, 148, 153, 158, 163, 168, 173, 178, 184, 189, 194,
                                199, 204, 209, 214, 219, 224, 230, 235, 240, 245, 250, 255};
    // Long enough that the two ramps of 51 positions stay apart, so each can be checked without
    // the other.
    const int32_t n = 300;
    for (int32_t i = 0; i <= 50; ++i) {
        EXPECT_EQ(StrokePreviewWeight(i, n, 255), golden[i]) << i;
        // The same table read from the end: i = 0 is position 299 with weight 0, i = 50 is
        // position 249 with weight 255.
        EXPECT_EQ(StrokePreviewWeight(n - 1 - i, n, 255), golden[i]) << i;
    }
    // Position 51 is the first after the rise and n - 52 = 248 the last before the fall, so these
    // two catch a ramp that is one position too long.
    EXPECT_EQ(StrokePreviewWeight(51, n, 255), 255);
    EXPECT_EQ(StrokePreviewWeight(n - 52, n, 255), 255);
    // A short stroke: the fade-in wins where both apply.
    EXPECT_EQ(StrokePreviewWeight(40, 60, 255), golden[40]);
}

TEST(BrushEditorStroke, DabStep)
{
    struct TCase
    {
        int32_t Size, Spacing, MinSpacing, Step;
    };
    // The rows fit size * spacing / 200, rounded half to even and then raised to MinSpacing. 40 *
    // 25 / 200 gives 5; 10 * 10 / 200 = 0.5 rounds to 0 and is raised to 1; 20 * 10 / 200 = 1
    // becomes 4 where the minimum is 4.
    for (const TCase c : {TCase {20, 10, 1, 1}, TCase {40, 25, 1, 5}, TCase {10, 10, 1, 1}, TCase {1, 1, 1, 1},
                          TCase {20, 10, 4, 4}, TCase {50, 5, 1, 1} /* 1.25 */, TCase {60, 5, 1, 2} /* 1.5 -> 2 */,
                          TCase {100, 5, 1, 2} /* 2.5 -> 2 */}) {
        EXPECT_EQ(StrokePreviewStep(c.Size, c.Spacing, c.MinSpacing), c.Step) << c.Size << " " << c.Spacing;
    }
}

TEST(BrushEditorStroke, AngleText)
{
    struct TCase
    {
        const char* Text;
        int32_t Current, Angle;
    };
    // A readable number above 360 is clamped, so 400 gives 360 and not 40. Text that gives no
    // number keeps the current angle, and the twenty nines belong to this group: they overflow the
    // conversion and are not clamped.
    for (const TCase c : {TCase {"400", 10, 360}, TCase {"360", 10, 360}, TCase {"0", 10, 0}, TCase {"45", 10, 45},
                          TCase {"", 30, 30}, TCase {"abc", 30, 30}, TCase {"99999999999999999999", 30, 30}}) {
        EXPECT_EQ(AngleFromText(QString::fromLatin1(c.Text), c.Current), c.Angle) << c.Text;
    }
}

TEST(BrushEditorStroke, DabBlendsTowardsTheForeground)
{
    // A one-pixel full tip at weight 255: m = 254, c = 255 (white checker
    // cell), f = 0: (255 * 256 - 255 * 254) / 255 = 2.
    const uint8_t pixel = 255;
    TFGETipImage tip;
    tip.Width = tip.Height = 1;
    // The tip points at the local pixel and does not own it, so that variable has to outlive the
    // drawing call.
    tip.Pixels = &pixel;
    tip.Valid = true;
    TCVBrushSettings settings;
    // Fills in every setting first; the fields the expected values depend on are then overwritten,
    // so the defaults have no say in them.
    InitBrushSettings(settings);
    settings.Size = 1;
    settings.Spacing = 1;
    settings.MinSpacing = 1;
    settings.Opacity = 100;
    // A tip square of 16 columns and a work bitmap of 200 share one column, hence the - 1. The
    // work bitmap therefore starts at column 15, which is the offset used in the checks below.
    QImage bitmap(200 + 16 - 1, 16, QImage::Format_BGR888);
    bitmap.fill(Qt::white);
    DrawStrokePreview(bitmap, tip, settings, TRGBTriple {0, 0, 0}, 2, 0);
    // The work bitmap is 200 wide: n = 150, the dab of i = 60 (full weight)
    // sits at x0 + 60 = 25 + 60 on row 8 + round(sin(60 * 2 pi / 150) * 2).
    const int32_t dy = int32_t(std::lrint(std::sin(60 * 2 * 3.14159265358979323846 / 150) * 2));
    // With sin(0.8 pi) = 0.588, doubled and rounded, dy is 1, so the pixel read is column 100, row
    // 9.
    const QColor colour = bitmap.pixelColor(15 + 85, 8 + dy);
    TColorRef c1 = 0, c2 = 0;
    GetCheckerColors(0, c1, c2);
    const int32_t cx = 85, cy = 8 + dy;
    // Checker cells are four pixels wide and high. Here 85 >> 2 = 21 and 9 >> 2 = 2, and 21 ^ 2 =
    // 23 is odd, so the pixel lies in a c2 cell. The low byte is red, the one channel compared.
    const int32_t cell = ((((cx >> 2) ^ (cy >> 2)) & 1) != 0 ? c2 : c1) & 0xFF;
    EXPECT_EQ(colour.red(), (cell * 256 - cell * 254) / 255);
    // The frame in grey 129 around the work bitmap, right of the tip square.
    EXPECT_EQ(bitmap.pixelColor(15, 0).red(), 129);
    // Column 14 is the last one left of the frame and is still white.
    EXPECT_EQ(bitmap.pixelColor(14, 5).red(), 255);
}

// Bit 17 in the category's mask makes the difference here: without it the category's bits alone
// decide, with it the method's mask takes part too.
TEST_F(BrushEditor, CategoryWithoutMethodBitGreysByCategoryAlone)
{
    // Bit 0 goes with the size edit and bit 14 with the spacing edit. MethodA lacks bit 14, so the
    // spacing edit shows which of the two masks is in force.
    CategoryA->Mask = Bit(0) | Bit(14);
    MethodA->Mask = Bit(0);
    MethodB->Mask = Bit(0) | Bit(14) | Bit(19);
    UseMasks(*CategoryA, *MethodA);
    MakeFrame();
    // isEnabledTo looks at the edit and the containers between it and the frame, so a greyed group
    // counts while the state of the frame itself does not.
    EXPECT_TRUE(Frame->BrshSizeEdit->isEnabledTo(Frame.get()));
    EXPECT_TRUE(Frame->BrshSpacingEdit->isEnabledTo(Frame.get()));
    EXPECT_FALSE(Frame->BrshOpacityEdit->isEnabledTo(Frame.get()));
    EXPECT_FALSE(Frame->BrshCloneSettingsModeBox->isEnabledTo(Frame.get()));
    // Another method changes nothing: the category does not hand over.
    Frame->BrshMethodBox->setCurrentIndex(MethodB->Id);
    EXPECT_EQ(Frame->Settings().Method, MethodB->Id);
    EXPECT_TRUE(Frame->BrshSpacingEdit->isEnabledTo(Frame.get()));
    EXPECT_FALSE(Frame->BrshCloneSettingsModeBox->isEnabledTo(Frame.get()));

    // A category that hands over: the method decides within the category.
    CategoryB->Mask = Bit(0) | Bit(14) | Bit(17);
    // Changing the index from code emits the box's signal as a user's choice would, so the frame's
    // own handler does the regreying.
    Frame->BrshCategoryBox->setCurrentIndex(CategoryB->Id);
    EXPECT_TRUE(Frame->BrshSpacingEdit->isEnabledTo(Frame.get()));
    EXPECT_TRUE(Frame->BrshCloneSettingsModeBox->isEnabledTo(Frame.get()));
    Frame->BrshMethodBox->setCurrentIndex(MethodA->Id);
    EXPECT_FALSE(Frame->BrshSpacingEdit->isEnabledTo(Frame.get()));
    EXPECT_TRUE(Frame->BrshSizeEdit->isEnabledTo(Frame.get()));
    EXPECT_EQ(Frame->GroupCache().Masks().Category, CategoryB->Mask);
    // Bits 0, 14 and 17 of the category meet bit 0 of MethodA, and bit 0 is what both have.
    EXPECT_EQ(Frame->GroupCache().Masks().Effective, Bit(0));
    // The captured-tip picker belongs to the "CAPTURED" category only.
    EXPECT_TRUE(Frame->CapturedSelector->isEnabledTo(Frame.get()));
    Frame->BrshCategoryBox->setCurrentIndex(CategoryA->Id);
    EXPECT_FALSE(Frame->CapturedSelector->isEnabledTo(Frame.get()));
}

TEST_F(BrushEditor, CloneBoxEnablesCloneSettingsAndImpastoRowsFollowDrawTo)
{
    CategoryA->Mask = Bit(0) | Bit(16);
    // Without bit 17 in the category this empty mask takes nothing away; the impasto box below is
    // enabled by the category's bit 16 alone.
    MethodA->Mask = 0;
    UseMasks(*CategoryA, *MethodA);
    // Set before MakeFrame, so the frame starts with the impasto rows off.
    Record().ImpastoDrawTo = 0;
    MakeFrame();
    EXPECT_FALSE(Frame->BrshCloneSettingsModeBox->isEnabledTo(Frame.get()));
    Frame->BrshCloneBox->setChecked(true);
    // setChecked does not emit clicked(), so the handler is called by hand after the state has
    // changed.
    Frame->BrshCloneBoxClick();
    EXPECT_EQ(Frame->Settings().CloneColor, 1);
    EXPECT_TRUE(Frame->BrshCloneSettingsModeBox->isEnabledTo(Frame.get()));
    EXPECT_TRUE(Frame->BrshCloneSettingsColorModeBox->isEnabledTo(Frame.get()));
    Frame->BrshCloneBox->setChecked(false);
    Frame->BrshCloneBoxClick();
    EXPECT_FALSE(Frame->BrshCloneSettingsModeBox->isEnabledTo(Frame.get()));

    // Impasto: the sub-rows are off while drawing to nothing.
    EXPECT_TRUE(Frame->BrshImpastoDrawToBox->isEnabledTo(Frame.get()));
    EXPECT_FALSE(Frame->BrshImpastoDepthEdit->isEnabledTo(Frame.get()));
    Frame->BrshImpastoDrawToBox->setCurrentIndex(1);
    EXPECT_TRUE(Frame->BrshImpastoDepthEdit->isEnabledTo(Frame.get()));
    EXPECT_TRUE(Frame->BrshImpastoMethodBox->isEnabledTo(Frame.get()));
}

TEST_F(BrushEditor, AngleEditTakesDigitsOnlyAndClamps)
{
    CategoryA->Mask = Bit(10);
    UseMasks(*CategoryA, *MethodA);
    MakeFrame();
    // A disabled widget drops key presses, so the typing below would prove nothing.
    ASSERT_TRUE(Frame->BrshShapeAngleEdit->isEnabledTo(Frame.get()));
    Frame->BrshShapeAngleEdit->clear();
    // The x and the a are dropped, which leaves 400, and that is clamped to 360. Edit text,
    // settings and dial have to agree on the clamped value.
    TypeText(Frame->BrshShapeAngleEdit, QStringLiteral("4x0a0"));
    EXPECT_EQ(Frame->Settings().Angle, 360);
    EXPECT_EQ(Frame->BrshShapeAngleEdit->text(), QStringLiteral("360"));
    EXPECT_EQ(Frame->BrshShapeAngleControl->Angle(), 360);
}

// The cap holds for the preview's tip alone: a brush of 120 keeps that size in the settings, and a
// size below the cap is passed on unchanged.
TEST_F(BrushEditor, StrokeTipIsCappedAtForty)
{
    Record().Size = 120;
    MakeFrame();
    EXPECT_EQ(Frame->StrokeTipSize(), StrokePreviewMaxTipSize);
    EXPECT_EQ(Frame->Settings().Size, 120);
    Frame->BrshSizeEdit->SetValue(30);
    EXPECT_EQ(Frame->StrokeTipSize(), 30);
}

TEST_F(BrushEditor, LiveModeWritesEveryChangeAndAnnouncesRebuildsOnly)
{
    MakeFrame(true);
    Frame->BrshJitterEdit->SetValue(7);
    EXPECT_EQ(Record().JitterRate, 7);
    // The jitter rate has reached the record, yet no change is announced, since it does not call
    // for a rebuild. The size below does both.
    EXPECT_EQ(VariantChanges, 0);
    Frame->BrshSizeEdit->SetValue(33);
    EXPECT_EQ(Record().Size, 33);
    EXPECT_EQ(VariantChanges, 1);
    // The same value again rebuilds nothing.
    Frame->BrshSizeEdit->SetValue(33);
    EXPECT_EQ(VariantChanges, 1);

    // Without the live flag nothing reaches the library before the write-back.
    Frame.reset();
    // The record still holds 33 from the live frame. The 44 set next stays in the new frame's
    // settings, so 33 in the record shows that nothing was written.
    MakeFrame(false);
    Frame->BrshSizeEdit->SetValue(44);
    EXPECT_EQ(Record().Size, 33);
    EXPECT_EQ(VariantChanges, 1);
}

TEST_F(BrushEditor, WriteBackKeepsTheNameWhenEmptyOrTheRenameFails)
{
    MakeFrame();
    Frame->BrshSizeEdit->SetValue(55);
    for (const char* text : {"", "  ", "/", "Neuer Name"}) {
        Frame->PresetNameEdit->setText(QString::fromUtf8(text));
        const int before = VariantChanges;
        Frame->ApplyToBrushLibrary();
        // The variant has no file, so a rename fails: the name stays, the
        // settings are written all the same and the change is announced.
        EXPECT_EQ(Library->GetVariantName(0, 0), QStringLiteral("Pencil")) << text;
        EXPECT_EQ(Record().Size, 55) << text;
        EXPECT_EQ(VariantChanges, before + 1) << text;
        // Puts the record back while the frame still holds 55, so the next round passes only if
        // ApplyToBrushLibrary writes the settings again.
        Record().Size = 20;
    }
}

// Every control of the size page is whole and the pickers and the name
// edit carry captions.
TEST_F(BrushEditor, RowsDoNotCoverEachOtherAndPickersHaveCaptions)
{
    MakeFrame();
    QWidget* dial = Frame->BrshShapeAngleControl;
    // geometry() is relative to the parent, so the comparison means something because the dial and
    // these controls lie on the same page.
    for (const char* name : {"BrshFeatureEdit", "BrshFeatureLab", "BrshFeatureController", "BrshProfileSelector"}) {
        QWidget* other = Frame->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(other, nullptr) << name;
        EXPECT_FALSE(dial->geometry().intersects(other->geometry())) << name;
    }
    // The label left of the field whose middle is nearest the field's middle.
    const auto captionOf = [&](QWidget* field) {
        QString caption;
        int best = 1 << 30;
        for (QLabel* label : field->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            const int distance = std::abs(label->geometry().center().y() - field->geometry().center().y());
            // A label counts if it has text, ends left of the field and has its middle less than
            // one field height away. This keeps labels of other rows out, and a field without a
            // caption yields an empty string.
            if (!label->text().isEmpty() && label->geometry().right() < field->x() && distance < best
                && distance < field->height()) {
                best = distance;
                caption = label->text();
            }
        }
        return caption;
    };
    EXPECT_EQ(captionOf(static_cast<QWidget*>(Frame->BrshProfileSelector)), QStringLiteral("Profil:"));
    EXPECT_EQ(captionOf(static_cast<QWidget*>(Frame->BrshHairyBrushBristleProfileSelector)), QStringLiteral("Borstenprofil:"));
    EXPECT_EQ(captionOf(Frame->PresetNameEdit), QStringLiteral("Name:"));
    EXPECT_EQ(captionOf(Frame->BrshShapeAngleControl), QStringLiteral("Winkel:"));
}

TEST_F(BrushEditor, WriteBackRenamesAVariantWithAFileOnlyToANameThatIsLeftAfterCleaning)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("Pencil.xml"));
    TCVBrushVariantItem* variant = Library->GetVariant(0, 0);
    // The file is written before FilePath points to it, so this variant can be renamed, unlike the
    // one SetUp leaves behind.
    ASSERT_TRUE(WriteBrushVariantXml(file, QStringLiteral("Pencil"), variant->Settings));
    variant->FilePath = file;
    MakeFrame();
    struct Case
    {
        const char* typed;
        const char* name; // the variant's name afterwards, and its file's
    };
    // The rows build on each other with one variant: row four renames it, so the empty name in row
    // five has to keep "Neuer Name" and not go back to "Pencil".
    for (const Case& c : {Case {"", "Pencil"}, Case {"  ", "Pencil"}, Case {"/", "Pencil"}, Case {"Neuer Name", "Neuer Name"},
                          Case {"", "Neuer Name"}}) {
        Frame->PresetNameEdit->setText(QString::fromUtf8(c.typed));
        Frame->ApplyToBrushLibrary();
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(Library->GetVariantName(0, 0), name) << c.typed;
        EXPECT_EQ(Library->GetVariant(0, 0)->FilePath, folder.filePath(name + QStringLiteral(".xml"))) << c.typed;
        // Exactly one file may be there, so a rename that left the old file beside the new one
        // would fail here.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList {name + QStringLiteral(".xml")}) << c.typed;
        QString stored;
        TCVBrushSettings settings;
        // The name is stored inside the file as well, so renaming the file alone would not be
        // enough.
        EXPECT_TRUE(ReadBrushVariantXml(Library->GetVariant(0, 0)->FilePath, stored, settings)) << c.typed;
        EXPECT_EQ(stored, name) << c.typed;
    }
}

TEST_F(BrushEditor, SectionListShowsItsPage)
{
    MakeFrame();
    EXPECT_EQ(Frame->SelectorView->count(), 9);
    EXPECT_EQ(Frame->SelectorView->item(0)->text(), QStringLiteral("Allgemein"));
    EXPECT_EQ(Frame->SectionIndex(), 0);
    Frame->SelectorView->setCurrentRow(6);
    EXPECT_EQ(Frame->SectionIndex(), 6);
    EXPECT_EQ(Frame->Notebook->currentIndex(), 6);
    // Equal indexes do not prove the right page; finding the impasto box on it does.
    EXPECT_TRUE(Frame->Notebook->currentWidget()->isAncestorOf(Frame->BrshImpastoDrawToBox));
}

TEST_F(BrushEditor, DialogEntryPointNeedsASelectedVariant)
{
    // With no variant left the function has to return before it opens a dialog. A modal one would
    // block the test, as nothing here closes it.
    Library->Clear();
    EXPECT_FALSE(EditBrushVariant(nullptr));
}

} // namespace
