/*
 * Drives the layer palette against real layer stacks in a fake document window, from its
 * conversion tables and thumbnails to moving, deleting, dragging and replaying. The frame reaches
 * its surroundings through the global LayerPaletteServices: there it finds the active document,
 * asks its questions and reports its edits. TPaletteFixture redirects these services, so a test
 * can compare three results of one edit: the stack, the number of undo steps and the recorded
 * events. Layer index 0 is the bottom of the stack.
 */
#include "palettes/LayerPaletteFrameUnit.h"
#include "palettes/LayerPaletteOptionsUnit.h"

#include "history/FakeDocumentWindow.h"
#include "support/ModalDriver.h"

#include "CVControls/CVLayerSelector.h"
#include "CVControls/CVSelectorListView.h"
#include "CVControls/CVSpinEditEx.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Document.h"
#include "foundation/ui/MessageDialogs.h"
#include "operations/PaintFormHelper.h"
#include "paintcore/PaintCore_LowLevel.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A document window with its layer context and a layer palette attached to it.
struct TPaletteFixture {
    // The services are saved, emptied and filled before the frame is created, so the frame meets
    // only the fixture's own. A test that wants a further hook must set it after constructing the
    // fixture, or it would be wiped here.
    explicit TPaletteFixture(int32_t width = 64, int32_t height = 48) : Window(50, width, height)
    {
        InitBlendRoutines();
        Context.Document = &Window.Doc();
        Context.Selection = &Window.View->Sel;
        Saved = LayerPaletteServices;
        LayerPaletteServices = {};
        LayerPaletteServices.ActiveDocument = [this] { return TLayerPaletteDocument{&Window, &Context}; };
        LayerPaletteServices.RecordLayerTaskEvent = [this](const TCVLayerTaskEventData& e) { Tasks.push_back(e); };
        LayerPaletteServices.RecordNewLayerEvent = [this](const TCVNewLayerEventData& e) { NewLayers.push_back(e); };
        Frame = std::make_unique<TLayerPaletteFrame>();
    }
    ~TPaletteFixture()
    {
        // The hooks capture this fixture, so the frame goes first, while they still work, and only
        // then do the previous services return. Nested fixtures have to end in reverse order,
        // which scoping ensures.
        Frame.reset();
        LayerPaletteServices = Saved;
    }
    void Attach() { Frame->AttachActiveDocument(); }
    TCVLayer* Layer(int32_t i) { return GetLayer(&Context, i); }
    int32_t Steps() { return Window.Manager.StepCount(); }

    TFakeDocumentWindow Window;
    TCVDocumentContext Context;
    TLayerPaletteServices Saved;
    std::unique_ptr<TLayerPaletteFrame> Frame;
    std::vector<TCVLayerTaskEventData> Tasks;
    std::vector<TCVNewLayerEventData> NewLayers;
};

// A group holding A and B (members directly below it, as the layer
// operations place them).
void AddGroupOfTwo(TCVDocumentContext* context)
{
    // The asserts here end only this helper, not the calling test; callers that depend on the
    // layout compare the names afterwards.
    ASSERT_TRUE(AddGroupLayer(context, "G", -1, 0, false));
    const int32_t group = GetActiveLayerIndex(context);
    ASSERT_TRUE(AddBitmapLayer(context, "A", 64, 48, pfRGBA, 0, -1, 255, 0, bmBlend, true));
    // Adding A below the group pushes the group up by one, from 0 to 1 in an empty document. It is
    // made active again there so that B goes in directly below it, giving A, B, G from the bottom.
    SetActiveLayerIndex(context, group + 1);
    ASSERT_TRUE(AddBitmapLayer(context, "B", 64, 48, pfRGBA, 0, -1, 255, 0, bmBlend, true));
}

// Searches from the bottom, so the lowest of several layers with the same name wins; -1 means
// there is none.
int32_t IndexOf(TCVDocumentContext* context, const QString& name)
{
    for (int32_t i = 0; i < GetLayerCount(context); ++i)
        if (GetLayer(context, i)->Name() == name)
            return i;
    return -1;
}

// Lists the names from the bottom up, which makes a stack easy to compare in one go.
QStringList Names(TCVDocumentContext* context)
{
    QStringList names;
    for (int32_t i = 0; i < GetLayerCount(context); ++i)
        names << GetLayer(context, i)->Name();
    return names;
}

} // namespace

