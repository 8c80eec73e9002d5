/*
 * Drags the gradient tool across a small layer and checks the resulting pixels, the undo steps,
 * the recorded events and the saved options. A drag becomes a black to white ramp between its two
 * end points, with the plain end colours beyond them, so positions along the line predict the
 * pixel values. Most tests build their own setup with a fresh window and layer; the replay test
 * keeps two side by side and compares their bytes.
 */
#include "tools/GradientTool.h"

#include "PixelToolTestSupport.h"

#include "foundation/GenericXMLParserUTF8.h"
#include "history/EventGradientToolExEvent.h"
#include "history/EventPresetInfoEvent.h"
#include "history/ToolEventServices.h"

#include <gtest/gtest.h>

namespace {

// A 100 x 80 layer filled with one opaque colour, plus the gradient the tool will draw.
struct GradientSetup : PixelToolSetup
{
    TCVGradientTool Tool;
    TCVLayer* Layer = nullptr;
    TCVGradientItem* Item = nullptr;

    explicit GradientSetup(uint8_t colorType = pfRGBA)
    {
        Layer = Window.AddLayer(0, 0, 100, 80, colorType, 0xFF0000FFu);
        Item = UseGradient();
        // Called last, so that Steps counts what the tool adds and not the preparation of the
        // layer.
        MarkSteps();
    }
    // One channel is enough to measure the ramp, because black, white and the greys between them
    // have equal colour channels.
    uint8_t Blue(int32_t x, int32_t y) { return PixelAt(Layer->Bitmap(), x, y)[0]; }
};

} // namespace

TEST(GradientTool, AngleComesFromTheAbsoluteDeltas)
{
    struct Case {
        int32_t x0, y0, x1, y1, angle;
    };
    // A vertical drag points straight down the layer: 90 degrees.
    for (const Case& c : {Case {0, 0, 30, 0, 0}, Case {0, 0, 0, -30, 90}, Case {0, 0, 0, 30, 90}, Case {5, 5, 5, 5, 0},
                          Case {0, 0, 10, 10, 45},
                          Case {0, 0, -10, 10, 45}, Case {10, 10, 0, 0, 45}, Case {0, 0, 10, 5, 27},
                          Case {0, 0, -5, -10, 63}, Case {0, 0, 100, 1, 1}})
        EXPECT_EQ(GradientDragAngle(c.x0, c.y0, c.x1, c.y1), c.angle) << c.x0 << "," << c.y0 << " " << c.x1 << ","
                                                                       << c.y1;
}

TEST(GradientTool, DragFillsTheLayerAlongTheLineAsOneUndoStep)
{
    GradientSetup s;
    const std::vector<uint8_t> before = LayerBytes(s.Layer);
    Drag(s.Tool, &s.Window, 20, 10, 60, 10);
    EXPECT_FALSE(s.Host.Busy);
    EXPECT_FALSE(s.Host.Dragging);
    // Black before the start, white after the end, a ramp between; the
    // opaque gradient covers the red at full opacity 255 (strength 255).
    EXPECT_EQ(PixelAt(s.Layer->Bitmap(), 5, 40), (std::array<uint8_t, 4> {0, 0, 0, 255}));
    EXPECT_EQ(PixelAt(s.Layer->Bitmap(), 90, 0), (std::array<uint8_t, 4> {255, 255, 255, 255}));
    // x = 40 lies half way between 20 and 60, hence about 128. The next check compares a quarter
    // (30) with three quarters (50) of the way.
    EXPECT_NEAR(s.Blue(40, 70), 128, 8);
    EXPECT_LT(s.Blue(30, 5), s.Blue(50, 5));
    ASSERT_EQ(s.Steps(), 1);
    EXPECT_EQ(s.LastStep()->Caption, QStringLiteral("Verlaufswerkzeug"));
    EXPECT_EQ(s.LastStep()->Icon, hiGradient);
    EXPECT_EQ(s.Window.Flags & 2, 2);
    // The whole list is compared, so an extra refresh or another order fails too.
    EXPECT_EQ(s.Window.Calls, (std::vector<std::string> {"view1", "palettes19,5"}));
    ASSERT_TRUE(s.Window.UndoOnce());
    EXPECT_EQ(LayerBytes(s.Layer), before);
}

