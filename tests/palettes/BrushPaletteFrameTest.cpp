/*
 * Exercises the brush palette against a real paint core, brush library and colour manager, with a
 * fake tool host that the tests switch between busy, playback and idle. The fixture publishes
 * these objects through the globals and hooks the palette works with, and takes them back in
 * TearDown. A test builds the palette, then either changes a widget and reads the current brush
 * record, or changes the record, the masks or the library selection and reads the widgets. Applied
 * counts the requests for a new brush cursor, so tests can tell a value that was merely stored
 * from one that was also applied. Tip bitmaps arrive from the generator's thread and need the
 * event loop before they can be checked.
 */
#include "palettes/BrushPaletteFrameUnit.h"

#include "CVControls/CVGradientSelectorBtn.h"
#include "CVControls/CVInvertBox.h"
#include "CVControls/CVPopupForm.h"
#include "CVControls/CVMiniResourceBtn.h"
#include "CVControls/CVResourceBtn.h"
#include "CVControls/CVSpeedButton.h"
#include "CVControls/CVSpinEditEx.h"
#include "CVControls/CVTabSet2.h"
#include "paintcore/PaintCore.h"
#include "MaskBrushEngine.h"
#include "dialogs/SetCloneModeFormUnit.h"
#include "presets/BrushLib.h"
#include "support/MaskPaintCore.h"
#include "support/ModalDriver.h"
#include "presets/ColorManager.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"
#include "tools/WinTabCursorManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// Enter typed into an edit (the edits read the typed character).
void PressEnter(QWidget* edit)
{
    // sendEvent delivers synchronously and leaves the event with the caller, so it can live on the
    // stack and the edit has handled it when this function returns. The event goes straight to the
    // edit, so the edit needs no focus.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(edit, &press);
}

// Mask with the single bit of group i set, for example Bit(17) = 0x20000. i must lie in 0 to 31,
// since a larger shift is undefined; the unsigned 1 keeps bit 31 valid.
constexpr uint32_t Bit(int i)
{
    return 1u << i;
}

// A paint core with its own categories and methods plus two of masks the
// tests set, a brush library with a pencil and an eraser category, the
// colour manager and a tool host; the palette is made by each test.
class BrushPalette : public ::testing::Test
{
protected:
    // The core must exist before the extra categories and methods, which take it in their
    // constructors. No palette is made here, so a test can still add variants or set hooks that
    // the palette should find when it is built.
    void SetUp() override
    {
        SetToolHost(&Host);
        Core = std::make_unique<TCVPaintCore>();
        PaintCore = Core.get();
        CategoryA = std::make_unique<TMaskCategory>(Core.get(), QStringLiteral("MaskA"), 0);
        CategoryB = std::make_unique<TMaskCategory>(Core.get(), QStringLiteral("MaskB"), 0);
        MethodA = std::make_unique<TMaskMethod>(Core.get(), QStringLiteral("MethA"), 0);
        MethodB = std::make_unique<TMaskMethod>(Core.get(), QStringLiteral("MethB"), 0);
        Library = std::make_unique<TCVBrushLibrary>();
        BrushLibrary = Library.get();
        // Variants carry their display names.
        AddVariant(QStringLiteral("!Bleistifte!"), QStringLiteral("Bleistift"));
        AddVariant(QStringLiteral("!Bleistifte!"), QStringLiteral("Weich"));
        AddVariant(QStringLiteral("!Radierer!"), QStringLiteral("Radiergummi"));
        // Selected before the counter is attached, so this first selection does not show up in
        // Applied. Tests that check Applied still set it to 0 first, because building or loading
        // the palette may raise it.
        Library->SetSelection(0, 0);
        Library->UpdateBrushCursor = [this] { ++Applied; };
        Colors = std::make_unique<TCVColorManager>();
        ColorManager = Colors.get();
        BrushPaletteHooks = {};
    }

    void TearDown() override
    {
        // The palette goes first, while the library and the generator it has hooked into still
        // exist. Waiting for the generator then makes sure no tip is being built when the core is
        // destroyed.
        Frame.reset();
        Core->Generator->WaitIdle();
        BrushLibrary = nullptr;
        ColorManager = nullptr;
        PaintCore = nullptr;
        // The core is destroyed while the fixture still holds the added categories and methods.
        // The member order gives the same sequence, as Core is declared after them and members are
        // destroyed in reverse.
        Core.reset();
        SetToolHost(nullptr);
        BrushPaletteHooks = {};
    }