TEST(LayerPaletteTables, BlendModeConversionFollowsTheTable)
{
    // Every mode with its list index; modes without an entry show entry 0.
    const struct {
        TFGEBlendMode Mode;
        int32_t Index;
    } rows[] = {
        {bmRaw, 0},        {bmBlend, 0},        {bmMultiply, 2},      {bmDarken, 1},      {bmColorBurn, 7},
        {bmLinearBurn, 0}, {bmLighten, 3},      {bmScreen, 4},        {bmColorDodge, 9},  {bmLinearDodge, 0},
        {bmOverlay, 0},    {bmSoftLight, 11},   {bmHardLight, 10},    {bmVividLight, 0},  {bmLinearLight, 0},
        {bmPinLight, 0},   {bmHardMix, 0},      {bmDifference, 5},    {bmExclusion, 6},   {bmAdditive, 0},
        {bmReflect, 0},    {bmGlow, 0},         {bmHeat, 0},          {bmFreeze, 0},      {bmAverage, 16},
        {bmBrightLight, 0}, {bmNegation, 0},    {bmSubstractive, 8},  {bmColor, 12},      {bmHue, 13},
        {bmSaturation, 14}, {bmLuminance, 15},  {bmCustom, 0},        {bmBlendPreMult, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(BlendModeToListIndex(row.Mode), row.Index) << int(row.Mode);

    const TFGEBlendMode entries[kBlendModeListCount] = {
        bmBlend,      bmDarken,    bmMultiply,   bmLighten, bmScreen,      bmDifference,
        bmExclusion,  bmColorBurn, bmSubstractive, bmColorDodge, bmHardLight, bmSoftLight,
        bmColor,      bmHue,       bmSaturation, bmLuminance, bmAverage,
    };
    // The 17 entries survive the trip in both directions. A mode without an entry does not:
    // bmOverlay shows as entry 0, and entry 0 reads back as bmBlend.
    for (int32_t i = 0; i < kBlendModeListCount; ++i) {
        EXPECT_EQ(ListIndexToBlendMode(i), entries[i]) << i;
        EXPECT_EQ(BlendModeToListIndex(entries[i]), i);
    }
    // Only -1, the index of a combo box without a choice, means bmRaw; other indexes outside 0 to
    // 16 fall back to bmBlend.
    EXPECT_EQ(ListIndexToBlendMode(-1), bmRaw) << "a box without a choice";
    EXPECT_EQ(ListIndexToBlendMode(17), bmBlend);
    EXPECT_EQ(ListIndexToBlendMode(-2), bmBlend);
    EXPECT_EQ(BlendModeListCaptions().size(), kBlendModeListCount);
}

// A label packs a flag byte with red, green and blue. The flag tells black (1) from no label (0),
// and indexes outside the table also give 0. Looking a label up needs an exact match, so the same
// colour without its flag is not found.
TEST(LayerPaletteTables, ColourLabelsFindAndGet)
{
    EXPECT_EQ(GetLayerColorLabel(0), 0u);
    EXPECT_EQ(GetLayerColorLabel(1), MakeLayerColorLabel(1, 74, 132, 255));
    EXPECT_EQ(GetLayerColorLabel(8), MakeLayerColorLabel(1, 230, 230, 230));
    EXPECT_EQ(GetLayerColorLabel(9), 1u) << "flag set, black";
    EXPECT_EQ(GetLayerColorLabel(-1), 0u);
    EXPECT_EQ(GetLayerColorLabel(10), 0u);
    for (int32_t i = 0; i < kLayerColorLabelCount; ++i)
        EXPECT_EQ(FindLayerColorLabel(GetLayerColorLabel(i)), i);
    EXPECT_EQ(FindLayerColorLabel(MakeLayerColorLabel(1, 1, 2, 3)), -1);
    EXPECT_EQ(FindLayerColorLabel(MakeLayerColorLabel(0, 74, 132, 255)), -1) << "all four bytes count";
    // As a class-library colour the label is shifted right by 8 bits (red low).
    EXPECT_EQ(LayerColorLabelColor(GetLayerColorLabel(2)), 0x4A4AFFu);
    EXPECT_EQ(LayerColorLabelCaptions().size(), kLayerColorLabelCount);
}

TEST(LayerPaletteTables, OpacityPercentRoundsHalvesToEven)
{
    EXPECT_EQ(OpacityByteToPercent(255), 100);
    EXPECT_EQ(OpacityByteToPercent(128), 50);  // 50.196
    EXPECT_EQ(OpacityByteToPercent(0), 0);
    // Computed in extended precision, where 2.55 lies just above 2.55.
    EXPECT_EQ(OpacityPercentToByte(50), 128);
    // 10 percent is 25.5 and becomes 26, while 51 percent is 130.05 and drops to 130.
    EXPECT_EQ(OpacityPercentToByte(10), 26);
    EXPECT_EQ(OpacityPercentToByte(51), 130);
    EXPECT_EQ(OpacityPercentToByte(100), 255);
}

TEST(LayerPaletteThumbnail, LayerIsScaledCentredAndFramed)
{
    TPaletteFixture f(100, 50);
    // Half opacity and multiply are chosen on purpose: a thumbnail that used them could not show
    // the pure red expected below.
    ASSERT_TRUE(AddBitmapLayer(&f.Context, "A", 50, 50, pfRGBA, 0, -1, 128, 0, bmMultiply, false));
    TCVLayer* layer = f.Layer(0);
    layer->Bitmap()->FillRGBA(0xFFFF0000u);
    QImage target(34, 34, QImage::Format_ARGB32);
    // Blue occurs nowhere in the expected picture, so a pixel the builder left untouched would
    // stand out.
    target.fill(Qt::blue);
    // The longer side sets the scale: 34 / 100 = 0.34. The height becomes 50 x 0.34 = 17, and the
    // 17 rows left over put the image at row 8.
    BuildLayerThumbnail(100, 50, layer, target, TCVCheckerboard{0, 0});
    // Scale 0.34: image 34 x 17 at (0, 8), the layer covers its left half.
    EXPECT_EQ(target.pixel(0, 0), qRgb(0x80, 0x80, 0x80)) << "border";
    EXPECT_EQ(target.pixel(5, 2), qRgb(255, 255, 255)) << "white outside the image";
    EXPECT_EQ(target.pixel(0, 8), qRgb(0, 0, 0)) << "frame";
    EXPECT_EQ(target.pixel(8, 16), qRgb(255, 0, 0)) << "the layer, drawn at full opacity";
    // Right half: the checkerboard of squares of one pixel.
    EXPECT_EQ(target.pixel(25, 15), qRgb(0xCC, 0xCC, 0xCC));
    EXPECT_EQ(target.pixel(26, 15), qRgb(0xFF, 0xFF, 0xFF));
    // Drawing at full opacity must not leave a trace in the document, so the layer has to come
    // back with its own mode and alpha.
    EXPECT_EQ(layer->Bitmap()->BlendMode(), bmMultiply) << "restored";
    EXPECT_EQ(layer->Bitmap()->MasterAlpha(), 128u);
}

TEST(LayerPaletteThumbnail, HighDensityThumbnailKeepsDevicePixels)
{
    TPaletteFixture f(100, 50);
    ASSERT_TRUE(AddBitmapLayer(&f.Context, "A", 49, 50, pfRGBA, 0, -1, 255, 0, bmBlend, false));
    TCVLayer* layer = f.Layer(0);
    layer->Bitmap()->FillRGBA(0xFFFF0000u);
    // The selector's preview bitmap at a device pixel ratio of 2: 34 logical, 68 device pixels.
    QImage target = SelectorPreviewImage(34, 2.0);
    // The size in device pixels is the logical size times the ratio, 34 x 2 = 68; the image
    // carries the ratio with it.
    ASSERT_EQ(target.size(), QSize(68, 68));
    EXPECT_EQ(target.devicePixelRatio(), 2.0);
    EXPECT_EQ(SelectorPreviewImage(34, 1.0).size(), QSize(34, 34));
    target.fill(Qt::blue);
    BuildLayerThumbnail(100, 50, layer, target, TCVCheckerboard{0, 0});
    ASSERT_EQ(target.size(), QSize(68, 68));
    EXPECT_EQ(target.devicePixelRatio(), 2.0) << "still shown at its logical size";
    // Scale 0.68: image 68 x 34 device pixels at (0, 17); lines one logical pixel (two device pixels) wide.
    EXPECT_EQ(target.pixel(1, 1), qRgb(0x80, 0x80, 0x80)) << "border";
    // The border is one logical pixel, that is device rows and columns 0 and 1, so (2, 2) is the
    // first pixel inside it.
    EXPECT_EQ(target.pixel(2, 2), qRgb(255, 255, 255)) << "white inside the border";
    EXPECT_EQ(target.pixel(10, 17), qRgb(0, 0, 0)) << "frame";
    EXPECT_EQ(target.pixel(10, 18), qRgb(0, 0, 0)) << "frame";
    EXPECT_EQ(target.pixel(10, 19), qRgb(255, 0, 0)) << "the layer, right below the frame";
    // The layer ends at device column 33 (49 x 0.68): a detail half a logical pixel wide.
    EXPECT_EQ(target.pixel(32, 30), qRgb(255, 0, 0));
    // 49 x 0.68 = 33.32, so column 32 is covered completely and column 33 only by a third; a
    // thumbnail built at 34 pixels and enlarged could not keep that edge.
    EXPECT_NE(target.pixel(33, 30), qRgb(255, 0, 0));
    // The checkerboard squares stay one logical pixel: two device pixels.
    EXPECT_EQ(target.pixel(40, 24), target.pixel(41, 24));
    // Columns 40 and 41 share one square and 42 begins the next.
    EXPECT_NE(target.pixel(41, 24), target.pixel(42, 24));
}

// Delete, up and down for the active layer: (background?, active, layout).
TEST(LayerPaletteFrame, ButtonEnablingTable)
{
    struct TCase {
        const char* What;
        bool Background;
        bool GroupAll; // one group holding every other layer
        int32_t Active;
        bool Delete, Up, Down;
    };
    // Besides the ends of the stack two rules show here: the background can neither move nor be
    // deleted, and a group holding all layers cannot be deleted because nothing would be left. B,
    // the upper member of that group, can still go up.
    const TCase cases[] = {
        {"background active", true, false, 0, false, false, false},
        {"lowest layer above the background", true, false, 1, true, true, false},
        {"top layer", true, false, 2, true, false, true},
        {"bottom layer without background", false, false, 0, true, true, false},
        {"the only group, all layers inside", false, true, 2, false, false, false},
        {"a member of the only group", false, true, 1, true, true, true},
    };
    for (const TCase& c : cases) {
        TPaletteFixture f;
        if (c.Background)
            ASSERT_TRUE(AddBackgroundLayer(&f.Context, "Hintergrund", 0xFFFFFF));
        if (c.GroupAll) {
            AddGroupOfTwo(&f.Context);
            ASSERT_EQ(Names(&f.Context), (QStringList{"A", "B", "G"})) << c.What;
            ASSERT_EQ(CountLayersOfKind(&f.Context, 4), 0) << c.What;
        } else {
            // Fills up to three layers with or without a background, so that index 2 is the top in
            // each of these cases.
            while (GetLayerCount(&f.Context) < 3)
                ASSERT_TRUE(AddBitmapLayer(&f.Context, "L", 64, 48, pfRGBA, 0, -1, 255, 0, bmBlend, false));
        }
        SetActiveLayerIndex(&f.Context, c.Active);
        // Attached only after the active layer is set, so the buttons reflect the case under test.
        f.Attach();
        EXPECT_EQ(f.Frame->DeleteLayerBtn()->isEnabled(), c.Delete) << c.What;
        EXPECT_EQ(f.Frame->MoveLayerUpBtn()->isEnabled(), c.Up) << c.What;
        EXPECT_EQ(f.Frame->MoveLayerDownBtn()->isEnabled(), c.Down) << c.What;
        EXPECT_TRUE(f.Frame->NewLayerBtn()->isEnabled()) << c.What;
    }
}

// The move handlers also run from the Layer menu's items and their
// shortcuts, which reach them whether the buttons are enabled or not: each
// applies the rule itself, so the background stays at the bottom and nothing
// goes below it.
TEST(LayerPaletteFrame, MovesKeepTheBackgroundAtTheBottom)
{
    // The handler is kept as a member pointer and called directly, bypassing the enabled state of
    // the buttons.
    struct TCase {
        const char* What;
        int32_t Active;
        void (TLayerPaletteFrame::*Move)();
        QStringList After;
    };
    const TCase cases[] = {
        {"up, background", 0, &TLayerPaletteFrame::MoveLayerUpBtnClick, {"Hintergrund", "A", "B"}},
        {"to front, background", 0, &TLayerPaletteFrame::MoveLayerToFront, {"Hintergrund", "A", "B"}},
        {"down, background", 0, &TLayerPaletteFrame::MoveLayerDownBtnClick, {"Hintergrund", "A", "B"}},
        {"to back, background", 0, &TLayerPaletteFrame::MoveLayerToBack, {"Hintergrund", "A", "B"}},
        {"down, lowest layer", 1, &TLayerPaletteFrame::MoveLayerDownBtnClick, {"Hintergrund", "A", "B"}},
        {"up, lowest layer", 1, &TLayerPaletteFrame::MoveLayerUpBtnClick, {"Hintergrund", "B", "A"}},
        {"to back, top layer", 2, &TLayerPaletteFrame::MoveLayerToBack, {"Hintergrund", "B", "A"}},
    };
    for (const TCase& c : cases) {
        TPaletteFixture f;
        ASSERT_TRUE(AddBackgroundLayer(&f.Context, "Hintergrund", 0xFFFFFF));
        for (const char* name : {"A", "B"})
            ASSERT_TRUE(AddBitmapLayer(&f.Context, name, 64, 48, pfRGBA, 0, -1, 255, 0, bmBlend, false));
        SetActiveLayerIndex(&f.Context, c.Active);
        f.Attach();
        const int32_t steps = f.Steps();
        (f.Frame.get()->*c.Move)();
        EXPECT_EQ(Names(&f.Context), c.After) << c.What;
        // A refused move must not leave an empty undo step: the count grows by one only where the
        // expected order differs from the starting one.
        EXPECT_EQ(f.Steps(), steps + (c.After == QStringList{"Hintergrund", "A", "B"} ? 0 : 1)) << c.What;
    }
}

TEST(LayerPaletteFrame, OneUndoStepPerOpacityBurst)
{
    TPaletteFixture f;
    ASSERT_TRUE(AddBitmapLayer(&f.Context, "A", 64, 48, pfRGBA, 0, -1, 255, 0, bmBlend, false));
    f.Attach();
    EXPECT_EQ(f.Frame->OpacitySlider()->Value(), 100) << "the palette's own write passes";
    const int32_t before = f.Steps();
    // The flag asks for one undo step at the next change. The first value, 200, takes the step and
    // clears the flag, so 150 and 100 join it.
    f.Frame->SetOpacityUndoFlag();
    for (uint8_t value : {200, 150, 100})
        f.Frame->SetLayerOpacity(value, 0);
    EXPECT_EQ(f.Steps(), before + 1);
    EXPECT_FALSE(f.Frame->OpacityUndoFlag());
    EXPECT_EQ(f.Layer(0)->Bitmap()->MasterAlpha(), 100u);
    f.Frame->RefreshControls();
    // The slider works in percent and the layer in bytes: 100 / 255 is 39.2, shown as 39.
    EXPECT_EQ(f.Frame->OpacitySlider()->Value(), 39);
    f.Frame->SetLayerOpacity(100, 0);
    EXPECT_EQ(f.Tasks.size(), 3u) << "an unchanged value does nothing";
    // The event holds the task number, the layer index and the new opacity byte, not the
    // percentage on the slider.
    EXPECT_EQ(f.Tasks.back(), (TCVLayerTaskEventData{8, 0, 100, 0}));
    // The next burst after the edit is entered again gets its own step.
    f.Frame->OpacitySliderEnter();
    // Entering the slider has set the flag again, so this change brings the total to two steps
    // since the start.
    f.Frame->SetLayerOpacity(50, 0);
    EXPECT_EQ(f.Steps(), before + 2);
}

TEST(LayerPaletteFrame, LockAndVisibilityAreRecordedWithoutUndoSteps)
{
    TPaletteFixture f;
    ASSERT_TRUE(AddBitmapLayer(&f.Context, "A", 64, 48, pfRGBA, 0, -1, 255, 0, bmBlend, false));
    f.Attach();
    const int32_t before = f.Steps();
    f.Frame->SetLayerLock(f.Layer(0), true, 1);
    // The click lands on the visibility part of the row and hides the layer, which starts out
    // visible.
    f.Frame->LayerRowClick(f.Layer(0), true, false);
    EXPECT_EQ(f.Steps(), before);
    EXPECT_EQ(f.Layer(0)->Locks(), kLayerLockTransparency);
    EXPECT_FALSE(f.Layer(0)->Visible());
    ASSERT_EQ(f.Tasks.size(), 2u);
    EXPECT_EQ(f.Tasks[0], (TCVLayerTaskEventData{3, 0, 1, 1}));
    EXPECT_EQ(f.Tasks[1], (TCVLayerTaskEventData{5, 0, 1, 0}));
}

TEST(LayerPaletteFrame, DeleteQuestionsDecideWhatIsDeleted)
{
    struct TCase {
        TLayerPaletteAnswer Answer;
        QStringList Left;
        int32_t NewSteps;
    };
    // The group question: Yes with members, No the group alone, Cancel (also
    // a dismissed question) nothing and no step.
    const TCase cases[] = {
        {laYes, {"C"}, 1},
        {laNo, {"A", "B", "C"}, 1},
        {laCancel, {"A", "B", "G", "C"}, 0},
    };
    for (const TCase& c : cases) {
        TPaletteFixture f;
        AddGroupOfTwo(&f.Context);
        // New layers go in above the active one, so with the group active C ends up above it and
        // outside it.
        SetActiveLayerIndex(&f.Context, IndexOf(&f.Context, "G"));
        ASSERT_TRUE(AddBitmapLayer(&f.Context, "C", 64, 48, pfRGBA, 0, -1, 255, 0, bmBlend, false));
        ASSERT_EQ(Names(&f.Context), (QStringList{"A", "B", "G", "C"}));
        f.Attach();
        // Answers in place of a dialog. It is set for each fixture, since the constructor empties
        // the services.
        LayerPaletteServices.AskDeleteGroup = [&](const QString&) { return c.Answer; };
        const int32_t before = f.Steps();
        // Index 2 is the group, although C is the active layer: the call goes by its argument and
        // not by the active layer.
        f.Frame->DeleteLayerAt(2);
        EXPECT_EQ(Names(&f.Context), c.Left) << int(c.Answer);
        EXPECT_EQ(f.Steps(), before + c.NewSteps) << int(c.Answer);
        // A cancelled question leaves no event either, so a replay would not delete what the
        // painter kept.
        EXPECT_EQ(f.Tasks.size(), size_t(c.NewSteps));
    }
    // A dismissed layer question counts as No.
    TPaletteFixture f;
    ASSERT_TRUE(AddBitmapLayer(&f.Context, "A", 64, 48, pfRGBA, 0, -1, 255, 0, bmBlend, false));
    f.Attach();
    LayerPaletteServices.AskDeleteLayer = [](const QString&) { return laCancel; };
    f.Frame->DeleteLayerAt(0);
    EXPECT_EQ(GetLayerCount(&f.Context), 1);
}

// The group question as the painter meets it: the real message form, a click
// on the button carrying the caption (or Escape).
TEST(LayerPaletteFrame, GroupQuestionButtonsDoWhatTheirCaptionsSay)
{
    struct TCase {
        const char* Caption; // nullptr: Escape
        QStringList Left;
    };
    const TCase cases[] = {
        {"Gruppe und Inhalt", {"C"}},
        {"Nur Gruppe", {"A", "B", "C"}},
        {"Abbrechen", {"A", "B", "G", "C"}},
        {nullptr, {"A", "B", "G", "C"}},
    };
    for (const TCase& c : cases) {
        TPaletteFixture f;
        AddGroupOfTwo(&f.Context);
        SetActiveLayerIndex(&f.Context, IndexOf(&f.Context, "G"));
        ASSERT_TRUE(AddBitmapLayer(&f.Context, "C", 64, 48, pfRGBA, 0, -1, 255, 0, bmBlend, false));
        f.Attach();
        // The captions are collected while the form is open and compared after it has closed,
        // which also fixes their order.
        QStringList shown;
        // The second function opens the question and waits inside it until it is answered; the
        // first one acts on the open form. No AskDeleteGroup is set, so the real form appears.
        DriveModal(
            [&](QWidget* modal) {
                // Confirms that the modal window is the message form before its buttons are used.
                auto* form = qobject_cast<TCVMessageForm*>(modal);
                ASSERT_NE(form, nullptr);
                for (QPushButton* button : form->Buttons())
                    shown << button->text();
                if (c.Caption == nullptr) {
                    QTest::keyClick(form, Qt::Key_Escape);
                    return;
                }
                for (QPushButton* button : form->Buttons())
                    if (button->text() == QString::fromUtf8(c.Caption))
                        QTest::mouseClick(button, Qt::LeftButton);
            },
            [&] {
                f.Frame->DeleteLayerAt(2);
                return 0;
            });
        EXPECT_EQ(shown, (QStringList{"Gruppe und Inhalt", "Nur Gruppe", "Abbrechen"}));
        EXPECT_EQ(Names(&f.Context), c.Left) << (c.Caption != nullptr ? c.Caption : "Escape");
    }
}

// What a session records, played back on a copy of the starting document,
// gives the same stack.
TEST(LayerPaletteFrame, RecordedTasksReplayToTheSameStack)
{
    // Both documents have to start alike, because the events name layers by index and mean
    // something else on a different stack.
    const auto start = [](TPaletteFixture& f) {
        ASSERT_TRUE(AddBackgroundLayer(&f.Context, "Hintergrund", 0xFFFFFF));
        f.Attach();
    };
    TPaletteFixture recorded;
    start(recorded);
    std::vector<std::function<void()>> replay;
    TLayerPaletteFrame* r = recorded.Frame.get();
    // All three layers are created before anything else is edited. The replay below relies on
    // this, since it plays the new-layer events as one block ahead of the tasks.
    r->CreateNewLayer("Eins", 200, bmScreen, GetLayerColorLabel(3));
    r->CreateNewLayer("Zwei", 255, bmSoftLight, 0);
    r->CreateNewLayerGroup("Gruppe", GetLayerColorLabel(1));
    // The blend mode is given as a list index, here 10 for bmHardLight.
    r->SetLayerBlendMode(recorded.Layer(1), 10);
    r->SetOpacityUndoFlag();
    r->SetLayerOpacity(77, 2);
    r->SetLayerLock(recorded.Layer(1), true, 0);
    r->DuplicateLayerAt(1);
    r->MoveLayerTo("Ebenen-Reihenfolge ändern", 1, 3, 1);
    r->ActivateLayer(2);
    r->LayerRowClick(recorded.Layer(1), true, false);

    // While this fixture lives, the services point at it. Whatever the replay reports goes to its
    // own lists, and the recorded ones stay unchanged while they are being read.
    TPaletteFixture played;
    start(played);
    // Set after the second fixture is built, as its constructor would clear it.
    LayerPaletteServices.PlayingEvents = [] { return true; };
    for (const TCVNewLayerEventData& e : recorded.NewLayers)
        ASSERT_LE(e.Kind, 1);
    size_t nextNew = 0;
    // Replay in recording order: the new-layer events come first here.
    for (; nextNew < recorded.NewLayers.size(); ++nextNew)
        played.Frame->ReplayNewLayer(recorded.NewLayers[nextNew]);
    for (const TCVLayerTaskEventData& e : recorded.Tasks)
        played.Frame->ReplayLayerTask(e);

    ASSERT_EQ(Names(&played.Context), Names(&recorded.Context));
    for (int32_t i = 0; i < GetLayerCount(&recorded.Context); ++i) {
        TCVLayer* a = recorded.Layer(i);
        TCVLayer* b = played.Layer(i);
        EXPECT_EQ(a->Kind(), b->Kind()) << i;
        EXPECT_EQ(a->Locks(), b->Locks()) << i;
        EXPECT_EQ(a->Visible(), b->Visible()) << i;
        EXPECT_EQ(a->ColorLabel(), b->ColorLabel()) << i;
        // Blend mode and opacity are read from the bitmap only for layers that are not groups.
        if (a->Kind() != kLayerKindGroup) {
            EXPECT_EQ(a->Bitmap()->BlendMode(), b->Bitmap()->BlendMode()) << i;
            EXPECT_EQ(a->Bitmap()->MasterAlpha(), b->Bitmap()->MasterAlpha()) << i;
        }
    }
    EXPECT_EQ(GetActiveLayerIndex(&played.Context), GetActiveLayerIndex(&recorded.Context));
    // The new-layer event keeps the list index, not the mode.
    EXPECT_EQ(recorded.NewLayers[1].BlendModeIndex, 11);
}

TEST(LayerPaletteFrame, ReplayChecksTasksAgainstTheDocument)
{
    TPaletteFixture f;
    ASSERT_TRUE(AddBitmapLayer(&f.Context, "A", 64, 48, pfRGBA, 0, -1, 255, 0, bmBlend, false));
    f.Attach();
    QStringList reports;
    LayerPaletteServices.ReportSkippedReplay = [&](const QString& text) { reports << text; };
    // Each task has one thing that does not fit a document with the single layer 0: a layer index
    // such as 5, 9 or -1, a value out of range such as blend entry 17, one past the last, or the
    // unknown task 99.
    const TCVLayerTaskEventData bad[] = {
        {1, 5, 0, 0}, {3, 0, 2, 0}, {3, 0, 1, 3}, {6, 0, 17, 0}, {7, 0, 0, 2}, {8, -1, 10, 0}, {11, 9, 1, 0},
        {99, 0, 0, 0},
    };
    for (const TCVLayerTaskEventData& e : bad)
        f.Frame->ReplayLayerTask(e);
    EXPECT_EQ(Names(&f.Context), QStringList{"A"});
    EXPECT_EQ(f.Layer(0)->Locks(), 0);
    // Eight tasks are skipped, but the painter hears of it only once.
    EXPECT_EQ(reports.size(), 1) << "reported once";
    // A list index of -1 still replays, as bmRaw.
    f.Frame->ReplayLayerTask({6, 0, -1, 0});
    EXPECT_EQ(f.Layer(0)->Bitmap()->BlendMode(), bmRaw);
    // Task 8 keeps the low 8 bits of the amount.
    f.Frame->ReplayLayerTask({8, 0, 0x1A0, 0});
    // 0x1A0 loses its upper bits and becomes 0xA0, which is 160.
    EXPECT_EQ(f.Layer(0)->Bitmap()->MasterAlpha(), 0xA0u);
}

TEST(LayerPaletteFrame, BlendBoxComparesModesNotIndexes)
{
    TPaletteFixture f;
    ASSERT_TRUE(AddBitmapLayer(&f.Context, "A", 64, 48, pfRGBA, 0, -1, 255, 0, bmOverlay, false));
    f.Attach();
    EXPECT_EQ(f.Frame->BlendmodeBox()->currentIndex(), 0) << "a mode without an entry shows the first";
    // Choosing "Normal" for an overlay layer changes it.
    f.Frame->BlendmodeBoxChange();
    EXPECT_EQ(f.Layer(0)->Bitmap()->BlendMode(), bmBlend);
    ASSERT_EQ(f.Tasks.size(), 1u);
    // The event stores the list index 0 that was chosen.
    EXPECT_EQ(f.Tasks[0], (TCVLayerTaskEventData{6, 0, 0, 0}));
}

TEST(LayerPaletteOptions, PreviewSizeAnswers)
{
    TLayerPaletteOptionsForm form;
    // An unknown size such as 7 is answered as 2, the largest choice.
    for (const auto& [given, answer] : std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 1}, {2, 2}, {7, 2}}) {
        form.SetPreviewSize(given);
        EXPECT_EQ(form.GetPreviewSize(), answer) << given;
    }
    // A click on a picture selects its radio button. The form still stands at 2 from the loop, so
    // the answer 0 can only come from the click.
    QTest::mouseClick(form.PrevImg(0), Qt::LeftButton);
    EXPECT_TRUE(form.RadioBtn(0)->isChecked());
    EXPECT_EQ(form.GetPreviewSize(), 0);
}

