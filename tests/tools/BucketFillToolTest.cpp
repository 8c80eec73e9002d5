/*
 * Drives the bucket fill tool through whole clicks on an in-memory 100 x 80 layer and checks the
 * resulting pixels, history steps and recorded events. A setup object owns the tool and a white
 * layer with two black squares. Each click starts a stroke, presses, drags and releases, and the
 * expected bytes mostly come from Blended, called with the strength the fill should have used.
 * Later tests feed a recorded fill into a second setup and save the options to XML and load them
 * again. The hooks and the gradient library are globals, so a test that replaces them affects what
 * runs after it.
 */
#include "tools/BucketFillTool.h"

#include "PixelToolTestSupport.h"

#include "foundation/GenericXMLParserUTF8.h"
#include "history/EventBucketFillToolEvent.h"
#include "history/ToolEventServices.h"

#include <gtest/gtest.h>

namespace {

using Pixel = std::array<uint8_t, 4>;
// Bytes run blue, green, red, alpha, so {254, 255, 255, 255} is a white whose blue is one lower.
const Pixel White {255, 255, 255, 255};
const Pixel Black {0, 0, 0, 255};

// A white layer over the whole 100 x 80 image with two black squares.
struct BucketSetup : PixelToolSetup
{
    TCVBucketFillTool Tool;
    TCVLayer* Layer = nullptr;

    // The layer format is a parameter so that a test can fill a layer without alpha. MarkSteps
    // comes last, so that Steps() counts from the prepared picture and gives 0 after a refused
    // click.
    explicit BucketSetup(uint8_t colorType = pfRGBA)
    {
        Layer = Window.AddLayer(0, 0, 100, 80, colorType, 0xFFFFFFFFu);
        FillRect(Bitmap(), {10, 10, 20, 20}, Black);
        FillRect(Bitmap(), {60, 10, 70, 20}, Black);
        Colors.SetForegroundColor(TEngineColor(0x0000FFu)); // blue
        MarkSteps();
    }
    TFGEBitmap* Bitmap() { return Layer->Bitmap(); }
    Pixel At(int32_t x, int32_t y) { return PixelAt(Bitmap(), x, y); }
    // The pointer moves 30 pixels before the release, which proves that the press point alone
    // decides. A click at (99, 40) fills although it ends at (129, 70), and one at (-1, 5) does
    // not although it ends inside at (29, 35).
    void Click(int32_t x, int32_t y)
    {
        Tool.RecordStrokeStart();
        Tool.MouseDown(&Window, ImageInput(x, y));
        Tool.MouseMove(&Window, ImageInput(x + 30, y + 30));
        Tool.MouseUp(&Window, ImageInput(x + 30, y + 30));
    }
};

const Pixel Blue {255, 0, 0, 255};

} // namespace

TEST(BucketFillTool, OpacityIsAppliedOnce)
{
    // The fully covered pixel gets the opaque colour at (opacity x 255) >> 8:
    // 255 gives 254, 128 gives 127 (about half, not a quarter).
    for (uint8_t opacity : {uint8_t(255), uint8_t(128)}) {
        BucketSetup s;
        s.Tool.LiveOptions.Opacity = opacity;
        s.Click(15, 15);
        const uint8_t strength = uint8_t((opacity * 255) >> 8);
        EXPECT_EQ(s.At(12, 12), Blended(pfRGBA, pfRGBA, Blue, Black, strength)) << int(opacity);
        EXPECT_EQ(s.At(40, 40), White);
    }
    // On a layer without alpha the backdrop's fourth byte is passed as 0. White and blue share a
    // blue byte of 255, so that byte stays, while green drops from 255 by 127 to about 128.
    BucketSetup rgb(pfRGB);
    rgb.Tool.LiveOptions.Opacity = 128;
    rgb.Click(40, 40);
    EXPECT_EQ(rgb.At(40, 40), Blended(pfRGBA, pfRGB, Blue, {255, 255, 255, 0}, 127));
    EXPECT_EQ(rgb.At(40, 40)[0], 255);
    EXPECT_NEAR(rgb.At(40, 40)[1], 128, 1);
}