    void AddVariant(const QString& category, const QString& name)
    {
        // A negative index means the category does not exist yet, so the first variant of a
        // category creates it and later ones are appended. The three calls in SetUp thus give
        // category 0 two variants and category 1 one.
        int32_t index = Library->IndexOfCategory(category, false);
        TCVBrushTypeItem* item = index >= 0 ? Library->GetCategory(index) : Library->AddCategory(category);
        TCVBrushVariantItem* variant = Library->AddVariant(item);
        variant->Name = name;
        InitBrushSettings(variant->Settings);
        // Size 20 is the starting point the size tests count on: setting 20 again must change
        // nothing, and one step up must give 21.
        variant->Settings.Size = 20;
    }

    // AfterConstruction is a separate second step and has to follow the constructor. Variants
    // meant to be there from the start are added before this call.
    void MakeFrame()
    {
        Frame = std::make_unique<TBrushPaletteFrame>();
        Frame->AfterConstruction();
    }

    // Looks the record up on each call instead of keeping a pointer, so it stays right after the
    // library selection moves. A current brush must exist, as the result is dereferenced
    // unchecked.
    TCVBrushSettings& Record() { return *Library->CurrentBrush(); }

    // Category and method of the current record, shown by the palette.
    void UseMasks(const TMaskCategory& category, const TMaskMethod& method)
    {
        // Writes the record directly, which the palette does not notice by itself; the load at the
        // end makes it re-evaluate the masks. The submethod is reset so that one left by an
        // earlier method cannot carry over.
        Record().BrushType = category.Id;
        Record().Method = method.Id;
        Record().Submethod = 0;
        Frame->LoadFromBrushSettings();
    }

    TFakeToolHost Host;
    std::unique_ptr<TMaskCategory> CategoryA;
    std::unique_ptr<TMaskCategory> CategoryB;
    std::unique_ptr<TMaskMethod> MethodA;
    std::unique_ptr<TMaskMethod> MethodB;
    std::unique_ptr<TCVPaintCore> Core;
    std::unique_ptr<TCVBrushLibrary> Library;
    std::unique_ptr<TCVColorManager> Colors;
    std::unique_ptr<TBrushPaletteFrame> Frame;
    int Applied = 0;
};

TEST(BrushGroups, TheCloneButtonFollowsTheEffectiveMaskAlone)
{
    // Category lists spacing, method lacks it: off; clone settings come from
    // the method even when the category lacks them.
    EXPECT_FALSE(BrushGroupEnabled(14, Bit(14) | Bit(17), Bit(0)));
    EXPECT_TRUE(BrushGroupEnabled(19, Bit(17), Bit(19)));
    // With bit 17 the category hands over to the method, but group 0 still needs the category's
    // own bit. The method lists it here and the category does not, so the group stays off.
    EXPECT_FALSE(BrushGroupEnabled(0, Bit(17), Bit(0)));
    EXPECT_TRUE(BrushGroupEnabled(0, Bit(0), Bit(0)));
}

// Walks mask pairs through a full load and compares each row of controls. The effective mask is
// the category's, or the method's once the category has bit 17. Size and spacing also need their
// bit in the category, while paper, stamp, clone button and method box go by the effective mask
// alone.
TEST_F(BrushPalette, RowsAreGreyedByTheMasks)
{
    MakeFrame();
    struct TRow
    {
        uint32_t Category;
        uint32_t Method;
        bool CloneColorMode;
        bool Size, Spacing, CloneButton, Paper, Stamp, MethodBox;
    };
    // In the third row the method's bits 3 and 22 enable paper and stamp although the category
    // lacks them, yet its bit 14 does not enable spacing. The method box is off there too: the
    // category has bit 17, but the effective mask is the method's, which does not.
    const TRow rows[] = {
        // The category decides alone (no bit 17).
        {Bit(0) | Bit(14) | Bit(3), 0xFFFFFFFFu, false, true, true, false, true, false, false},
        // It hands over to the method: spacing greyed though the category
        // lists it; the clone button follows the method's bit 19.
        {Bit(0) | Bit(14) | Bit(17), Bit(0) | Bit(19) | Bit(17), false, true, false, true, false, false, true},
        // The method alone does not switch a group on.
        {Bit(0) | Bit(17), Bit(0) | Bit(14) | Bit(3) | Bit(22), false, true, false, false, true, true, false},
        // The clone-colour mode shows the clone button whatever the masks.
        {Bit(0) | Bit(14), 0, true, true, true, true, false, false, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.Category << " " << row.Method);
        CategoryA->Mask = row.Category;
        MethodA->Mask = row.Method;
        // Set before UseMasks, because the load inside it decides whether the clone button is
        // shown.
        Colors->SetCloneColorMode(row.CloneColorMode);
        UseMasks(*CategoryA, *MethodA);
        // isEnabledTo looks at the control and its parents below the frame, so greying a
        // surrounding panel counts too, while the state of the frame itself does not matter.
        EXPECT_EQ(Frame->BrshSizeEdit->isEnabledTo(Frame.get()), row.Size);
        EXPECT_EQ(Frame->findChild<QWidget*>("BrshSizeLab")->isEnabledTo(Frame.get()), row.Size);
        EXPECT_EQ(Frame->BrshSpacingEdit->isEnabledTo(Frame.get()), row.Spacing);
        // The frame is never shown in this test, so isVisible would be false for each control.
        // isHidden reports only whether the button was hidden explicitly.
        EXPECT_EQ(!Frame->BrshCloneSettingsBtn->isHidden(), row.CloneButton);
        EXPECT_EQ(Frame->ChildPaperSelector->isEnabledTo(Frame.get()), row.Paper);
        EXPECT_EQ(Frame->ImagestampSelector->isEnabledTo(Frame.get()), row.Stamp);
        EXPECT_EQ(Frame->BrshMethodBox->isEnabledTo(Frame.get()), row.MethodBox);
        // Showing and enabling are separate decisions: in the last row the clone-colour mode shows
        // the button, but it stays disabled together with the method box.
        EXPECT_EQ(Frame->BrshCloneSettingsBtn->isEnabledTo(Frame.get()), row.MethodBox);
        // Speed buttons are hidden, never greyed; other controls stay shown.
        EXPECT_FALSE(Frame->BrshSpacingEdit->isHidden());
    }
    Colors->SetCloneColorMode(false);
}

