// Paints every factory brush variant of a "Standard" folder through the paint
// core and writes a contact sheet: one row per variant with its display name,
// a straight stroke, an S-curve, a pressure ramp from 0 to 1 and, by kind, a
// one-second hold (airbrushes) or a pass over a painted band (erasers, smear
// and effect variants). The figures below every name are measured from the
// painted pixels and also written, one line per variant, to a text file:
//
//   BrushContactSheet <Standard folder> <sheet.png> <figures.txt>
//
// Pixels are black paint on a transparent layer shown over white paper; the
// "ink" of a pixel is its darkness over white, 0 to 1.

#include "engine/CVLayers.h"
#include "engine/FGE_Selection.h"
#include "engine/FGE_TileTypes.h"
#include "foundation/AppEnvironment.h"
#include "paintcore/PaintCore.h"
#include "paintcore/PaintCore_Clone.h"
#include "paintcore/PaintCore_PresetLink.h"
#include "paintcore/PaintCore_ProgramLink.h"
#include "paintcore/PaintCore_WindowLink.h"
#include "presets/BrushLib.h"
#include "presets/BrushXMLFileLib.h"
#include "presets/CapturedLib.h"
#include "presets/ImagestampLib.h"
#include "presets/PaperLib.h"
#include "presets/PresetPaintCoreLink.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

// The smallest window the paint core can paint through: one layer, a default-constructed
// selection, scale 1, and no undo link. The layer pointer is borrowed; Canvas sets it together
// with the size before any stroke.
class SheetWindow : public TCVPaintCoreWindow {
public:
    TCVLayer* ActiveLayer() override { return Layer; }
    int32_t ActiveLayerIndex() override { return 0; }
    TFGESelection* Selection() override { return &NoSelection; }
    void GetDocumentSize(int32_t& width, int32_t& height) override
    {
        width = Width;
        height = Height;
    }
    TRGBTriple PaperColor() override { return {255, 255, 255}; }
    double ViewerScale() override { return 1.0; }
    void SetViewerNoBackground(bool) override {}
    void SetSelectionOutlineVisible(bool) override {}
    void ExtendLayerToCanvas(int32_t) override {}
    TCVPaintCoreUndoLink* UndoLink() override { return nullptr; }
    void UpdatePalettes(int32_t, int32_t) override {}

    TCVLayer* Layer = nullptr;
    TFGESelection NoSelection;
    int32_t Width = 0;
    int32_t Height = 0;
};

// Black paint on white.
class SheetColors : public TCVPaintCoreColorSources {
public:
    TRGBTriple Foreground() const override { return {0, 0, 0}; }
    // Has to agree with Foreground: black has lightness 0, and its hue and saturation are zero as
    // well.
    void ForegroundHSL(float& h, float& s, float& l) const override { h = s = l = 0.0f; }
    TRGBTriple Background() const override { return {255, 255, 255}; }
    int32_t ColorSetCount() const override { return 0; }
    TRGBTriple ColorSetColor(int32_t) const override { return {}; }
    bool RenderGradient(uint8_t*, int32_t, bool) override { return false; }
};

// The clone source: another open document whose one layer is a pattern of
// colour bands, so the clone variants have something to paint.
class SheetDocuments : public TCVPaintCoreDocuments {
public:
    static constexpr int32_t SourceId = 1;
    SheetDocuments()
    {
        Source = Layers.Add<TCVLayer>();
        constexpr int32_t width = 2048, height = 512;
        Source->Bitmap()->SetSize(width, height, pfRGBA);
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
                // The hue advances one step per row and per three columns, the saturation switches
                // between 160 and 220 every 8 rows, and the value between 200 and 140 every 16
                // columns. At x 48, y 8 this gives hue 24, saturation 220 and value 140.
                const QColor c = QColor::fromHsv((x / 3 + y) % 360, 160 + (y / 8 % 2) * 60, 200 - (x / 16 % 2) * 60);
                // Pixels are stored blue, green, red, alpha, the order Canvas reads them in.
                p[0] = uint8_t(c.blue());
                p[1] = uint8_t(c.green());
                p[2] = uint8_t(c.red());
                p[3] = 255;
            }
        // The corners are inclusive, hence the minus one, and the last argument is the length of a
        // row in bytes.
        TileManagerWriteRect(Source->Bitmap()->TileManager(), 0, 0, width - 1, height - 1, pixels.data(),
                             std::ptrdiff_t(width) * 4);
        Source->SetLocation({0.0f, 0.0f, float(width), float(height)});
    }
    bool DocumentExists(int32_t id) const override { return id == SourceId; }
    // Differs from SourceId, so the source counts as another document and not as the one being
    // painted.
    int32_t ActiveDocumentId() const override { return SourceId + 1; }
    TCVLayer* SourceLayer(int32_t id) const override { return id == SourceId ? Source : nullptr; }

    TFGELayerCollection Layers;
    TCVLayer* Source = nullptr;
};