TEST(BucketFillTool, ContiguousOrEverySimilarPixel)
{
    for (uint8_t continous : {uint8_t(1), uint8_t(0)}) {
        BucketSetup s;
        s.Tool.LiveOptions.Continous = continous;
        s.Click(15, 15);
        EXPECT_EQ(s.At(15, 15), Blended(pfRGBA, pfRGBA, Blue, Black, 254));
        // The second square has the seed's colour but no connection to the first, so it is reached
        // just when Continous is 0.
        EXPECT_EQ(s.At(65, 15), continous ? Black : s.At(15, 15)) << int(continous);
        EXPECT_EQ(s.At(40, 40), White);
    }
}

TEST(BucketFillTool, ToleranceZeroFillsOnlyEqualPixelsWithAHardEdge)
{
    BucketSetup s;
    // This patch differs from the white seed by 1 in the blue byte, the smallest difference there
    // can be.
    FillRect(s.Bitmap(), {30, 30, 40, 40}, {254, 255, 255, 255});
    s.Click(5, 5);
    const Pixel filled = Blended(pfRGBA, pfRGBA, Blue, White, 254);
    // Column 29 touches the patch that starts at column 30. Its full strength of 254 shows that
    // the edge is not softened.
    EXPECT_EQ(s.At(29, 35), filled);
    EXPECT_EQ(s.At(30, 35), (Pixel {254, 255, 255, 255}));
    EXPECT_EQ(s.At(15, 15), Black);

    BucketSetup tolerant;
    FillRect(tolerant.Bitmap(), {30, 30, 40, 40}, {254, 255, 255, 255});
    tolerant.Tool.LiveOptions.Tolerance = 1;
    tolerant.Click(5, 5);
    // The difference of 1 now lies within the tolerance. The patch is blended over its own colour,
    // not over the seed's.
    EXPECT_EQ(tolerant.At(30, 35), Blended(pfRGBA, pfRGBA, Blue, {254, 255, 255, 255}, 254));
}

TEST(BucketFillTool, OnlyClicksInsideTheImageFill)
{
    struct Case {
        int32_t x, y;
        bool fills;
    };
    // Columns run 0 to 99 and rows 0 to 79, so 99 and 79 are the last that fill and 100 and 80 the
    // first that do not.
    for (const Case& c : {Case {99, 40, true}, Case {40, 79, true}, Case {0, 0, true}, Case {100, 40, false},
                          Case {40, 80, false}, Case {-1, 5, false}}) {
        BucketSetup s;
        const std::vector<uint8_t> before = LayerBytes(s.Layer);
        s.Click(c.x, c.y);
        EXPECT_EQ(s.Steps(), c.fills ? 1 : 0) << c.x << "," << c.y;
        EXPECT_EQ(LayerBytes(s.Layer) != before, c.fills) << c.x << "," << c.y;
        // Both flags must be down after a refused press too, otherwise the host would stay busy.
        EXPECT_FALSE(s.Host.Busy || s.Host.Dragging);
        if (c.fills) {
            EXPECT_EQ(s.LastStep()->Caption, QStringLiteral("Füllwerkzeug"));
            EXPECT_EQ(s.LastStep()->Icon, hiBucketFill);
            EXPECT_EQ(s.Window.Calls, (std::vector<std::string> {"view1", "palettes19,5"}));
            ASSERT_TRUE(s.Window.UndoOnce());
            EXPECT_EQ(LayerBytes(s.Layer), before);
        }
    }
}

TEST(BucketFillTool, ATransparentSeedFillsTheTransparentArea)
{
    // The plain setup is used because BucketSetup starts with an opaque white layer.
    PixelToolSetup s;
    TCVLayer* layer = s.Window.AddLayer(0, 0, 100, 80, pfRGBA, 0);
    FillRect(layer->Bitmap(), {10, 10, 20, 20}, Black);
    s.Colors.SetForegroundColor(TEngineColor(0x0000FFu));
    TCVBucketFillTool tool;
    tool.RecordStrokeStart();
    tool.MouseDown(&s.Window, ImageInput(50, 50));
    tool.MouseUp(&s.Window, ImageInput(50, 50));
    EXPECT_EQ(PixelAt(layer->Bitmap(), 50, 50), Blended(pfRGBA, pfRGBA, Blue, {0, 0, 0, 0}, 254));
    // The fill has to spread from (50, 50) around the black square to the far corner.
    EXPECT_GT(PixelAt(layer->Bitmap(), 99, 79)[3], 0);
    EXPECT_EQ(PixelAt(layer->Bitmap(), 15, 15), Black);
}