// Both categories hand over to MethodA, so the effective mask is identical before and after the
// switch. A refresh that compared effective masks only would see no change and leave spacing
// enabled, although CategoryB lacks bit 14.
TEST_F(BrushPalette, TwoCategoriesHandingOverToOneMethodKeepTheirOwnGroups)
{
    MakeFrame();
    CategoryA->Mask = Bit(0) | Bit(14) | Bit(17);
    CategoryB->Mask = Bit(0) | Bit(17);
    MethodA->Mask = Bit(0) | Bit(14);
    UseMasks(*CategoryA, *MethodA);
    EXPECT_TRUE(Frame->BrshSpacingEdit->isEnabledTo(Frame.get()));
    // Same effective mask, another category: spacing goes off.
    Frame->BrushCategoryBox->setCurrentIndex(CategoryB->Id);
    EXPECT_EQ(Record().BrushType, CategoryB->Id);
    EXPECT_FALSE(Frame->BrshSpacingEdit->isEnabledTo(Frame.get()));
}

TEST_F(BrushPalette, ChildPickersFollowCapturedCategoryAndGradientVariation)
{
    MakeFrame();
    // The index is looked up by name because it depends on the categories the core sets up itself.
    // A negative result ends the test before it is used as a combo box index.
    const int32_t captured = Core->IndexOfCategory(QStringLiteral("captured"));
    ASSERT_GE(captured, 0);
    Frame->BrushCategoryBox->setCurrentIndex(captured);
    EXPECT_TRUE(Frame->CapturedSelector->isEnabledTo(Frame.get()));
    Frame->BrushCategoryBox->setCurrentIndex(0);
    EXPECT_FALSE(Frame->CapturedSelector->isEnabledTo(Frame.get()));

    // Entry 3 is the gradient variation. Choosing it has to reach four places at once: the record,
    // the gradient picker, the colour manager's option and the caption of the range row. Going
    // back to entry 0 must undo the last three.
    Frame->BrshColorVariationBox->setCurrentIndex(3);
    EXPECT_EQ(Record().ColorVariation, 3);
    EXPECT_TRUE(Frame->GradientSelector->isEnabledTo(Frame.get()));
    EXPECT_TRUE(Colors->Option());
    EXPECT_EQ(Frame->BrshColorVariationLab2->text(), QStringLiteral("± R:"));
    Frame->BrshColorVariationBox->setCurrentIndex(0);
    EXPECT_FALSE(Frame->GradientSelector->isEnabledTo(Frame.get()));
    EXPECT_FALSE(Colors->Option());
    EXPECT_EQ(Frame->BrshColorVariationLab2->text(), QStringLiteral("± H:"));
}

