/*
 * Exercises the shape tool at two levels: free functions for the size test, polygon corners, dirty
 * area and mask, and whole drags on a small layer checked by pixels, undo steps and overlays. Drag
 * tests build a fresh ShapeSetup, change LiveOptions, send the pointer input and then read the
 * layer back. The replay test adds the recording path, where options travel as an event into
 * PlaybackOptions before the same drag is repeated. Expected colours come from the Blended helper,
 * so they follow the engine's integer blending rather than ideal arithmetic.
 */
#include "tools/ShapeTool.h"

#include "PixelToolTestSupport.h"

#include "foundation/GenericXMLParserUTF8.h"
#include "history/EventShapeToolEvent.h"
#include "history/ToolEventServices.h"
#include "tools/ToolBandOverlay.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace {

using Pixel = std::array<uint8_t, 4>;
// Bytes run blue, green, red, alpha, so pure blue carries its 255 in the first byte.
const Pixel White {255, 255, 255, 255};
const Pixel Blue {255, 0, 0, 255};

// A white BGRA layer over the 100 x 80 image; the foreground is blue.
struct ShapeSetup : PixelToolSetup
{
    TCVShapeTool Tool;
    TCVLayer* Layer = nullptr;

    // Antialiasing is switched off here so that edges are hard and single pixels can be compared
    // exactly; a test that needs soft edges must turn it on itself. The marker is set last, after
    // the layer exists, so a test counts its own steps.
    explicit ShapeSetup(uint8_t colorType = pfRGBA)
    {
        Layer = Window.AddLayer(0, 0, 100, 80, colorType, 0xFFFFFFFFu);
        Colors.SetForegroundColor(TEngineColor(0x0000FFu));
        Tool.LiveOptions.AntiAlias = 0;
        MarkSteps();
    }
    Pixel At(int32_t x, int32_t y) { return PixelAt(Layer->Bitmap(), x, y); }
};

// Mask coverage is read from the first channel: 0 is outside the shape and 255 fully inside.
uint8_t MaskAt(TFGEBitmap* mask, int32_t x, int32_t y) { return PixelAt(mask, x, y)[0]; }

} // namespace

// Area shapes need at least 4 pixels on both sides, and exactly 4 passes. A line follows another
// rule: 3 by 2 passes (length about 3.6) while 3 by 0 and 2 by 2 (about 2.8) fail, so neither the
// longer side nor the sum of the sides decides.
TEST(ShapeTool, SizeTestOnTheNormalisedRectangle)
{
    struct Case {
        uint8_t shape;
        TFGERect rect;
        bool passes;
    };
    for (const Case& c : {Case {skRect, {10, 10, 14, 14}, true}, Case {skRect, {10, 10, 13, 14}, false},
                          Case {skEllipse, {10, 10, 14, 13}, false}, Case {skLine, {10, 10, 14, 10}, true},
                          Case {skLine, {10, 10, 13, 10}, false}, Case {skLine, {0, 0, 3, 2}, true},
                          Case {skLine, {0, 0, 2, 2}, false}, Case {skPolygon, {0, 0, 4, 100}, true}})
        EXPECT_EQ(ShapePassesSizeTest(c.shape, c.rect), c.passes)
            << int(c.shape) << " " << c.rect.Right - c.rect.Left << "x" << c.rect.Bottom - c.rect.Top;
}