TEST(GradientTool, AVerticalDragRunsTheWholeLengthOfTheDrag)
{
    // The same ramp as a horizontal drag, turned: black above the start,
    // white below the end, half way in the middle, the same along each row.
    for (const bool down : {true, false}) {
        SCOPED_TRACE(down);
        GradientSetup s;
        if (down)
            Drag(s.Tool, &s.Window, 20, 10, 20, 60);
        else
            Drag(s.Tool, &s.Window, 20, 60, 20, 10);
        // The rows 5 and 75 lie outside the drag between 10 and 60. For the upward drag they
        // change places, since it starts at the bottom.
        const int32_t before = down ? 5 : 75, after = down ? 75 : 5;
        EXPECT_EQ(PixelAt(s.Layer->Bitmap(), 40, before), (std::array<uint8_t, 4> {0, 0, 0, 255}));
        EXPECT_EQ(PixelAt(s.Layer->Bitmap(), 90, after), (std::array<uint8_t, 4> {255, 255, 255, 255}));
        EXPECT_NEAR(s.Blue(70, 35), 128, 8);
        // Compares one fifth with four fifths of the way: rows 20 and 50 going down, 50 and 20
        // going up.
        EXPECT_LT(s.Blue(5, down ? 20 : 50), s.Blue(5, down ? 50 : 20));
        for (int32_t y : {12, 35, 58})
            EXPECT_EQ(s.Blue(0, y), s.Blue(99, y)) << y;
    }
}

// The length of the line decides, not the larger delta: (3, 3) is ignored while (3, 4) applies. An
// ignored drag must leave no undo step and no changed byte, and must still end the busy state.
TEST(GradientTool, DragsOfFourPixelsOrLessChangeNothing)
{
    struct Case {
        int32_t x1, y1;
        bool applies;
    };
    // Distances 4, 4.24 (rounds to 4), 5 and 5 again.
    for (const Case& c : {Case {14, 10, false}, Case {13, 13, false}, Case {15, 10, true}, Case {13, 14, true}}) {
        GradientSetup s;
        const std::vector<uint8_t> before = LayerBytes(s.Layer);
        Drag(s.Tool, &s.Window, 10, 10, c.x1, c.y1);
        EXPECT_EQ(s.Steps(), c.applies ? 1 : 0) << c.x1 << "," << c.y1;
        EXPECT_EQ(LayerBytes(s.Layer) != before, c.applies) << c.x1 << "," << c.y1;
        EXPECT_FALSE(s.Host.Busy);
    }
}

TEST(GradientTool, OnlyTheLeftButtonDragsAndNeitherWithoutAGradient)
{
    GradientSetup s;
    s.Tool.MouseDown(&s.Window, ImageInput(10, 10, 1));
    EXPECT_FALSE(s.Host.Busy);
    s.Tool.MouseDown(&s.Window, ImageInput(10, 10));
    EXPECT_TRUE(s.Host.Busy && s.Host.Dragging);
    s.Tool.MouseUp(&s.Window, ImageInput(50, 10, 1)); // another button does not end the drag
    EXPECT_TRUE(s.Host.Dragging);
    s.Tool.MouseUp(&s.Window, ImageInput(50, 10));
    EXPECT_FALSE(s.Host.Busy);
    EXPECT_EQ(s.Steps(), 1);

    // Without a library there is no gradient to draw. The count stays at the one step from the
    // drag above, and the host is not left busy.
    GradientLibrary = nullptr;
    Drag(s.Tool, &s.Window, 10, 10, 50, 50);
    EXPECT_EQ(s.Steps(), 1);
    EXPECT_FALSE(s.Host.Busy);
}

TEST(GradientTool, ReverseMirrorsTheRampAndOpacityWeighsIt)
{
    GradientSetup s;
    s.Tool.LiveOptions.Reverse = 1;
    Drag(s.Tool, &s.Window, 20, 10, 60, 10);
    EXPECT_EQ(PixelAt(s.Layer->Bitmap(), 5, 40), (std::array<uint8_t, 4> {255, 255, 255, 255}));
    EXPECT_EQ(PixelAt(s.Layer->Bitmap(), 90, 0), (std::array<uint8_t, 4> {0, 0, 0, 255}));

    // A second setup, because the first layer is already painted and its tool is still reversed.
    GradientSetup half;
    half.Tool.LiveOptions.Opacity = 128;
    Drag(half.Tool, &half.Window, 20, 10, 60, 10);
    // x = 5 lies before the start, where the gradient is plain black, so the expected pixel is
    // black laid over the layer colour at strength 128, about half.
    EXPECT_EQ(PixelAt(half.Layer->Bitmap(), 5, 40),
              Blended(pfRGBA, pfRGBA, {0, 0, 0, 255}, {255, 0, 0, 255}, 128));
}