// The palette keeps one submethod for each method. MethodA is left at 2; MethodB starts at 0 and
// is left at 3. Returning to either must bring its own value back into the record and the box, not
// the one shown last.
TEST_F(BrushPalette, AMethodRemembersItsSubmethod)
{
    MakeFrame();
    CategoryA->Mask = Bit(17) | Bit(18);
    MethodA->Mask = MethodB->Mask = Bit(17) | Bit(18);
    UseMasks(*CategoryA, *MethodA);
    Frame->BrshSubmethodBox->setCurrentIndex(2);
    EXPECT_EQ(Record().Submethod, 2);
    // The choice must also reach the core's active method, not just the record.
    EXPECT_EQ(Core->Method->Submethod, 2);
    Frame->BrshMethodBox->setCurrentIndex(MethodB->Id);
    EXPECT_EQ(Record().Method, MethodB->Id);
    EXPECT_EQ(Record().Submethod, 0);
    // The submethod box is refilled on a method change; its first entry now carries MethodB's name
    // and the index 0.
    EXPECT_EQ(Frame->BrshSubmethodBox->itemText(0), QStringLiteral("MethB0"));
    Frame->BrshSubmethodBox->setCurrentIndex(3);
    Frame->BrshMethodBox->setCurrentIndex(MethodA->Id);
    EXPECT_EQ(Record().Submethod, 2);
    EXPECT_EQ(Frame->BrshSubmethodBox->currentIndex(), 2);
    Frame->BrshMethodBox->setCurrentIndex(MethodB->Id);
    EXPECT_EQ(Record().Submethod, 3);
    // MethodB is current at this point, so this reads the remembered value of a method that is not
    // selected.
    EXPECT_EQ(Frame->RememberedSubmethod(MethodA->Id), 2);
}

TEST_F(BrushPalette, TheGuardedRowsDoNothingWhileAToolActs)
{
    MakeFrame();
    Host.Busy = true;
    // Kept for comparison, since the rows must leave the record as it was when the host is busy; a
    // change made then is dropped.
    const int32_t method = Record().Method;
    Frame->BrshMethodBox->setCurrentIndex(MethodB->Id);
    EXPECT_EQ(Record().Method, method);
    Frame->BrshImpastoDrawToBox->setCurrentIndex(2);
    EXPECT_EQ(Record().ImpastoDrawTo, 0);
    bool allow = true;
    Frame->DefaultAllowEditHandler(nullptr, allow);
    EXPECT_FALSE(allow);
    Host.Busy = false;
    BrushPaletteHooks.ApplicationClosing = [] { return true; };
    Frame->DefaultAllowEditHandler(nullptr, allow);
    EXPECT_FALSE(allow);
    // allow is still false from the call before, so this shows that the handler also writes true
    // and does not merely leave a permission untouched.
    BrushPaletteHooks.ApplicationClosing = [] { return false; };
    Frame->DefaultAllowEditHandler(nullptr, allow);
    EXPECT_TRUE(allow);
}

TEST_F(BrushPalette, SetBrushSizeIsLimitedAndSkipsLockedOrUnchangedValues)
{
    MakeFrame();
    Applied = 0;
    // 20 is already the variant's size, so nothing is applied.
    Frame->SetBrushSize(20, true);
    EXPECT_EQ(Applied, 0);
    // A size set while the palette is locked is dropped, not postponed: after Unlock the record
    // still holds 20 and nothing has been applied.
    Frame->Lock();
    Frame->SetBrushSize(60, true);
    Frame->Unlock();
    EXPECT_EQ(Record().Size, 20);
    EXPECT_EQ(Applied, 0);
    Frame->SetBrushSize(800, true);
    EXPECT_EQ(Record().Size, MaxBrushSize);
    EXPECT_EQ(Frame->BrshSizeEdit->Value(), MaxBrushSize);
    // Exactly one application: updating the palette's own size edit to the limited value must not
    // come back as a second change.
    EXPECT_EQ(Applied, 1);
    // The tool options bar's size edit follows without sending the value back.
    TCVSpinEditEx barEdit;
    barEdit.SetMaxValue(1000);
    int barUpdates = 0;
    BrushPaletteHooks.ToolPropertiesEdit = [&](const QString& name) {
        return name == QLatin1String("BrushSizeEdit") ? &barEdit : nullptr;
    };
    BrushPaletteHooks.ToolPropertiesBeginUpdate = [&] { ++barUpdates; };
    Frame->SetBrushSize(33, true);
    EXPECT_EQ(barEdit.Value(), 33);
    EXPECT_EQ(barUpdates, 1);
    // The second argument decides whether the tool options bar is updated. With false the record
    // takes 34 while the bar keeps showing 33.
    Frame->SetBrushSize(34, false);
    EXPECT_EQ(Record().Size, 34);
    EXPECT_EQ(barEdit.Value(), 33);
}