TEST(ShapeTool, OnlyShapesPassingTheSizeTestInsideTheLayerAreDrawn)
{
    struct Case {
        uint8_t shape;
        TFGERect drag;
        bool drawn;
    };
    // For the clipped cases, a drag from -10 to 5 leaves 5 columns inside and is drawn, one from
    // -10 to 3 leaves 3 and is not. The ellipse from 97 to 120 also keeps just 3 columns of the
    // 100 wide layer.
    for (const Case& c : {Case {skRect, {10, 10, 14, 14}, true}, Case {skRect, {10, 10, 13, 14}, false},
                          // Horizontal and vertical lines have no height or width to cut.
                          Case {skLine, {10, 10, 14, 10}, true}, Case {skLine, {10, 10, 7, 10}, false},
                          Case {skLine, {30, 70, 30, 20}, true}, Case {skLine, {-20, 5, -10, 40}, false},
                          // Partly outside: only the part inside the layer counts.
                          Case {skRect, {-10, -10, 5, 20}, true}, Case {skRect, {-10, -10, 3, 20}, false},
                          Case {skEllipse, {97, 10, 120, 40}, false}}) {
        ShapeSetup s;
        s.Tool.LiveOptions.Shape = c.shape;
        const std::vector<uint8_t> before = LayerBytes(s.Layer);
        Drag(s.Tool, &s.Window, c.drag.Left, c.drag.Top, c.drag.Right, c.drag.Bottom);
        EXPECT_EQ(s.Steps(), c.drawn ? 1 : 0) << int(c.shape) << " " << c.drag.Left << "," << c.drag.Right;
        EXPECT_EQ(LayerBytes(s.Layer) != before, c.drawn) << int(c.shape) << " " << c.drag.Left;
        // A rejected shape has to end the drag as completely as a drawn one, or the host would
        // stay busy after a tiny drag.
        EXPECT_FALSE(s.Host.Busy || s.Host.Dragging);
        EXPECT_EQ(s.Window.Calls.back(), "view0");
    }
}

