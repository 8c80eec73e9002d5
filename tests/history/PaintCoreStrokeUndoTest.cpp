// Strokes of the paint core recorded by a document's real undo history.

#include <gtest/gtest.h>

#include "FakeDocumentWindow.h"
#include "LayerDocumentState.h"
#include "foundation/CVSecretStore.h"
#include "foundation/PreferencesManager.h"
#include "operations/PaintFormHelper.h"
#include "paintcore/PaintCoreStrokeFixture.h"

namespace {

using namespace history_test;

// The paint core's view of the history tests' document window.
class StrokeWindow : public TCVPaintCoreWindow {
public:
    // Keeps a reference, so the history window must outlive this view. Document size, layers and
    // selection come from that window, while paper colour and scale are fixed and the display
    // calls do nothing.
    explicit StrokeWindow(TFakeDocumentWindow& window) : W(window) {}
    // Looked up anew on each call, since the active index and the layer list may change between
    // calls.
    TCVLayer* ActiveLayer() override { return GetLayer(&W, GetActiveLayerIndex(&W)); }
    int32_t ActiveLayerIndex() override { return GetActiveLayerIndex(&W); }
    TFGESelection* Selection() override { return W.View->Selection(); }
    void GetDocumentSize(int32_t& width, int32_t& height) override
    {
        width = W.Doc().Width();
        height = W.Doc().Height();
    }
    TRGBTriple PaperColor() override { return {255, 255, 255}; }
    double ViewerScale() override { return 1.0; }
    void SetViewerNoBackground(bool) override {}
    void SetSelectionOutlineVisible(bool) override {}
    // Grows the layer to the canvas when the window was asked to.
    void ExtendLayerToCanvas(int32_t index) override
    {
        if (!Expand)
            return;
        // The call below needs its leading colons: inside this method the bare name would find the
        // member itself, which takes one argument and not two.
        TCVDocumentContext context = UndoLayerContext(&W);
        ::ExtendLayerToCanvas(&context, index);
    }
    // Here the strokes reach the history: the paint core records into the same manager on which
    // the tests call Undo and Redo.
    TCVPaintCoreUndoLink* UndoLink() override { return &W.Manager; }
    void UpdatePalettes(int32_t, int32_t) override {}

    TFakeDocumentWindow& W;
    bool Expand = false;
};

class PaintCoreStrokeUndoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The colour sources and presets are registered before the core is built, and TearDown
        // takes them back only after the core is gone, so the core never lives without them.
        SetPaintCoreColorSources(&colors);
        SetPaintCorePresets(&presets);
        // The sizes belong together: 7 x 7 gives the 49 captured bytes, and the sheet has four
        // bytes for each of its 49 pixels, 196 in all.
        presets.Captured.assign(49, 180);
        presets.CapturedWidth = presets.CapturedHeight = 7;
        presets.Sheet = {nullptr, 7, 7, 7, 7, 1};
        presets.SheetPixels.assign(7 * 7 * 4, 200);
        core = std::make_unique<TCVPaintCore>();
        BuildLayerDocument(window);
    }
    void TearDown() override
    {
        core.reset();
        SetPaintCorePresets(nullptr);
        SetPaintCoreColorSources(nullptr);
    }

    // Plays a whole stroke from BeginStroke to PointUp, because the view handed to the core lives
    // only as long as this call. The path needs at least one point; with exactly one, press and
    // release fall on the same spot.
    void Stroke(TCVBrushSettings& settings, std::initializer_list<std::pair<int, int>> path, bool expand = false)
    {
        StrokeWindow view(window);
        view.Expand = expand;
        core->BeginStroke(&view, QStringLiteral("Pinselstrich"), 3, settings);
        auto point = [](uint8_t kind, uint8_t flag, std::pair<int, int> at) {
            TCVPaintCorePoint p;
            p.Kind = kind;
            p.Flag = flag;
            // Coordinates carry 16 fractional bits, so pixel 40 is passed as 2621440.
            p.X = at.first << 16;
            p.Y = at.second << 16;
            p.Pressure = 0xC000;
            p.Time = 5;
            return p;
        };
        TCVPaintCorePoint down = point(pkDown, pfOrdinary, *path.begin());
        core->PointDown(down);
        // The first move repeats the place of the press and goes through PointDwell before
        // PointMove. The loop then starts at the second point, so a path of four points gives four
        // moves in all.
        TCVPaintCorePoint first = point(pkMove, pfFirstMove, *path.begin());
        uint8_t done = 0;
        core->PointDwell(first, done);
        core->PointMove(first);
        for (auto it = path.begin() + 1; it != path.end(); ++it) {
            TCVPaintCorePoint move = point(pkMove, pfOrdinary, *it);
            core->PointMove(move);
        }
        TCVPaintCorePoint up = point(pkUp, pfOrdinary, *(path.end() - 1));
        core->PointUp(up);
    }

    FakeStrokeColors colors;
    FakeStrokePresets presets;
    std::unique_ptr<TCVPaintCore> core;
    TFakeDocumentWindow window;
};