TEST(LayerPaletteFrame, DropIndexAndHitBoxes)
{
    TPaletteFixture f;
    for (const char* name : {"A", "B", "C", "D"})
        ASSERT_TRUE(AddBitmapLayer(&f.Context, name, 64, 48, pfRGBA, 0, -1, 255, 0, bmBlend, false));
    f.Attach();
    // A target below the source: the layer lands just above the target row.
    f.Frame->EndDragging(f.Layer(3), f.Layer(1));
    ASSERT_FALSE(f.Tasks.empty());
    // D is dragged from 3 onto B at 1 and gets index 2, one above its target. The event holds the
    // source index and this final index.
    EXPECT_EQ(f.Tasks.back(), (TCVLayerTaskEventData{7, 3, 2, 1}));
    EXPECT_EQ(Names(&f.Context), (QStringList{"A", "B", "D", "C"}));
    // A target above the source keeps its index; the zone below the rows is 0.
    f.Frame->EndDragging(f.Layer(0), f.Layer(2));
    // Now the layer at 0 is dropped on D at 2. Taking it out moves D down to 1, so index 2 again
    // puts it just above the target.
    EXPECT_EQ(f.Tasks.back(), (TCVLayerTaskEventData{7, 0, 2, 1}));
    f.Frame->EndDragging(f.Layer(3), nullptr);
    EXPECT_EQ(f.Tasks.back(), (TCVLayerTaskEventData{7, 3, 0, 1}));
    const size_t moves = f.Tasks.size();
    f.Frame->EndDragging(f.Layer(2), f.Layer(2));
    EXPECT_EQ(f.Tasks.size(), moves) << "onto itself: nothing";

    // Hit boxes from the row's position (4, 0) with 34-pixel thumbnails.
    const int32_t h = f.Frame->LayerSelector()->GetThumbnailWidth();
    // The limits below count on this height: h - 4 is 30, the last row inside the box, and 31 lies
    // outside.
    ASSERT_EQ(h, 34);
    // The visibility box runs from x 2 to 20 and y 2 to h - 4, edges included:
    // each edge from just inside and just outside.
    TCVLayer* layer = f.Layer(1);
    struct Case
    {
        int x, y;
        bool toggles;
    };
    // The horizontal limits are offsets from the row's left edge at 4: 4 - 2 = 2 and 4 + 16 = 20
    // are inside, 1 and 21 are not.
    const Case cases[] = {
        {4 - 2, 10, true},      {4 - 3, 10, false},      // left
        {4 + 16, 10, true},     {4 + 17, 10, false},     // right
        {10, 2, true},          {10, 1, false},          // top
        {10, h - 4, true},      {10, h - 3, false},      // bottom
        {4 - 2, 2, true},       {4 + 16, h - 4, true},   // corners
    };
    for (const Case& c : cases) {
        // Visibility carries over from one case to the next, so the comparison is with the state
        // just before the click and not with a fixed value.
        const bool before = layer->Visible();
        f.Frame->RowMouseUp(layer, QPoint(4, 0), QPoint(c.x, c.y));
        EXPECT_EQ(layer->Visible() != before, c.toggles) << c.x << "," << c.y;
    }
}