TEST(GradientTool, ATransparencyLockedLayerKeepsEveryAlpha)
{
    GradientSetup s;
    // Makes three zones: the left half empty, the upper right at alpha 100, and the lower right
    // still opaque. One pixel of each is checked after the drag.
    FillRect(s.Layer->Bitmap(), {0, 0, 50, 80}, {255, 0, 0, 0});
    FillRect(s.Layer->Bitmap(), {50, 0, 100, 40}, {255, 0, 0, 100});
    s.Layer->SetLocks(kLayerLockTransparency);
    Drag(s.Tool, &s.Window, 0, 0, 99, 0);
    for (const auto& [x, y, alpha] : {std::tuple {10, 10, 0}, std::tuple {60, 10, 100}, std::tuple {60, 60, 255}})
        EXPECT_EQ(PixelAt(s.Layer->Bitmap(), x, y)[3], alpha) << x << "," << y;
    // The colour changed where the pixel is not empty.
    EXPECT_NE(PixelAt(s.Layer->Bitmap(), 60, 60)[1], 0);
    EXPECT_NE(PixelAt(s.Layer->Bitmap(), 60, 10)[1], 0);
}

TEST(GradientTool, ARecordedDragReplaysByteIdentically)
{
    GradientSetup recorded;
    // The opacity 160 is a0 in the hex dump below, followed by 01 for reverse.
    recorded.Tool.LiveOptions = {160, 1};
    Drag(recorded.Tool, &recorded.Window, 10, 70, 80, 20);
    ASSERT_EQ(recorded.Holder.Count(), 2);
    EXPECT_EQ(recorded.Holder.GetRecord(0).Kind, ekPresetInfo);
    const TCVEventRecordView options = recorded.Holder.GetRecord(1);
    ASSERT_EQ(options.Kind, ekGradientToolEx);
    // Opacity, reverse, foreground and background blue, green, red.
    EXPECT_EQ(options.Data.toHex(), QByteArray("a001000000ffffff"));

    // Played back into another window with other live options: the recorded
    // ones and the playback's gradient draw the same pixels, and nothing is
    // recorded again.
    GradientSetup replay;
    // Differs from the recorded options in both values, so a replay that used the live ones would
    // draw other pixels.
    replay.Tool.LiveOptions = {255, 0};
    TCVGradientToolExEvent event;
    event.ReadData(reinterpret_cast<const uint8_t*>(options.Data.constData()), uint32_t(options.Data.size()));
    // Executing the event does not draw. It hands the options to this handler, which stores them
    // for the drag that follows, so it has to run first. The handler refers to a local and is
    // removed right after.
    ToolEventServices.ReplayGradientToolExOptions = [&](const TCVGradientToolExEvent& e) {
        replay.Tool.PlaybackOptions = {e.Opacity, e.Reverse};
    };
    event.Execute();
    ToolEventServices.ReplayGradientToolExOptions = nullptr;
    replay.Events.PlaybackData().CurrentGradient = [&]() -> TCVGradientRecord* { return recorded.Item; };
    replay.Events.PlaybackData().TakeCurrent();
    // With the library gone, the gradient can only come from the playback data taken above.
    GradientLibrary = nullptr;
    replay.Host.Playback = true;
    Drag(replay.Tool, &replay.Window, 10, 70, 80, 20);
    EXPECT_EQ(replay.Holder.Count(), 0);
    EXPECT_EQ(LayerBytes(replay.Layer), LayerBytes(recorded.Layer));
    EXPECT_EQ(replay.Tool.LiveOptions.Opacity, 255);
}

TEST(GradientTool, SettingsKeepOpacityAndReverse)
{
    TCVGradientTool tool;
    tool.LiveOptions = {77, 1};
    TGenericXMLParserUTF8 file(QStringLiteral("gradient-session.xml"), false);
    tool.SaveSettings(file);
    EXPECT_EQ(file.ReadString("GradientTool", "Opacity", ""), "77");
    TCVGradientTool loaded;
    loaded.LoadSettings(file);
    EXPECT_EQ(loaded.LiveOptions.Opacity, 77);
    EXPECT_EQ(loaded.LiveOptions.Reverse, 1);
    // An integer keeps its low 8 bits; missing items keep the current values.
    file.WriteInteger("GradientTool", "Opacity", 300);
    loaded.LoadSettings(file);
    EXPECT_EQ(loaded.LiveOptions.Opacity, 44);
    TGenericXMLParserUTF8 empty(QStringLiteral("empty-session.xml"), false);
    loaded.LoadSettings(empty);
    EXPECT_EQ(loaded.LiveOptions.Opacity, 44);
    // A reset goes to full opacity and no reverse, whatever was loaded before.
    loaded.ResetSettings();
    EXPECT_EQ(loaded.LiveOptions.Opacity, 255);
    EXPECT_EQ(loaded.LiveOptions.Reverse, 0);
}