TEST(BucketFillTool, ATransparencyLockedLayerKeepsItsAlpha)
{
    BucketSetup s;
    // This patch has the seed's colour bytes with alpha 90. It is recoloured like the rest, so its
    // lower alpha does not keep it out of the fill.
    FillRect(s.Bitmap(), {30, 30, 40, 40}, {255, 255, 255, 90});
    FillRect(s.Bitmap(), {50, 50, 60, 60}, {0, 0, 0, 0});
    s.Layer->SetLocks(kLayerLockTransparency);
    s.Tool.LiveOptions.Continous = 0;
    s.Click(5, 5);
    EXPECT_EQ(s.At(35, 35)[3], 90);
    // Green falls from 255 to about 1 at strength 254, while the alpha of 90 stays as it was.
    EXPECT_LT(s.At(35, 35)[1], 5);
    EXPECT_EQ(s.At(35, 35)[0], 255);
    EXPECT_LT(s.At(5, 5)[1], 5);
    EXPECT_EQ(s.At(5, 5)[3], 255);
    EXPECT_EQ(s.At(55, 55), (Pixel {0, 0, 0, 0}));
}

TEST(BucketFillTool, GradientFillFollowsTheFillRectangle)
{
    BucketSetup s;
    s.UseGradient();
    s.Tool.LiveOptions.Fill = bfGradient;
    s.Click(40, 40);
    // Linear from the image's left (the foreground) to its right (the
    // background) at strength 254.
    EXPECT_EQ(s.At(0, 50), Blended(pfRGBA, pfRGBA, Blue, White, 254));
    EXPECT_GT(s.At(90, 50)[0], 200);
    EXPECT_EQ(s.At(15, 15), Black);
    // A plain colour fill leaves one record. A gradient fill leaves two, with the preset in front.
    ASSERT_EQ(s.Holder.Count(), 2);
    EXPECT_EQ(s.Holder.GetRecord(0).Kind, ekPresetInfo);

    // Without a gradient a gradient fill does nothing.
    GradientLibrary = nullptr;
    BucketSetup none;
    none.Tool.LiveOptions.Fill = bfGradient;
    const std::vector<uint8_t> before = LayerBytes(none.Layer);
    none.Click(40, 40);
    EXPECT_EQ(none.Steps(), 0);
    EXPECT_EQ(LayerBytes(none.Layer), before);
}

TEST(BucketFillTool, ARecordedFillReplaysWithItsColourByteIdentically)
{
    BucketSetup recorded;
    // The values are fill kind, opacity, tolerance and Continous. Opacity 200 is the c8 in the
    // record below.
    recorded.Tool.LiveOptions = {bfForegroundColor, 200, 3, 0};
    recorded.Click(40, 40);
    ASSERT_EQ(recorded.Holder.Count(), 1);
    const TCVEventRecordView options = recorded.Holder.GetRecord(0);
    ASSERT_EQ(options.Kind, ekBucketFillTool);
    // Kind, opacity, tolerance, Continous, blue, green, red.
    EXPECT_EQ(options.Data.toHex(), QByteArray("01c80300ff0000"));

    BucketSetup replay;
    // Foreground and live options differ from the recorded ones on purpose. If playback read any
    // of them, the final byte comparison would fail.
    replay.Colors.SetForegroundColor(TEngineColor(0x00FF00u));
    replay.Tool.LiveOptions = {bfBackgroundColor, 255, 0, 1};
    TCVBucketFillToolEvent event;
    event.ReadData(reinterpret_cast<const uint8_t*>(options.Data.constData()), uint32_t(options.Data.size()));
    // Execute hands the event to this hook, which must fill the playback options and colour before
    // the click uses them.
    ToolEventServices.ReplayBucketFillToolOptions = [&](const TCVBucketFillToolEvent& e) {
        replay.Tool.PlaybackOptions = {e.Fill, e.Opacity, e.Tolerance, e.Continuous};
        replay.Tool.PlaybackColor = e.Color;
    };
    event.Execute();
    // The hook refers to local objects, so it is removed before they go out of scope.
    ToolEventServices.ReplayBucketFillToolOptions = nullptr;
    // In playback the tool takes the playback options instead of the live ones and records
    // nothing, hence the count of 0 below.
    replay.Host.Playback = true;
    replay.Click(40, 40);
    EXPECT_EQ(replay.Holder.Count(), 0);
    EXPECT_EQ(LayerBytes(replay.Layer), LayerBytes(recorded.Layer));
}