TEST_F(BrushPalette, ConfirmEditsTakesValuesOnEnterOnly)
{
    MakeFrame();
    for (bool confirm : {true, false}) {
        SCOPED_TRACE(confirm);
        // Each pass types different numbers, so the second one cannot succeed on values left over
        // from the first.
        const int32_t size = confirm ? 42 : 43;
        const int32_t spacing = confirm ? 7 : 8;
        const int32_t range = confirm ? 12 : 13;
        Frame->SetConfirmEdits(confirm);
        // Put back directly in the record, so that values still at 20 and 50 after typing prove
        // the text is waiting for Enter.
        Record().Size = 20;
        Record().Spacing = 50;
        Frame->BrshSizeEdit->setText(QString::number(size));
        Frame->BrshSpacingEdit->setText(QString::number(spacing));
        Frame->BrshColorVariationAEdit->setText(QString::number(range));
        // The colour-variation ranges are taken at once in both modes.
        EXPECT_EQ(Record().ColorRange1, range);
        EXPECT_EQ(Record().Size, confirm ? 20 : size);
        EXPECT_EQ(Record().Spacing, confirm ? 50 : spacing);
        // Qt widgets ignore key presses while disabled, so a greyed edit would make the Enter
        // below fail for an unrelated reason.
        ASSERT_TRUE(Frame->BrshSizeEdit->isEnabled());
        PressEnter(Frame->BrshSizeEdit);
        PressEnter(Frame->BrshSpacingEdit);
        EXPECT_EQ(Record().Size, size);
        EXPECT_EQ(Record().Spacing, spacing);
    }
    // A value set by code is taken once either way.
    Applied = 0;
    Frame->BrshSizeEdit->SetValue(61);
    EXPECT_EQ(Record().Size, 61);
    EXPECT_EQ(Applied, 1);
}

TEST_F(BrushPalette, TheTipPreviewFollowsTheGeneratorThread)
{
    MakeFrame();
    EXPECT_FALSE(Frame->TipPreviewPrepared());
    // Category 0 and method 0 are the core's own first entries, loaded before the size changes so
    // that the tip is built from a known combination.
    Record().BrushType = 0;
    Record().Method = 0;
    Frame->LoadFromBrushSettings();
    // The generator builds on its own thread; the notification only posts.
    Frame->SetBrushSize(40, true);
    // The build is finished after this, yet the preview is still missing: the notification waits
    // in this thread's event queue until processEvents delivers it.
    Core->Generator->WaitIdle();
    EXPECT_FALSE(Frame->TipPreviewPrepared());
    QApplication::processEvents();
    ASSERT_TRUE(Frame->TipPreviewPrepared());
    const QImage& bitmap = Frame->TipPreviewBitmap();
    EXPECT_EQ(bitmap.size(), Frame->BrushPreviewImage->size());
    // The tip is drawn dark in the middle over white.
    EXPECT_LT(qGray(bitmap.pixel(bitmap.width() / 2, bitmap.height() / 2)), 64);
    EXPECT_EQ(bitmap.pixel(3, 3), qRgb(255, 255, 255));

    // Ignored during playback and for other message parameters.
    Host.Playback = true;
    // Size 2 is built while playback is on. The notification is delivered but ignored, so the
    // middle must still be dark.
    Frame->SetBrushSize(2, true);
    Core->Generator->WaitIdle();
    QApplication::processEvents();
    EXPECT_LT(qGray(Frame->TipPreviewBitmap().pixel(bitmap.width() / 2, bitmap.height() / 2)), 64);
    Host.Playback = false;
    Frame->TipReadyMessageHandler(TipReadyWParam, 0);
    EXPECT_LT(qGray(Frame->TipPreviewBitmap().pixel(bitmap.width() / 2, bitmap.height() / 2)), 64);
    // Calls the handler directly with the right pair of parameters, standing in for the
    // notification that playback swallowed. Now the size 2 tip is drawn, and a point ten pixels
    // right of the middle is light.
    Frame->TipReadyMessageHandler(TipReadyWParam, TipReadyLParam);
    EXPECT_GT(qGray(Frame->TipPreviewBitmap().pixel(bitmap.width() / 2 + 10, bitmap.height() / 2)), 200);
}