struct SamplePoint {
    double X;
    double Y;
    double Pressure;
};

// A canvas of one layer; Ink reads the darkness of a pixel over white.
class Canvas {
public:
    Canvas(int32_t width, int32_t height)
    {
        Layer = Layers.Add<TCVLayer>();
        Layer->Bitmap()->SetSize(width, height, pfRGBA);
        // Starting fully transparent means that any alpha found later was put there by a stroke or
        // by Fill.
        Layer->Bitmap()->FillRGBA(PackARGB(0, 0, 0, 0));
        Layer->SetLocation({0.0f, 0.0f, float(width), float(height)});
        // The window keeps a pointer to this canvas's own layer, so a copied Canvas would still
        // paint into the first one.
        Window.Layer = Layer;
        Window.Width = width;
        Window.Height = height;
    }
    int32_t Width() const { return Window.Width; }
    int32_t Height() const { return Window.Height; }

    // Opaque grey over the rectangle.
    void Fill(int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t grey = 0)
    {
        // right and bottom are exclusive here, while the tile routine takes inclusive corners. The
        // grey value first goes into all four bytes, then every fourth is set to 255 as alpha.
        // Grey 0 reads back as ink 1, grey 128 as about 0.5.
        std::vector<uint8_t> black(size_t(right - left) * size_t(bottom - top) * 4, grey);
        for (size_t i = 3; i < black.size(); i += 4)
            black[i] = 255;
        TileManagerWriteRect(Layer->Bitmap()->TileManager(), left, top, right - 1, bottom - 1, black.data(),
                             std::ptrdiff_t(right - left) * 4);
    }

    void Read()
    {
        // Ink and Image work on this snapshot and not on the layer, so it must be taken again
        // after painting. Stroke does so at its end.
        Pixels.assign(size_t(Width()) * Height() * 4, 0);
        TileManagerReadRect(Layer->Bitmap()->TileManager(), 0, 0, Width() - 1, Height() - 1, Pixels.data(),
                            std::ptrdiff_t(Width()) * 4);
    }
    double Ink(int32_t x, int32_t y) const
    {
        // Outside the canvas there is no ink, so callers may probe neighbouring pixels without
        // checking the border.
        if (x < 0 || y < 0 || x >= Width() || y >= Height())
            return 0.0;
        const uint8_t* p = &Pixels[(size_t(y) * Width() + x) * 4];
        // The colour bytes are not premultiplied, so darkness is weighted by alpha: black at alpha
        // 128 gives about 0.5, opaque white gives 0.
        const double a = p[3] / 255.0;
        const double grey = (p[0] + p[1] + p[2]) / 3.0;
        return a * (255.0 - grey) / 255.0;
    }
    QImage Image() const
    {
        QImage image(Width(), Height(), QImage::Format_RGB32);
        for (int32_t y = 0; y < Height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int32_t x = 0; x < Width(); ++x) {
                const uint8_t* p = &Pixels[(size_t(y) * Width() + x) * 4];
                // Composites one channel over white: black at alpha 128 becomes 0 + 127 = 127. The
                // index counts in stored order, so 2 is red and 0 is blue.
                auto over = [&](int c) { return int(std::lround(p[c] * p[3] / 255.0 + 255.0 * (255 - p[3]) / 255.0)); };
                line[x] = qRgb(over(2), over(1), over(0));
            }
        }
        return image;
    }

    TFGELayerCollection Layers;
    TCVLayer* Layer = nullptr;
    SheetWindow Window;
    std::vector<uint8_t> Pixels;
};

TCVPaintCorePoint MakePoint(uint8_t kind, uint8_t flag, const SamplePoint& at)
{
    TCVPaintCorePoint p;
    p.Kind = kind;
    p.Flag = flag;
    // Coordinates are rounded to whole pixels and then shifted into 16.16 fixed point: 12.6
    // becomes 13, stored as 851968. Pressure keeps its fraction, so 0.5 is stored as 32768 and 1
    // as 65536.
    p.X = TFixed(std::lround(at.X)) << 16;
    p.Y = TFixed(std::lround(at.Y)) << 16;
    p.Pressure = TFixed(std::lround(std::clamp(at.Pressure, 0.0, 1.0) * 65536.0));
    return p;
}