TEST(BucketFillTool, FillColourByKind)
{
    BucketSetup s;
    s.Colors.SetBackgroundColor(TEngineColor(0x00FF00u));
    s.Window.SetPaperColor({10, 20, 30});
    struct Case {
        uint8_t kind;
        TRGBTriple colour;
    };
    // Triples run blue, green, red. A gradient has no single colour and answers black.
    for (const Case& c : {Case {bfPaperColor, {10, 20, 30}}, Case {bfForegroundColor, {255, 0, 0}},
                          Case {bfBackgroundColor, {0, 255, 0}}, Case {bfGradient, {0, 0, 0}}}) {
        s.Tool.LiveOptions.Fill = c.kind;
        const TRGBTriple colour = s.Tool.FillColor(&s.Window);
        EXPECT_EQ(std::tuple(colour.Blue, colour.Green, colour.Red),
                  std::tuple(c.colour.Blue, c.colour.Green, c.colour.Red))
            << int(c.kind);
    }
}

TEST(BucketFillTool, SettingsTextsAndValues)
{
    struct Case {
        const char* text;
        uint8_t kind;
    };
    // Case is ignored but the whole word must match: "Gradients" and an empty text both fall back
    // to 1, the foreground colour.
    for (const Case& c : {Case {"PaperColor", 0}, Case {"ForegroundColor", 1}, Case {"backgroundCOLOR", 2},
                          Case {"gradient", 3}, Case {"GRADIENT", 3}, Case {"Gradients", 1}, Case {"", 1}})
        EXPECT_EQ(BucketFillKindOfText(QString::fromUtf8(c.text)), c.kind) << c.text;

    TCVBucketFillTool tool;
    tool.LiveOptions = {bfGradient, 100, 32, 0};
    tool.Color = {1, 2, 3};
    TGenericXMLParserUTF8 file(QStringLiteral("bucket-session.xml"), false);
    tool.SaveSettings(file);
    // The kind is stored as a word, not as its number.
    EXPECT_EQ(file.ReadString("BucketFillTool", "Fill", ""), "Gradient");
    TCVBucketFillTool loaded;
    loaded.LoadSettings(file);
    EXPECT_EQ(loaded.LiveOptions.Fill, bfGradient);
    EXPECT_EQ(loaded.LiveOptions.Opacity, 100);
    EXPECT_EQ(loaded.LiveOptions.Tolerance, 32);
    EXPECT_EQ(loaded.LiveOptions.Continous, 0);
    EXPECT_EQ(std::tuple(loaded.Color.Blue, loaded.Color.Green, loaded.Color.Red), std::tuple(1, 2, 3));
    // A missing "Fill" gives the foreground colour; a reset keeps the colour.
    TGenericXMLParserUTF8 empty(QStringLiteral("bucket-empty.xml"), false);
    loaded.LoadSettings(empty);
    EXPECT_EQ(loaded.LiveOptions.Fill, bfForegroundColor);
    loaded.ResetSettings();
    EXPECT_EQ(loaded.LiveOptions.Opacity, 255);
    EXPECT_EQ(loaded.LiveOptions.Continous, 1);
    // The colour has by now survived both the load from the empty file and the reset.
    EXPECT_EQ(loaded.Color.Red, 3);
}