// Twelve strokes, six categories on each of two layers, run on one window. Every round ends with a
// redo, so the paint piles up and each round takes its own state from before the stroke.
TEST_F(PaintCoreStrokeUndoTest, UndoRestoresTheLayerOfEveryCategoryExactly)
{
    // Layer 1 covers the canvas (tile backup); layer 3 lies in a group.
    for (int32_t active : {1, 3}) {
        for (int32_t category = 0; category < 6; ++category) {
            SCOPED_TRACE(testing::Message() << "layer " << active << " category " << category);
            TCVDocumentContext context = UndoLayerContext(&window);
            // Set before the first state is taken, as the active index is part of the comparison.
            SetActiveLayerIndex(&context, active);
            TCVBrushSettings settings;
            InitBrushSettings(settings);
            settings.BrushType = category;
            settings.Submethod = category == 0 ? 3 : 1;  // grainy soft for one of them
            settings.Size = 13;
            settings.AirbrushFlow = 255;
            settings.ContinuousDraw = 0;
            // One core serves all rounds, so its tip is invalidated after the settings have
            // changed.
            core->InvalidateTip();
            const TLayerDocumentState before = LayerStateOf(window);
            const int32_t steps = window.Manager.StepCount();
            // Across a tile border (64) and off the canvas's left edge.
            Stroke(settings, {{2, 20}, {40, 50}, {90, 70}, {130, 60}});
            const TLayerDocumentState after = LayerStateOf(window);
            // Without this check a stroke that painted nothing would pass the undo and redo
            // comparisons below.
            ASSERT_NE(before, after);
            ASSERT_EQ(steps + 1, window.Manager.StepCount());
            EXPECT_EQ(QStringLiteral("Pinselstrich"), window.Manager.GetStep(window.Manager.CurrentIndex())->Caption);
            TCVChangedArea area;
            // A failed undo ends the test here, as later rounds would start from a wrong document.
            ASSERT_TRUE(window.Manager.Undo(area));
            EXPECT_EQ(before, LayerStateOf(window));
            ASSERT_TRUE(window.Manager.Redo(area));
            EXPECT_EQ(after, LayerStateOf(window));
        }
    }
}

TEST_F(PaintCoreStrokeUndoTest, UndoingAStrokeThatGrewALayerGivesItsReliefBackItsSizeAndPlace)
{
    // A layer smaller than the canvas, with relief; the option grows it to
    // the canvas when a stroke begins, relief included, and this brush
    // paints no relief.
    TCVPreferencesManager preferences;
    PreferencesManager = &preferences;
    // Growth needs two switches in this test: this preference and the expand argument of Stroke,
    // without which StrokeWindow returns from ExtendLayerToCanvas at once.
    preferences.GetPreferences()->AutoExpandLayer = true;
    TCVDocumentContext context = UndoLayerContext(&window);
    ASSERT_TRUE(AddBitmapLayer(&context, "Klein", 60, 40, pfRGBA, 0x80FF0000u, -1, 255, 0, bmBlend, false));
    TCVLayer* layer = GetActiveLayer(&context);
    // The rectangle measures 60 x 40 like the bitmap. The stroke below starts inside it at (40,
    // 30) and ends outside at (150, 80).
    layer->SetLocation({30, 20, 90, 60});
    layer->AllocateImpasto();
    // Only 30 x 20 of the 60 x 40 relief is filled. An even relief would look the same after a
    // shift; this one shows whether it came back to its place.
    FillMapRect(layer->ReliefBitmap(), 0, 0, 30, 20, 0x40302010u);
    TCVBrushSettings settings;
    InitBrushSettings(settings);
    settings.Size = 9;
    settings.ImpastoDrawTo = 0;
    core->InvalidateTip();
    const TLayerDocumentState before = LayerStateOf(window);
    Stroke(settings, {{40, 30}, {150, 80}}, true);
    const TLayerDocumentState after = LayerStateOf(window);
    // The new layer is the topmost, so it is last in the list. Checked before the undo, because
    // without growth the comparison below would prove nothing about size.
    ASSERT_GT(after.Layers.back().Width, 60) << "the layer grew";
    TCVChangedArea area;
    // A single undo has to take back both the paint and the growth.
    ASSERT_TRUE(window.Manager.Undo(area));
    EXPECT_EQ(before, LayerStateOf(window));
    ASSERT_TRUE(window.Manager.Redo(area));
    EXPECT_EQ(after, LayerStateOf(window));
    PreferencesManager = nullptr;
}

}  // namespace