// One stroke in the order the drawing thread hands its points over; samples
// 10 ms apart, then holdTicks timer moves (100 ms each) at the last point.
void Stroke(TCVPaintCore& core, Canvas& canvas, const TCVBrushSettings& settings,
            const std::vector<SamplePoint>& path, int holdTicks = 0)
{
    // As the brush palette does on a new variant: the engine selects its
    // category, method and submethod, then builds the tip for it.
    core.SetBrushSettings(settings);
    core.BuildTipSync(0, settings);
    core.BeginStroke(&canvas.Window, QStringLiteral("Pinselstrich"), 3, settings);
    // The path must not be empty, as its first and last points are used without a check. Line
    // returns at least two points.
    TCVPaintCorePoint down = MakePoint(pkDown, pfOrdinary, path.front());
    core.PointDown(down);
    TCVPaintCorePoint first = MakePoint(pkMove, pfFirstMove, path.front());
    // Repeats the dwell until the core reports that it is done. The limit of 1000 rounds keeps a
    // variant that never reports it from hanging the tool.
    for (int poll = 0; poll < 1000; ++poll) {
        uint8_t done = 0;
        core.PointDwell(first, done);
        if (done != 0)
            break;
    }
    core.PointMove(first);
    // Starts at 1 because the first sample has already gone out as the down point and the first
    // move.
    for (size_t i = 1; i < path.size(); ++i) {
        TCVPaintCorePoint move = MakePoint(pkMove, pfOrdinary, path[i]);
        // Time counts in tenths of a millisecond: 100 is the 10 ms between samples, and 1000 below
        // is the 100 ms of a timer move.
        move.Time = 100;
        core.PointMove(move);
    }
    for (int tick = 0; tick < holdTicks; ++tick) {
        TCVPaintCorePoint rest = MakePoint(pkMove, pfTimerMove, path.back());
        rest.Time = 1000;
        core.PointMove(rest);
    }
    // The stroke must be ended before the pixels are read, so that the snapshot holds everything
    // the core painted.
    TCVPaintCorePoint up = MakePoint(pkUp, pfOrdinary, path.back());
    core.PointUp(up);
    canvas.Read();
}

// Places samples about 3 pixels apart, both ends included, and interpolates the pressure along
// with the position. A line of 240 pixels gives 80 steps and 81 samples; one of zero length still
// gives one step, so t never divides by zero.
std::vector<SamplePoint> Line(double x1, double y1, double x2, double y2, double p1 = 1.0, double p2 = 1.0)
{
    std::vector<SamplePoint> path;
    const int steps = std::max(1, int(std::hypot(x2 - x1, y2 - y1) / 3.0));
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        path.push_back({x1 + (x2 - x1) * t, y1 + (y2 - y1) * t, p1 + (p2 - p1) * t});
    }
    return path;
}

// Decides which figures PaintVariant takes and whether it paints a fourth picture. Effect gets the
// picture but no figure; Shown gets neither.
enum class Kind { Cover, Soft, Grain, Airbrush, Eraser, GrainEraser, Smear, Effect, Shown };

const char* KindName(Kind kind)
{
    switch (kind) {
    case Kind::Cover: return "cover";
    case Kind::Soft: return "soft";
    case Kind::Grain: return "grain";
    case Kind::Airbrush: return "airbrush";
    case Kind::Eraser: return "eraser";
    case Kind::GrainEraser: return "grain-eraser";
    case Kind::Smear: return "smear";
    case Kind::Effect: return "effect";
    default: return "shown";
    }
}

struct Variant {
    QString Category;  // display name
    QString Name;      // display name
    TCVBrushSettings Settings;
    Kind Type = Kind::Shown;
};