TEST(ShapeTool, PolygonCornersStartAtTheTopInWholeDegreeSteps)
{
    // Corner i lies at -90 + i * (360 div n) degrees with y pointing down. For five corners the
    // step is 72, which puts corner 1 at -18 degrees.
    const std::vector<TCVShapePoint> five = PolygonUnitPoints(5);
    ASSERT_EQ(five.size(), 5u);
    EXPECT_NEAR(five[0].X, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(five[0].Y, -1.0f);
    EXPECT_NEAR(five[1].X, std::cos(-18.0 * M_PI / 180.0), 1e-6);
    // Seven corners step by 51 degrees (360 div 7), not 51.43.
    const std::vector<TCVShapePoint> seven = PolygonUnitPoints(7);
    // The last corner shows the truncation best because the error adds up: 6 * 51 is 306 degrees,
    // whereas exact steps would reach about 308.6.
    EXPECT_NEAR(seven[6].X, std::cos((-90.0 + 6 * 51) * M_PI / 180.0), 1e-6);
    EXPECT_NEAR(seven[6].Y, std::sin((-90.0 + 6 * 51) * M_PI / 180.0), 1e-6);
    // A Points of 0 gives a triangle.
    EXPECT_EQ(PolygonUnitPoints(0).size(), 3u);
    // A count of 1 is not raised to a triangle as 0 is; it yields a single corner.
    EXPECT_EQ(PolygonUnitPoints(1).size(), 1u);

    // Mapped into a drag from top to bottom the first corner is straight
    // above the centre; dragged from bottom to top it points down.
    EXPECT_EQ(MapUnitPoints(five, {0, 0, 40, 40})[0], QPoint(20, 0));
    // The rectangle is left unnormalised on purpose: its half height is -20, so the unit corner at
    // y = -1 lands at 20 + 20 = 40.
    EXPECT_EQ(MapUnitPoints(five, {0, 40, 40, 0})[0], QPoint(20, 40));
    EXPECT_EQ(MapUnitPoints(five, {0, 0, 41, 41})[0], QPoint(20, 0)); // half sizes truncate

    ShapeSetup s;
    s.Tool.LiveOptions.Shape = skPolygon;
    s.Tool.LiveOptions.Points = 5;
    // Dragged upwards, the centre is (40, 40) and the half height -30, so the tip sits at y = 70
    // and (40, 68) is just inside it. The flat side ends near 40 - 0.81 * 30, about 15.7, which
    // leaves (40, 12) untouched.
    Drag(s.Tool, &s.Window, 20, 70, 60, 10);
    EXPECT_EQ(s.At(40, 68), Blended(pfRGB, pfRGBA, Blue, White, 254));
    EXPECT_EQ(s.At(40, 12), White);
}

TEST(ShapeTool, AnUnfilledShapeIsStrokedWithItsWidthAndTheDirtyAreaGrows)
{
    TCVShapeToolOptions options;
    options.Shape = skRect;
    options.AntiAlias = 0;
    // The corners are given in reverse, so this also checks that the area is normalised before it
    // grows by one pixel on each side.
    EXPECT_EQ(ShapeDirtyRect(options, {60, 60, 20, 20}, 100, 100), (TFGERect {19, 19, 61, 61}));
    options.Filled = 0;
    options.Width = 5;
    // Stroked with width 5, the area grows by 5 on each side. The next two checks clip it to the
    // image size, and a shape wholly outside gives the empty rectangle at the origin.
    EXPECT_EQ(ShapeDirtyRect(options, {20, 20, 60, 60}, 100, 100), (TFGERect {15, 15, 65, 65}));
    EXPECT_EQ(ShapeDirtyRect(options, {0, 0, 60, 60}, 50, 50), (TFGERect {0, 0, 50, 50}));
    EXPECT_EQ(ShapeDirtyRect(options, {200, 200, 260, 260}, 50, 50), (TFGERect {0, 0, 0, 0}));

    std::unique_ptr<TFGEBitmap> mask = RasterizeShapeMask(100, 100, {20, 20, 60, 60}, options, {});
    ASSERT_EQ(mask->Width(), 100);
    // A band of 5 pixels centred on the outline, empty inside.
    for (const auto& [x, y, m] : {std::tuple {20, 40, 255}, std::tuple {18, 40, 255}, std::tuple {22, 40, 255},
                                  std::tuple {16, 40, 0}, std::tuple {24, 40, 0}, std::tuple {40, 40, 0},
                                  std::tuple {40, 61, 255}, std::tuple {40, 63, 0}})
        EXPECT_EQ(MaskAt(mask.get(), x, y), m) << x << "," << y;

    options.Filled = 1;
    mask = RasterizeShapeMask(100, 100, {20, 20, 60, 60}, options, {});
    EXPECT_EQ(MaskAt(mask.get(), 40, 40), 255);
    EXPECT_EQ(MaskAt(mask.get(), 17, 40), 0);
}

TEST(ShapeTool, ShiftMakesTheEllipseACircle)
{
    ShapeSetup s;
    s.Tool.LiveOptions.Shape = skEllipse;
    // The drag is 40 by 20, and the longer side wins. Without the constraint the ellipse would end
    // at y = 30 and (30, 48) would stay white.
    Drag(s.Tool, &s.Window, 10, 10, 50, 30, 8 | 1);
    // The circle spans 10..50 both ways.
    EXPECT_EQ(s.At(30, 48), Blended(pfRGB, pfRGBA, Blue, White, 254));
    EXPECT_EQ(s.At(48, 30), s.At(30, 48));
    EXPECT_EQ(s.At(30, 53), White);
}

TEST(ShapeTool, FilledCoverageUsesStrength254AndTheOpacityOnce)
{
    for (uint8_t opacity : {uint8_t(255), uint8_t(100)}) {
        ShapeSetup s(pfRGB);
        s.Tool.LiveOptions.Shape = skRect;
        s.Tool.LiveOptions.Opacity = opacity;
        Drag(s.Tool, &s.Window, 10, 10, 40, 40);
        // The strength is (opacity * 255) >> 8: 65025 >> 8 = 254 for full opacity and 25500 >> 8 =
        // 99 for 100. Applying the opacity a second time would give a visibly weaker blue.
        EXPECT_EQ(s.At(25, 25), Blended(pfRGB, pfRGB, Blue, {255, 255, 255, 0}, uint8_t((opacity * 255) >> 8)));
        EXPECT_EQ(s.At(50, 50), (Pixel {255, 255, 255, 0}));
        EXPECT_EQ(s.LastStep()->Caption, QStringLiteral("Form-Werkzeug"));
        EXPECT_EQ(s.LastStep()->Icon, hiShape);
    }
}

TEST(ShapeTool, ATransparencyLockedLayerKeepsItsAlphaAndUndoRestoresIt)
{
    ShapeSetup s;
    // Three bands result: alpha 0 in rows 0 to 39, alpha 70 in rows 40 to 59 and the original 255
    // below. The drag crosses all three.
    FillRect(s.Layer->Bitmap(), {0, 0, 100, 40}, {255, 255, 255, 0});
    FillRect(s.Layer->Bitmap(), {0, 40, 100, 60}, {255, 255, 255, 70});
    s.Layer->SetLocks(kLayerLockAll);
    const std::vector<uint8_t> before = LayerBytes(s.Layer);
    s.Tool.LiveOptions.Shape = skRect;
    Drag(s.Tool, &s.Window, 10, 10, 90, 70);
    EXPECT_EQ(s.At(50, 20), (Pixel {255, 255, 255, 0}));
    EXPECT_EQ(s.At(50, 50)[3], 70);
    // Green falls from 255 to nearly 0, so the colour is painted at full strength although the
    // alpha stays 70.
    EXPECT_LT(s.At(50, 50)[1], 5);
    EXPECT_EQ(s.At(50, 65)[3], 255);
    ASSERT_TRUE(s.Window.UndoOnce());
    EXPECT_EQ(LayerBytes(s.Layer), before);
}

TEST(ShapeTool, ARecordedCustomShapeReplaysByteIdentically)
{
    TCVPresetContent triangle;
    triangle.Kind = pkCustomShape;
    triangle.Points = {{0.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};

    ShapeSetup recorded;
    // The fields are shape, roundness, antialias, width, filled, points and opacity, in the same
    // order as the recorded bytes: 10 becomes 0a and 180 becomes b4.
    recorded.Tool.LiveOptions = {skCustom, 10, 1, 3, 0, 3, 180};
    // The recording window plays the custom shape from its playback data too.
    recorded.Events.PlaybackData().SetPreset(triangle);
    recorded.Host.Playback = true;
    recorded.Tool.PlaybackOptions = recorded.Tool.LiveOptions;
    Drag(recorded.Tool, &recorded.Window, 10, 10, 70, 60);
    ASSERT_EQ(recorded.Steps(), 1);
    // Playback is switched off before the stroke start, which then leaves the one options record
    // that the checks below read.
    recorded.Host.Playback = false;
    recorded.Tool.RecordStrokeStart();
    ASSERT_EQ(recorded.Holder.Count(), 1);
    const TCVEventRecordView options = recorded.Holder.GetRecord(0);
    ASSERT_EQ(options.Kind, ekShapeTool);
    EXPECT_EQ(options.Data.toHex(), QByteArray("050a01030003b4"));

    ShapeSetup replay;
    // These live options differ from the recorded ones on purpose; equal layers at the end
    // therefore show that the drag used the playback options.
    replay.Tool.LiveOptions = {skRect, 10, 0, 1, 1, 3, 255};
    TCVShapeToolEvent event;
    event.ReadData(reinterpret_cast<const uint8_t*>(options.Data.constData()), uint32_t(options.Data.size()));
    // Execute hands the decoded options to this hook, so it must be installed first and the drag
    // must come afterwards. It captures locals by reference and is cleared before they go out of
    // scope.
    ToolEventServices.ReplayShapeToolOptions = [&](const TCVShapeToolEvent& e) {
        replay.Tool.PlaybackOptions = {e.Shape, e.Roundness, e.AntiAlias, e.Width, e.Filled, e.Points, e.Opacity};
    };
    event.Execute();
    ToolEventServices.ReplayShapeToolOptions = nullptr;
    replay.Events.PlaybackData().SetPreset(triangle);
    replay.Host.Playback = true;
    Drag(replay.Tool, &replay.Window, 10, 10, 70, 60);
    EXPECT_EQ(replay.Holder.Count(), 0);
    EXPECT_EQ(LayerBytes(replay.Layer), LayerBytes(recorded.Layer));
    EXPECT_NE(replay.At(40, 59), White); // the triangle's base
    EXPECT_EQ(replay.At(40, 40), White); // unfilled

    // A custom shape without any shape draws nothing.
    ShapeSetup none;
    none.Tool.LiveOptions.Shape = skCustom;
    Drag(none.Tool, &none.Window, 10, 10, 70, 60);
    EXPECT_EQ(none.Steps(), 0);
}

TEST(ShapeTool, TheOutlineFollowsThePointerAndGoesWithTheRelease)
{
    ShapeSetup s;
    TFGEOverlayCollection* overlays = s.Window.Viewer()->Overlays();
    // The count taken before the press doubles as the index of the new overlay, which is appended
    // at the end.
    const int32_t before = overlays->Count();
    s.Tool.LiveOptions.Shape = skPolygon;
    s.Tool.RecordStrokeStart();
    s.Tool.MouseDown(&s.Window, ImageInput(10, 10));
    s.Tool.MouseMove(&s.Window, ImageInput(40, 50));
    ASSERT_EQ(overlays->Count(), before + 1);
    auto* outline = static_cast<TCVToolBandOverlay*>(overlays->GetItem(before));
    // The triangle's corners in view pixels: top centre first.
    EXPECT_EQ(outline->Outline.elementAt(0).x, 25);
    EXPECT_EQ(outline->Outline.elementAt(0).y, 10);
    // A further move updates the same overlay instead of adding another, so the earlier pointer
    // still serves: the top corner goes from (10 + 40) / 2 = 25 to (10 + 60) / 2 = 35.
    s.Tool.MouseMove(&s.Window, ImageInput(60, 50));
    EXPECT_EQ(overlays->Count(), before + 1);
    EXPECT_EQ(outline->Outline.elementAt(0).x, 35);
    s.Tool.MouseUp(&s.Window, ImageInput(60, 50));
    EXPECT_EQ(overlays->Count(), before);
}

TEST(ShapeTool, RightClickPopsUpTheMenuWhenIdle)
{
    ShapeSetup s;
    QMenu menu;
    s.Tool.SetPopupMenu(&menu);
    // The right press must not start a drag, so the host stays idle and no undo step appears
    // later.
    s.Tool.MouseDown(&s.Window, ImageInput(10, 10, 1));
    EXPECT_FALSE(s.Host.Busy);
    s.Tool.MouseUp(&s.Window, ImageInput(10, 10, 1));
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
    EXPECT_EQ(s.Steps(), 0);
}

TEST(ShapeTool, SettingsAndCursors)
{
    struct Case {
        const char* text;
        uint8_t kind;
        TCursor cursor;
    };
    // Names match in any letter case, and unknown or empty text falls back to the line, kind 0.
    for (const Case& c : {Case {"Line", 0, 9979}, Case {"rect", 1, 9974}, Case {"RoundRect", 2, 9975},
                          Case {"ELLIPSE", 3, 9976}, Case {"Polygon", 4, 9977}, Case {"custom", 5, 9978},
                          Case {"Circle", 0, 9979}, Case {"", 0, 9979}}) {
        EXPECT_EQ(ShapeKindOfText(QString::fromUtf8(c.text)), c.kind) << c.text;
        TCVShapeTool tool;
        tool.LiveOptions.Shape = c.kind;
        EXPECT_EQ(tool.GetCursor(), c.cursor) << c.text;
    }
    TCVShapeTool tool;
    tool.LiveOptions = {skRoundRect, 12, 0, 7, 0, 9, 66};
    TGenericXMLParserUTF8 file(QStringLiteral("shape-session.xml"), false);
    tool.SaveSettings(file);
    EXPECT_EQ(file.ReadString("ShapeTool", "Shape", ""), "RoundRect");
    TCVShapeTool loaded;
    loaded.LoadSettings(file);
    const TCVShapeToolOptions& o = loaded.LiveOptions;
    EXPECT_EQ(std::tuple(o.Shape, o.Roundness, o.AntiAlias, o.Width, o.Filled, o.Points, o.Opacity),
              std::tuple(2, 12, 0, 7, 0, 9, 66));
    TGenericXMLParserUTF8 empty(QStringLiteral("shape-empty.xml"), false);
    // With no stored values the shape falls back to the line, but the width keeps the 7 loaded
    // before; returning to the defaults takes ResetSettings.
    loaded.LoadSettings(empty);
    EXPECT_EQ(loaded.LiveOptions.Shape, skLine);
    EXPECT_EQ(loaded.LiveOptions.Width, 7);
    loaded.ResetSettings();
    EXPECT_EQ(loaded.LiveOptions.Roundness, 10);
    EXPECT_EQ(loaded.LiveOptions.Filled, 1);
}