TEST_F(BrushPalette, LibraryEventsDriveThePickersAndRows)
{
    MakeFrame();
    EXPECT_EQ(Frame->PaletteID(), QStringLiteral("Brush"));
    EXPECT_EQ(Frame->SettingsTabSet->TabBorderColor(), TClassColor(0x404040));
    EXPECT_EQ(Frame->SettingsTabSet->BaseLineColor(), TClassColor(0x808080));
    EXPECT_EQ(Frame->BrshProfileSelector->Items().size(), 5);
    EXPECT_EQ(Frame->ControllerButton(QStringLiteral("Opacity"))->Items().size(), 8);
    EXPECT_EQ(Frame->BrushTypeSelector->Items().size(), 2);
    EXPECT_EQ(Frame->BrushVariantSelector->Items().size(), 2);
    // Changed in the variant before it is selected, so the 77 in the size edit can only have come
    // through the selection event.
    Library->GetVariant(0, 1)->Settings.Size = 77;
    Library->SetSelection(0, 1);
    EXPECT_EQ(Frame->BrushVariantSelector->ActiveItem(), 1);
    EXPECT_EQ(Frame->BrushVariantNameLab->text(), QStringLiteral("Weich"));
    EXPECT_EQ(Frame->BrshSizeEdit->Value(), 77);
    Library->SetSelection(1, 0);
    EXPECT_EQ(Frame->BrushTypeSelector->ActiveItem(), 1);
    // Selecting another category must refill the variant picker: the pencil category has two
    // entries, the eraser category one.
    EXPECT_EQ(Frame->BrushVariantSelector->Items().size(), 1);
    // Destroyed, the palette leaves no handler behind.
    Frame.reset();
    EXPECT_FALSE(Library->OnVariantChange);
    EXPECT_FALSE(Library->OnBeforeApply);
    EXPECT_FALSE(Core->Generator->OnBuildDone);
}

TEST_F(BrushPalette, PenEndsRememberTheirBrushes)
{
    MakeFrame();
    // The -1 entries mean that this pen end has no brush remembered yet; StorePenBrush replaces
    // them with the current selection.
    TCVWinTabCursorItem tip {1, 7, -1, -1};
    TCVWinTabCursorItem eraser {2, 7, -1, -1};
    Library->SetSelection(0, 1);
    Frame->StorePenBrush(tip);
    EXPECT_EQ(tip.BrushCategory, 0);
    EXPECT_EQ(tip.BrushVariant, 1);
    // The eraser end's first use selects the default eraser.
    Frame->RestorePenBrush(eraser);
    EXPECT_EQ(Library->CategoryIndex(), 1);
    Frame->StorePenBrush(eraser);
    Frame->RestorePenBrush(tip);
    EXPECT_EQ(Library->CategoryIndex(), 0);
    EXPECT_EQ(Library->GetActiveVariantIndex(), 1);
    // A pen end without a remembered brush changes nothing.
    TCVWinTabCursorItem other {4, 9, -1, -1};
    Frame->RestorePenBrush(other);
    EXPECT_EQ(Library->GetActiveVariantIndex(), 1);
}

TEST_F(BrushPalette, ControllerAndProfileRowsWriteOnlyValidChoices)
{
    MakeFrame();
    TCVMiniResourceBtn* size = Frame->ControllerButton(QStringLiteral("Size"));
    ASSERT_NE(size, nullptr);
    // Setting the active item alone is not the commit. The choice is written when the panel
    // closes, which the test triggers by calling the handler; row 0 is the size controller.
    size->SetActiveItem(5);
    Frame->ControllerHidePanel(0);
    EXPECT_EQ(Record().SizeController, 5);
    Frame->ControllerInvertBox(QStringLiteral("Grain"))->Click();
    EXPECT_EQ(Record().GrainInvert, 1);
    Applied = 0;
    Frame->BrshProfileSelector->SetActiveItem(3);
    Frame->BrshProfileSelectorHidePanel();
    EXPECT_EQ(Record().Profile, 3);
    EXPECT_EQ(Applied, 1);
    Frame->BrshContinousImageClick();
    // Compared with the check box instead of a fixed number, so the test holds whichever state the
    // click leads to, as long as the box and the record agree.
    EXPECT_EQ(Record().ContinuousDraw, Frame->BrshContinousBox->isChecked() ? 1 : 0);
}