Kind KindOf(const TCVPaintCore& core, const TCVBrushSettings& s)
{
    // The order of the tests matters, since a variant can match several: an airbrush stays one
    // whatever its method, and a captured tip with a clone colour is Shown, not Cover. The
    // settings must hold valid category and method indices, because at() throws on others.
    const QString category = core.Categories.at(size_t(s.BrushType))->Key.toUpper();
    const TCVPaintCoreGenericMethod* method = core.Methods.at(size_t(s.Method));
    const QString key = method->Key.toUpper();
    // A submethod outside the method's list is taken as an empty key, which matches none of the
    // name tests below.
    const QString submethod = s.Submethod >= 0 && size_t(s.Submethod) < method->Submethods.size()
                                  ? method->Submethods[size_t(s.Submethod)].Key.toUpper()
                                  : QString();
    if (category == QLatin1String("AIRBRUSH") || category == QLatin1String("PIXEL AIRBRUSH"))
        return Kind::Airbrush;
    if (category == QLatin1String("IMAGESTAMP"))
        return Kind::Shown;
    if (key == QLatin1String("ERASER"))
        return submethod.contains(QLatin1String("GRAINY")) ? Kind::GrainEraser : Kind::Eraser;
    if (key == QLatin1String("SMEAR"))
        return Kind::Smear;
    if (key == QLatin1String("OTHER"))
        return Kind::Effect;
    if (key == QLatin1String("CLONE") || s.CloneColor != 0)
        return Kind::Shown;
    // Captured tips carry their own texture and bristles paint without the
    // method: covered, not smooth.
    if (category == QLatin1String("CAPTURED") || category == QLatin1String("HAIRY BRUSH"))
        return Kind::Cover;
    // Tested before the soft prefix, so a submethod whose key has both words counts as grain.
    if (submethod.contains(QLatin1String("GRAINY")))
        return Kind::Grain;
    return submethod.startsWith(QLatin1String("SOFT")) ? Kind::Soft : Kind::Cover;
}

// Takes the values by copy because it sorts them, then picks the nearest rank without
// interpolating: for 11 values and q 0.9 the position is 9 + 0.5, cut to index 9. An empty list
// gives 0.
double Percentile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(q * double(values.size() - 1) + 0.5))];
}

// Normalised autocorrelation of a series at the lag.
double Autocorrelation(const std::vector<double>& v, size_t lag)
{
    // Requires at least nine pairs at this lag; with fewer, the result would be mostly chance.
    if (v.size() <= lag + 8)
        return 0.0;
    double mean = 0.0;
    for (double a : v)
        mean += a;
    mean /= double(v.size());
    double variance = 0.0, product = 0.0;
    for (double a : v)
        variance += (a - mean) * (a - mean);
    for (size_t i = 0; i + lag < v.size(); ++i)
        product += (v[i] - mean) * (v[i + lag] - mean);
    // A perfectly even stroke has no variance to divide by and counts as not repeating.
    if (variance <= 1e-9)
        return 0.0;
    // The products cover only size minus lag pairs while the variance covers all values, so the
    // sum is scaled up: 100 values at lag 20 are multiplied by 100 / 80 = 1.25.
    return product / variance * double(v.size()) / double(v.size() - lag);
}

// A negative value means "not measured for this kind": FiguresText leaves such a figure out, while
// the text file writes it as -1.
struct Figures {
    double Cover = -1;       // lowest ink along the centre line of the straight stroke, per opacity
    double Ripple = -1;      // highest minus lowest ink along that centre line (and a quarter size off it)
    double Core = -1;        // how far the centre row stands above its two neighbours
    double HighPoints = -1;  // 90th percentile of the ink in the stroke's middle band
    double Texture = -1;     // 90th minus 10th percentile of the ink in that band
    double Period = -1;      // how strongly the ink repeats along the stroke
    double Hold = -1;        // ink at the centre after a one-second hold
    int Continuous = -1;     // the variant sprays while the pointer rests
    double Clear = -1;       // lowest share of the band cleared along the centre (high points for grain)
    double Width = -1;       // width cleared to 97 %, per brush size
    double Moved = -1;       // distance paint was dragged beyond the band, per brush size
};

QString FiguresText(Kind kind, const Figures& f)
{
    QStringList parts;
    // Turns a fraction into a percentage with one decimal, so 0.873 under "cover" reads "cover
    // 87.3 %". The last percent sign has no digit after it and is therefore kept as text by arg.
    auto percent = [&](const char* name, double v) {
        if (v >= 0)
            parts << QStringLiteral("%1 %2 %").arg(QLatin1String(name)).arg(v * 100.0, 0, 'f', 1);
    };
    percent("cover", f.Cover);
    percent("ripple", f.Ripple);
    percent("core", f.Core);
    percent("high", f.HighPoints);
    percent("texture", f.Texture);
    if (f.Period >= 0)
        parts << QStringLiteral("period %1").arg(f.Period, 0, 'f', 2);
    percent("hold", f.Hold);
    if (f.Continuous >= 0)
        parts << QStringLiteral("continuous %1").arg(f.Continuous);
    percent("clear", f.Clear);
    if (f.Width >= 0)
        parts << QStringLiteral("width %1 x size").arg(f.Width, 0, 'f', 2);
    if (f.Moved >= 0)
        parts << QStringLiteral("moved %1 x size").arg(f.Moved, 0, 'f', 2);
    if (parts.isEmpty())
        parts << QStringLiteral("painted, no figure");
    return QLatin1String(KindName(kind)) + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

// The pictures stand in the order they are drawn on the sheet: straight stroke, S-curve, pressure
// ramp and, for some kinds, the hold or the pass.
struct Row {
    QString Title;
    QString FigureLine;
    std::vector<QImage> Images;
};

// Full-pressure settings for the figures: pressure is 1 anyway, jitter and
// colour variation stay as the variant has them.
Row PaintVariant(TCVPaintCore& core, const Variant& v, Figures& f)
{
    Row row;
    row.Title = v.Category + QStringLiteral(" / ") + v.Name;
    const TCVBrushSettings& s = v.Settings;
    // The lower limit also protects the divisions by size further down.
    const int32_t size = std::max<int32_t>(2, s.Size);
    // Leaves room for a full brush size and 8 pixels on each side of the path. Size 20 gives
    // margin 28, length 240 and a canvas of 296 x 56.
    const int32_t margin = size + 8;
    const int32_t length = std::max(240, 6 * size);
    const int32_t height = 2 * margin;

    // The straight stroke.
    Canvas line(length + 2 * margin, height);
    const int32_t y0 = margin;
    Stroke(core, line, s, Line(margin, y0, margin + length, y0));
    {
        std::vector<double> centre, flank, band, columns;
        double core = 0.0;
        // One brush size is left off at both ends, so the thinner start and finish of the stroke
        // do not count. For size 20 that is x 48 to 248, or 201 columns. As the length is at least
        // six sizes, the lists cannot be empty, which min_element and max_element below rely on.
        for (int32_t x = margin + size; x <= margin + length - size; ++x) {
            centre.push_back(line.Ink(x, y0));
            flank.push_back(line.Ink(x, y0 + size / 4));
            double column = 0.0;
            for (int32_t y = y0 - size / 4; y <= y0 + size / 4; ++y)
                column += line.Ink(x, y);
            // The ink summed over the middle half of the stroke gives one value per column, the
            // series searched for a repeating pattern.
            columns.push_back(column);
            // Inside this block core is the measured figure and hides the paint core parameter. A
            // centre of 1.0 between neighbours of 0.6 gives 0.4; the largest such step along the
            // stroke is kept, and never less than 0.
            core = std::max(core, line.Ink(x, y0) - (line.Ink(x, y0 - 1) + line.Ink(x, y0 + 1)) / 2.0);
            for (int32_t y = y0 - size / 6; y <= y0 + size / 6; ++y)
                band.push_back(line.Ink(x, y));
        }
        // Opacity is in percent and held at 1 or more, so the divisions are valid. A variant at 40
        // % whose weakest centre pixel has ink 0.36 thus reaches a cover of 0.9.
        const double opacity = std::max(1, int(s.Opacity)) / 100.0;
        if (v.Type == Kind::Cover || v.Type == Kind::Soft) {
            f.Cover = *std::min_element(centre.begin(), centre.end()) / opacity;
            // A one-pixel core needs a stroke a few pixels wide to stand out in.
            if (size >= 6)
                f.Core = core;
        }
        // Beads show along the centre and, where that is covered fully, a
        // little off it: the larger swing of the two.
        if (v.Type == Kind::Soft)
            f.Ripple = std::max(*std::max_element(centre.begin(), centre.end()) - *std::min_element(centre.begin(), centre.end()),
                                *std::max_element(flank.begin(), flank.end()) - *std::min_element(flank.begin(), flank.end()));
        if (v.Type == Kind::Grain) {
            f.HighPoints = Percentile(band, 0.9) / opacity;
            // Unlike the high points, the spread is not divided by the opacity, so a faint variant
            // shows a small texture figure.
            f.Texture = Percentile(band, 0.9) - Percentile(band, 0.1);
            // A regular pattern makes the correlation rise again after it
            // fell; noise only falls.
            double period = 0.0, lowest = 1.0;
            for (size_t lag = 2; lag < columns.size() / 3; ++lag) {
                const double r = Autocorrelation(columns, lag);
                // Remembers the lowest correlation so far and keeps the greatest rise above it.
                // The series 0.8, 0.1, 0.5 gives 0.4, while one that only falls gives 0.
                lowest = std::min(lowest, r);
                period = std::max(period, r - lowest);
            }
            f.Period = period;
        }
    }
    row.Images.push_back(line.Image());

    // The S-curve and the pressure ramp.
    const int32_t swing = std::max(12, size / 2);
    // The canvas is taller by twice the swing, so the curve's highest and lowest points keep the
    // same margin as the straight stroke.
    Canvas curve(length + 2 * margin, height + 2 * swing);
    std::vector<SamplePoint> s_curve;
    for (int i = 0; i <= 80; ++i) {
        const double t = i / 80.0;
        // One full sine wave in 81 samples: a quarter of the way along, the path is at margin + 2
        // x swing, and at three quarters it is at margin.
        s_curve.push_back({margin + t * length, margin + swing + swing * std::sin(t * 2.0 * Pi), 1.0});
    }
    Stroke(core, curve, s, s_curve);
    row.Images.push_back(curve.Image());
    Canvas ramp(length + 2 * margin, height);
    // Only a picture; no figure is taken from the ramp.
    Stroke(core, ramp, s, Line(margin, y0, margin + length, y0, 0.0, 1.0));
    row.Images.push_back(ramp.Image());

    switch (v.Type) {
    case Kind::Airbrush: {
        Canvas hold(height, height);
        // With a single sample there are no ordinary moves, so ten timer moves of 100 ms make up
        // the one-second hold.
        Stroke(core, hold, s, {{double(margin), double(margin), 1.0}}, 10);
        // The spray is random: the mean over the middle of the dab.
        const int32_t r = std::max(2, size / 8);
        // For size 40 the radius is 5 and the disc holds 81 pixels. The centre pixel is part of
        // it, so count cannot be zero.
        double sum = 0.0;
        int count = 0;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (dx * dx + dy * dy <= r * r) {
                    sum += hold.Ink(margin + dx, margin + dy);
                    ++count;
                }
        f.Hold = sum / count;
        // Set only if the variant asks for continuous drawing and its category also has capability
        // bit 15; either alone gives 0.
        f.Continuous = s.ContinuousDraw != 0 && (core.Categories.at(size_t(s.BrushType))->GetCapabilities() & (1u << 15)) != 0;
        row.Images.push_back(hold.Image());
        break;
    }
    case Kind::Eraser:
    case Kind::GrainEraser: {
        Canvas pass(length + 2 * margin, height);
        // The black band is longer than the stroke and leaves four rows free at the top and
        // bottom. Ink is 1 everywhere in it, so after the pass 1 minus ink is the share erased.
        // For size 20 it spans x 14 to 281 and y 4 to 51.
        pass.Fill(margin / 2, 4, length + margin + margin / 2, height - 4);
        Stroke(core, pass, s, Line(margin, y0, margin + length, y0));
        std::vector<double> centre, band;
        int32_t cleared = 0;
        const int32_t mid = margin + length / 2;
        for (int32_t x = margin + size; x <= margin + length - size; ++x) {
            centre.push_back(1.0 - pass.Ink(x, y0));
            for (int32_t y = y0 - size / 6; y <= y0 + size / 6; ++y)
                band.push_back(1.0 - pass.Ink(x, y));
        }
        // Counts down one column at the middle of the stroke, over the rows of the band only; the
        // rows outside it were transparent from the start and would count as cleared. With size
        // 20, 18 cleared rows give a width of 0.9.
        for (int32_t y = 4; y < height - 4; ++y)
            cleared += 1.0 - pass.Ink(mid, y) >= 0.97 ? 1 : 0;
        // A smooth eraser is judged by its weakest pixel along the centre. A grainy one leaves
        // gaps by design, so its 90th percentile is used and no width is given.
        f.Clear = v.Type == Kind::Eraser ? *std::min_element(centre.begin(), centre.end()) : Percentile(band, 0.9);
        f.Width = v.Type == Kind::Eraser ? double(cleared) / size : -1.0;
        row.Images.push_back(pass.Image());
        break;
    }
    case Kind::Smear:
    case Kind::Effect: {
        // A band to the left, black for smearing, grey for the effects; the
        // stroke starts in it and runs out.
        Canvas pass(length + 2 * margin, height);
        // Also the first column right of the band, as Fill excludes its right side; any ink from
        // here on was carried there by the stroke.
        const int32_t edge = margin + length / 3;
        pass.Fill(4, 4, edge, height - 4, v.Type == Kind::Smear ? 0 : 128);
        Stroke(core, pass, s, Line(margin, y0, margin + length, y0));
        if (v.Type == Kind::Smear) {
            // Finds the last column on the centre row with at least a quarter of full ink; gaps
            // before it do not end the search. With size 20, edge 108 and the last such column
            // 147, reach is 148 and the figure 2.0. With nothing dragged out it stays 0.
            int32_t reach = edge;
            for (int32_t x = edge; x < pass.Width(); ++x)
                if (pass.Ink(x, y0) >= 0.25)
                    reach = x + 1;
            f.Moved = double(reach - edge) / size;
        }
        row.Images.push_back(pass.Image());
        break;
    }
    // Cover, soft, grain and shown variants are complete with the three common pictures.
    default:
        break;
    }
    return row;
}

bool Fail(const QString& what)
{
    // Returns false every time, so that callers can report and pick the exit code in one
    // expression; "Fail(...) ? 0 : 1" therefore gives 1.
    std::fprintf(stderr, "BrushContactSheet: %s\n", qPrintable(what));
    return false;
}

std::vector<Variant> ReadVariants(const TCVPaintCore& core, const QString& brushes)
{
    std::vector<Variant> variants;
    const TCVBrushKeys keys = TCVBrushKeys::Complete();
    QStringList categories = QDir(brushes).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Folder listings come in an order that depends on the system, so categories and files are
    // sorted without regard to case. This keeps the rows of two sheets comparable.
    std::sort(categories.begin(), categories.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString& category : categories) {
        QStringList files;
        // Includes subfolders; the files found there are listed under the top-level category
        // folder.
        QDirIterator it(brushes + QLatin1Char('/') + category, {QStringLiteral("*.xml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        std::sort(files.begin(), files.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        for (const QString& file : files) {
            Variant v;
            // Gives the settings their initial values before the file is read into them.
            InitBrushSettings(v.Settings);
            QString name;
            // A file that cannot be read as a variant is left out without a message, so it is
            // missing from both the sheet and the figures.
            if (!ReadBrushVariantXml(file, name, v.Settings, &keys))
                continue;
            v.Category = TCVBrushLibrary::GetCategoryDisplayName(category);
            v.Name = TCVBrushLibrary::GetVariantDisplayName(name);
            v.Type = KindOf(core, v.Settings);
            variants.push_back(v);
        }
    }
    return variants;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt reads this variable when the application object is built, so it must be set before that.
    // A platform chosen by the caller is kept. The application object itself is needed for drawing
    // text.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: BrushContactSheet <Standard folder> <sheet.png> <figures.txt>\n");
        // Exit code 2 stands for wrong arguments; 1 stands for a missing folder, no variants or a
        // failed write.
        return 2;
    }
    const QString standard = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (!QFileInfo(standard + QStringLiteral("/Brushes")).isDir())
        return Fail(QStringLiteral("no Brushes folder in ") + standard) ? 0 : 1;

    // The factory libraries only: the user folders point at an empty place.
    QTemporaryDir profile;
    // Set before the libraries are built and loaded. The profile folder keeps a trailing slash
    // because paths are appended to it directly.
    AppEnvironment.ProgramFolder = QFileInfo(standard).absolutePath();
    AppEnvironment.ProfileBaseFolder = profile.path() + QLatin1Char('/');
    TCVPaperLibrary papers;
    TCVCapturedLibrary captured;
    TCVImageStampLibrary stamps;
    // The global pointers refer to local objects, so they are set back to null before main
    // returns.
    PaperLibrary = &papers;
    CapturedLibrary = &captured;
    ImageStampLibrary = &stamps;
    for (TCVGenericPresetLibrary* library : {static_cast<TCVGenericPresetLibrary*>(&papers),
                                             static_cast<TCVGenericPresetLibrary*>(&captured),
                                             static_cast<TCVGenericPresetLibrary*>(&stamps)}) {
        library->Reload();
        library->SetActiveIndex(0);
    }
    SheetColors colors;
    SetPaintCoreColorSources(&colors);
    SheetDocuments documents;
    SetPaintCoreDocuments(&documents);
    // Colours, documents and presets are all installed before the core is created, and must stay
    // so for as long as it lives.
    SetPaintCorePresets(&PresetPaintCoreLink());
    int result = 0;
    {
        // The core has a block of its own so that it is destroyed before its sources are taken
        // away below.
        TCVPaintCore core;
        // Matches the one id SheetDocuments knows; clone variants paint from its colour pattern.
        core.GetClone()->SetSourceId(SheetDocuments::SourceId);
        const std::vector<Variant> variants = ReadVariants(core, standard + QStringLiteral("/Brushes"));
        if (variants.empty())
            result = Fail(QStringLiteral("no brush variants")) ? 0 : 1;
        std::vector<Row> rows;
        QStringList lines;
        for (const Variant& v : variants) {
            Figures f;
            Row row = PaintVariant(core, v, f);
            row.FigureLine = FiguresText(v.Type, f);
            // Each arg call fills the lowest marker still open, so the calls must keep the order
            // of the column names in the header line written at the end: fourteen in both.
            lines << QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8\t%9\t%10\t%11\t%12\t%13\t%14")
                         .arg(row.Title, QLatin1String(KindName(v.Type)))
                         .arg(f.Cover).arg(f.Ripple).arg(f.Core).arg(f.HighPoints).arg(f.Texture).arg(f.Period)
                         .arg(f.Hold).arg(f.Continuous).arg(f.Clear).arg(f.Width).arg(f.Moved)
                         .arg(v.Settings.Size);
            rows.push_back(row);
        }

        // The sheet: a text column, then the strokes left to right.
        constexpr int TextWidth = 300, Gap = 8;
        // A first pass adds up the sheet's size. It must use the same text width, gaps and minimum
        // row height of 40 as the drawing loop, or rows would be cut off.
        int width = 0, height = Gap;
        for (const Row& row : rows) {
            int w = TextWidth, h = 40;
            for (const QImage& image : row.Images) {
                w += image.width() + Gap;
                h = std::max(h, image.height());
            }
            width = std::max(width, w);
            height += h + Gap;
        }
        // Without any rows the width would be 0 and the image null, which a painter cannot draw
        // on.
        QImage sheet(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        QFont font = painter.font();
        font.setPixelSize(13);
        painter.setFont(font);
        int top = Gap;
        for (const Row& row : rows) {
            int left = TextWidth, h = 40;
            painter.setPen(Qt::black);
            painter.drawText(QRect(Gap, top, TextWidth - 2 * Gap, 18), Qt::AlignLeft | Qt::AlignTop, row.Title);
            painter.setPen(QColor(90, 90, 90));
            QFont small = font;
            small.setPixelSize(11);
            painter.setFont(small);
            painter.drawText(QRect(Gap, top + 18, TextWidth - 2 * Gap, 60), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                             row.FigureLine);
            // Goes back to the larger font, which the next row's title is drawn with.
            painter.setFont(font);
            for (const QImage& image : row.Images) {
                painter.drawImage(left, top, image);
                painter.setPen(QColor(220, 220, 220));
                // The outline drawn by QPainter is one pixel wider and higher than the size given,
                // so the minus one keeps the frame on the picture's own border pixels.
                painter.drawRect(left, top, image.width() - 1, image.height() - 1);
                left += image.width() + Gap;
                h = std::max(h, image.height());
            }
            top += h + Gap;
            painter.setPen(QColor(235, 235, 235));
            painter.drawLine(0, top - Gap / 2, sheet.width(), top - Gap / 2);
        }
        // Ends the painting before the image is saved.
        painter.end();
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves an earlier sheet in place. The figures are still attempted after a failure
        // here.
        QSaveFile png(QString::fromLocal8Bit(argv[2]));
        if (!png.open(QIODevice::WriteOnly) || !sheet.save(&png, "PNG") || !png.commit())
            result = Fail(QStringLiteral("cannot write the sheet")) ? 0 : 1;
        QSaveFile text(QString::fromLocal8Bit(argv[3]));
        const QByteArray bytes = (QStringLiteral("variant\tkind\tcover\tripple\tcore\thigh\ttexture\tperiod\thold\tcontinuous\t"
                                                 "clear\twidth\tmoved\tsize\n") +
                                  lines.join(QLatin1Char('\n')) + QLatin1Char('\n'))
                                     .toUtf8();
        // The byte count is compared as well, so a partly written file is not committed.
        if (!text.open(QIODevice::WriteOnly) || text.write(bytes) != bytes.size() || !text.commit())
            result = Fail(QStringLiteral("cannot write the figures")) ? 0 : 1;
    }
    // Takes back the pointers to local objects now that the core is gone and before those objects
    // are destroyed at the return.
    SetPaintCorePresets(nullptr);
    SetPaintCoreDocuments(nullptr);
    SetPaintCoreColorSources(nullptr);
    PaperLibrary = nullptr;
    CapturedLibrary = nullptr;
    ImageStampLibrary = nullptr;
    return result;
}