TEST_F(BrushPalette, TheRealPaintCoreMasksLeaveTheCircularRowsLive)
{
    MakeFrame();
    // Methods and categories are found by name, so the test does not depend on the order in which
    // the core registers them.
    const int32_t cover = Core->IndexOfMethod(QStringLiteral("Cover"));
    const int32_t clone = Core->IndexOfMethod(QStringLiteral("Clone"));
    ASSERT_GE(cover, 0);
    ASSERT_GE(clone, 0);
    Record().BrushType = Core->IndexOfCategory(QStringLiteral("Circular"));
    Record().Method = cover;
    Record().Submethod = 0;
    Frame->LoadFromBrushSettings();
    EXPECT_TRUE(Frame->BrshSizeEdit->isEnabledTo(Frame.get()));
    EXPECT_TRUE(Frame->BrshSpacingEdit->isEnabledTo(Frame.get()));
    // Cover's first submethods drop the grain group.
    EXPECT_FALSE(Frame->ChildPaperSelector->isEnabledTo(Frame.get()));
    EXPECT_TRUE(Frame->BrshCloneSettingsBtn->isHidden());
    Frame->BrshMethodBox->setCurrentIndex(clone);
    EXPECT_FALSE(Frame->BrshCloneSettingsBtn->isHidden());
    // Passing false does not hide the button while the selected method itself calls for it.
    Frame->ShowCloneSettingsButton(false);
    EXPECT_FALSE(Frame->BrshCloneSettingsBtn->isHidden());
}

TEST_F(BrushPalette, TheCloneSettingsDialogWritesTheRecordOnOK)
{
    // The shell hands the palette the dialogs module's clone mode dialog.
    BrushPaletteHooks.EditCloneModes = EditCloneModes;
    MakeFrame();
    Record().CloneMode = 7;
    Record().CloneColorMode = 1;
    // Starts at -1 so that a dialog that never ran cannot be mistaken for one showing entry 0, the
    // entry expected for the stored mode 7.
    int shownEntry = -1;
    // The second function opens the dialog and does not return until it closes; the first one
    // operates it meanwhile. A failed ASSERT inside it leaves only that function, not the test.
    DriveModal(
        [&](QWidget* modal) {
            auto* form = qobject_cast<TSetCloneModeForm*>(modal);
            ASSERT_NE(form, nullptr);
            shownEntry = form->CloneModeBox->currentIndex();
            form->CloneModeBox->setCurrentIndex(2);
            form->CloneColorModeBox->setCurrentIndex(0);
            form->accept();
        },
        [&] {
            Frame->BrshCloneSettingsBtnClick();
            return 0;
        });
    EXPECT_EQ(shownEntry, 0);
    EXPECT_EQ(Record().CloneMode, 2);
    EXPECT_EQ(Record().CloneColorMode, 0);
    DriveModal(
        [&](QWidget* modal) {
            auto* form = qobject_cast<TSetCloneModeForm*>(modal);
            ASSERT_NE(form, nullptr);
            form->CloneModeBox->setCurrentIndex(1);
            form->reject();
        },
        [&] {
            Frame->BrshCloneSettingsBtnClick();
            return 0;
        });
    // The rejected dialog had entry 1 chosen, so the 2 from the first run shows that cancelling
    // writes nothing.
    EXPECT_EQ(Record().CloneMode, 2);
}

TEST_F(BrushPalette, ShortcutsStepTheActiveToolsEditsAndTheEraserKeepsItsOwnTip)
{
    MakeFrame();
    // Confirm mode holds back typed text only; the steps below must still take effect at once.
    Frame->SetConfirmEdits(true);
    TCVToolManager tools;
    tools.CreateTools();
    ToolManager = &tools;
    TCVSpinEditEx eraserSize;
    TCVSpinEditEx brushOpacity;
    eraserSize.SetValue(10);
    brushOpacity.SetValue(50);
    // Only two edits are offered; for other names the hook returns null, so the palette has to
    // manage without a size edit in the bar for the brush tool.
    BrushPaletteHooks.ToolPropertiesEdit = [&](const QString& name) -> TCVSpinEditEx* {
        if (name == QLatin1String("EraserSizeEdit"))
            return &eraserSize;
        if (name == QLatin1String("BrushOpacityEdit"))
            return &brushOpacity;
        return nullptr;
    };
    tools.SelectTool(0);
    Frame->BrushSizeStep(1);
    EXPECT_EQ(Record().Size, 21);
    Frame->BrushOpacityStep(-1);
    EXPECT_EQ(brushOpacity.Value(), 49);
    Host.Busy = true;
    Frame->BrushSizeStep(1);
    EXPECT_EQ(Record().Size, 21);
    Host.Busy = false;

    // With the eraser active, the step goes to the eraser's own edit, from 10 to 9, and the brush
    // record stays at 21.
    tools.SelectTool(EraserToolIndex);
    Frame->BrushSizeStep(-1);
    EXPECT_EQ(eraserSize.Value(), 9);
    EXPECT_EQ(Record().Size, 21);
    // A palette change writes the record, but no tip is asked for.
    Applied = 0;
    Frame->SetBrushSize(30, true);
    EXPECT_EQ(Record().Size, 30);
    EXPECT_EQ(Applied, 0);
    tools.SelectTool(3);
    Frame->BrushSizeStep(1);
    EXPECT_EQ(Record().Size, 30);
    // The tool manager is local to this test, so the global pointer is cleared before it goes out
    // of scope.
    ToolManager = nullptr;
}

} // namespace

namespace {

// Every picker of the palette offers its commands: a click on the round
// button in the top-right corner of its pop-up opens the picker's menu.
TEST_F(BrushPalette, EveryPickerOpensItsMenuFromItsPopup)
{
    MakeFrame();
    Frame->resize(260, 600);
    Frame->show();
    struct TPicker {
        const char* Name;
        TCVCustomResourceBtn* Button;
        // Null where the name of the first menu entry is not checked; the menu itself must exist
        // either way.
        const char* FirstItem;
    };
    const TPicker pickers[] = {
        {"category", Frame->BrushTypeSelector, "MenuRenameBrushCategory"},
        {"variant", Frame->BrushVariantSelector, "MenuSaveBrushVariant2"},
        {"captured", Frame->CapturedSelector, "MenuCaptureCaptured"},
        {"stamp", Frame->ImagestampSelector, nullptr},
        {"gradient", Frame->GradientSelector, nullptr},
    };
    for (const TPicker& p : pickers) {
        QMenu* menu = p.Button->PopupMenu();
        ASSERT_NE(menu, nullptr) << p.Name;
        if (p.FirstItem != nullptr)
            EXPECT_EQ(menu->actions().front()->objectName(), QString::fromLatin1(p.FirstItem)) << p.Name;
        p.Button->DropDown();
        TPopupForm* popup = p.Button->Popup();
        ASSERT_NE(popup, nullptr) << p.Name;
        QApplication::processEvents();
        // 13 pixels in from the right edge and down from the top falls on the round button. The
        // real cursor is moved there too, so code asking QCursor for the position gets the same
        // point as the click.
        const QPoint button(popup->width() - 13, 13);
        QCursor::setPos(popup->mapToGlobal(button));
        QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, Qt::NoModifier, button);
        // This line is reached only if the click opens the menu without waiting for a choice.
        EXPECT_TRUE(menu->isVisible()) << p.Name;
        menu->hide();
        // The click may already have closed the pop-up, so it is closed here only if it is still
        // there. Events are then processed before the next picker opens its own.
        if (p.Button->Popup() != nullptr)
            p.Button->ClosePopup(p.Button);
        QApplication::processEvents();
    }
}

} // namespace

// The names under the two pickers show whole: a long variant name takes the
// room the short category name leaves, and the other way round.
TEST_F(BrushPalette, TheCategoryAndVariantNamesShowWhole)
{
    // Added before the palette is built. The long name becomes variant 2 of category 0 and the
    // short one variant 1 of category 1, the indexes used in the cases below.
    AddVariant(QStringLiteral("!Bleistifte!"), QStringLiteral("Weicher Bleistift"));
    AddVariant(QStringLiteral("!Radierer!"), QStringLiteral("Hart"));
    MakeFrame();
    const auto whole = [](const QLabel* label) { return label->width() >= label->sizeHint().width(); };
    struct Case { int32_t category, variant; QString name; };
    for (const Case& c : {Case {0, 2, QStringLiteral("Weicher Bleistift")}, Case {0, 0, QStringLiteral("Bleistift")},
                          Case {1, 1, QStringLiteral("Hart")}}) {
        SCOPED_TRACE(c.name.toStdString());
        Library->SetSelection(c.category, c.variant);
        ASSERT_EQ(Frame->BrushVariantNameLab->text(), c.name);
        EXPECT_TRUE(whole(Frame->BrushVariantNameLab)) << Frame->BrushVariantNameLab->width() << " < "
                                                       << Frame->BrushVariantNameLab->sizeHint().width();
        EXPECT_TRUE(whole(Frame->BrushTypeNameLab));
        // Side by side inside the row under the pickers.
        EXPECT_GE(Frame->BrushTypeNameLab->x(), 6);
        // right() is the last pixel inside a widget, so this leaves at least three free pixels
        // between the names. The check below leaves six at the right edge, matching the six on the
        // left.
        EXPECT_LE(Frame->BrushTypeNameLab->geometry().right(), Frame->BrushVariantNameLab->x() - 4);
        EXPECT_LE(Frame->BrushVariantNameLab->geometry().right(), Frame->width() - 7);
    }
}
