// Writes the program's factory library files below the given "Standard"
// folder: the default papers (grain textures made here from seamless
// procedural noise), the factory colour sets, and the brush categories with
// their variants and icons. Everything is computed from
// fixed seeds, so every build writes the same bytes.

#include "presets/BrushXMLFileLib.h"
#include "FactoryHash.h"
#include "presets/CapturedLib.h"
#include "presets/ColorSetLib.h"
#include "presets/CustomShapeLib.h"
#include "presets/GradientLib.h"
#include "presets/ImagestampLib.h"
#include "presets/PaperLib.h"
#include "presets/PresetJpegLib.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Noise scales its coordinates by this size, so a position of 256 falls on the same lattice point
// as 0. The tips, icons and stamp frames have their own sizes.
constexpr int Size = 256;  // every paper is 256 x 256 and repeats without a seam
constexpr double Pi = 3.14159265358979323846;

// Gives the random value of one lattice point. Reducing both coordinates by the period first makes
// the right and bottom edges of a paper meet the left and top ones.
double Lattice(int x, int y, int period, uint32_t seed)
{
    // The % operator keeps the sign of its left side, hence the second step: with period 16, -1
    // gives -1, then 15, and 16 gives 0. The period must be above zero.
    const int px = ((x % period) + period) % period, py = ((y % period) + period) % period;
    // The low 16 bits divided by 65535 give a value from 0 to 1, both ends included.
    return (Hash(static_cast<uint32_t>(px), static_cast<uint32_t>(py), seed) & 0xFFFF) / 65535.0;
}

// Eases t between two lattice points. The slope is zero at 0 and at 1, so neighbouring cells join
// without a visible crease; 0.25 becomes 0.15625.
double Smooth(double t)
{
    return t * t * (3.0 - 2.0 * t);
}

// Value noise of the given cell count across the paper, wrapping at its edges.
double Noise(double x, double y, int cells, uint32_t seed)
{
    // Converts pixels to cells. With 16 cells, x = 24 gives 1.5: cell 1, halfway across.
    const double fx = x * cells / Size, fy = y * cells / Size;
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    const double tx = Smooth(fx - ix), ty = Smooth(fy - iy);
    // In the last cell ix + 1 equals the cell count, which Lattice wraps to 0. This is what closes
    // the seam, and it needs the same count here as in the scaling above.
    const double a = Lattice(ix, iy, cells, seed), b = Lattice(ix + 1, iy, cells, seed);
    const double c = Lattice(ix, iy + 1, cells, seed), d = Lattice(ix + 1, iy + 1, cells, seed);
    // Blends along x on the upper and the lower cell edge, then between the two results along y.
    // The result stays within the four corner values, so within 0..1.
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Adds layers of Noise, each with twice the cells and half the weight of the one before. Doubling
// keeps the cell count whole, so the sum repeats without a seam too. At least one octave is
// needed, or the final division is 0 by 0.
double Fractal(double x, double y, int cells, int octaves, uint32_t seed)
{
    double sum = 0.0, weight = 1.0, total = 0.0;
    for (int o = 0; o < octaves; ++o) {
        // Each layer has its own seed, so a call with seed 21 and four octaves uses the seeds 21
        // to 24.
        sum += Noise(x, y, cells << o, seed + o) * weight;
        total += weight;
        weight *= 0.5;
    }
    // Dividing by the summed weights brings the result back to 0..1; for three octaves the sum is
    // 1 + 0.5 + 0.25 = 1.75.
    return sum / total;
}

// An independent value from 0 to 1 for each whole position, with neither blending nor wrapping.
// Neighbours are unrelated anyway, so it shows no seam where a tile repeats.
double White(int x, int y, uint32_t seed)
{
    return (Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed) & 0xFFFF) / 65535.0;
}

// Stretches the values to 0..255 around their mean with the given spread.
std::vector<uint8_t> Render(const std::function<double(int, int)>& f, double spread)
{
    // The values are kept because the mean and the deviation must be known before the first pixel
    // can be scaled.
    std::vector<double> v(static_cast<size_t>(Size) * Size);
    double mean = 0.0;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x)
            mean += v[static_cast<size_t>(y) * Size + x] = f(x, y);
    mean /= v.size();
    double deviation = 0.0;
    // The standard deviation measures how strongly the pattern varies. The pattern must not be
    // constant, since the deviation is a divisor below.
    for (double a : v)
        deviation += (a - mean) * (a - mean);
    deviation = std::sqrt(deviation / v.size());
    std::vector<uint8_t> pixels(v.size());
    // The mean lands on 170 and one standard deviation moves the pixel by the spread. With a
    // spread of 50, a value one deviation above the mean gives 220, and two above give 270, which
    // is cut to 255. So the scale and offset of a pattern function don't matter, just the
    // proportions between its terms.
    for (size_t i = 0; i < v.size(); ++i)
        pixels[i] = static_cast<uint8_t>(std::clamp(std::lround(170.0 + (v[i] - mean) / deviation * spread), 0L, 255L));
    return pixels;
}

// One finished paper: a UTF-8 name and Size x Size grey bytes, row by row from the top.
struct Paper
{
    const char* Name;
    std::vector<uint8_t> Pixels;
};

// Each paper is a height function passed through Render. Cell and wave counts are whole numbers
// across the tile, which a new pattern must keep to repeat without a seam. The list order is the
// order in which WritePapers appends them.
std::vector<Paper> MakePapers()
{
    std::vector<Paper> papers;
    // Drawing paper, the paper a new brush meets first: an irregular tooth of
    // fibres and pits with no repeating structure inside the tile.
    papers.push_back({"Zeichenpapier", Render([](int x, int y) {
                          // The broad body has a small weight below, so the fine tooth of 4-pixel
                          // and 2-pixel cells dominates and no cloudy pattern stands out when the
                          // tile repeats.
                          const double body = Fractal(x, y, 16, 3, 71);
                          const double tooth = 0.5 * Noise(x, y, 64, 73) + Noise(x, y, 128, 75);
                          return 0.25 * body + tooth + 0.4 * White(x, y, 74);
                      }, 50.0)});
    // Woven canvas: crossing threads, 16 across the paper, with uneven yarn.
    papers.push_back({"Leinwand", Render([](int x, int y) {
                          // One full sine wave takes 16 pixels. Its absolute value below has two
                          // ridges per wave, so a ridge is 8 pixels wide.
                          const double u = 2.0 * Pi * 16.0 * x / Size, v = 2.0 * Pi * 16.0 * y / Size;
                          // Splits the tile into a checkerboard of 16 x 16 pixel squares and picks
                          // the thread direction on top in each. The 16 squares across are an even
                          // number, so the alternation also holds over the tile's edge.
                          const bool over = (static_cast<int>(std::floor(16.0 * x / Size))
                                             + static_cast<int>(std::floor(16.0 * y / Size))) % 2 == 0;
                          // The warp varies with x and so runs vertically; the weft varies with y
                          // and runs horizontally.
                          const double warp = std::fabs(std::sin(u)), weft = std::fabs(std::sin(v));
                          return (over ? warp : weft) + 0.35 * Fractal(x, y, 32, 2, 11) + 0.1 * White(x, y, 12);
                      }, 55.0)});
    // Rough watercolour paper: broad hollows and a sharp tooth.
    papers.push_back({"Aquarell rau", Render([](int x, int y) {
                          const double body = Fractal(x, y, 8, 4, 21);
                          // The cube below presses middle values down and leaves the peaks: 0.5
                          // becomes 0.125 but 0.9 still 0.729, which makes the tooth sharp.
                          const double tooth = Fractal(x, y, 64, 2, 23);
                          return body + 0.6 * std::pow(tooth, 3.0);
                      }, 60.0)});
    // Fine grain: small even speckles.
    papers.push_back({"Feinkorn", Render([](int x, int y) {
                          // With 128 cells a cell is 2 pixels wide, and the white part adds
                          // variation from pixel to pixel.
                          return 0.7 * Noise(x, y, 128, 31) + 0.3 * White(x, y, 32);
                      }, 45.0)});
    // Laid paper: fine horizontal laid lines and wider chain lines.
    papers.push_back({"Gerippt", Render([](int x, int y) {
                          // 64 waves down the tile put a laid line at every fourth pixel row.
                          const double laid = 0.5 + 0.5 * std::cos(2.0 * Pi * 64.0 * y / Size);
                          // Eight waves across give a chain line every 32 pixels. The power of 16
                          // narrows it: 4 pixels from its middle the value has dropped from 1 to
                          // about 0.08.
                          const double chain = std::pow(0.5 + 0.5 * std::cos(2.0 * Pi * 8.0 * x / Size), 16.0);
                          return laid + 0.8 * chain + 0.5 * Fractal(x, y, 16, 3, 41);
                      }, 40.0)});
    // Cold-pressed board: a soft, cloudy tooth.
    papers.push_back({"Karton matt", Render([](int x, int y) { return Fractal(x, y, 16, 5, 51); }, 50.0)});
    // Stucco: hard-edged cells like a rough plaster.
    papers.push_back({"Putz", Render([](int x, int y) {
                          // The rounding down to sixths turns the smooth noise into flat steps
                          // with hard edges: 0.49 becomes 0.33, while 0.51 becomes 0.5. The finer
                          // noise then roughens the flats.
                          const double n = Fractal(x, y, 32, 3, 61);
                          return std::floor(n * 6.0) / 6.0 + 0.2 * Noise(x, y, 128, 62);
                      }, 55.0)});
    return papers;
}

// Converts from hue, saturation and lightness to RGB, with a fixed saturation of 0.85. The result
// has 36 hues and 8 greys, the hues sorted by lightness first.
std::vector<TCVColorSetEntry> MakeColourSet()
{
    // Twelve hues in three strengths, then eight greys from white to black.
    std::vector<TCVColorSetEntry> colours;
    for (const double lightness : {0.35, 0.5, 0.7}) {
        for (int hue = 0; hue < 360; hue += 30) {
            // The distance between the largest and the smallest channel. It shrinks away from
            // lightness 0.5 so that no channel leaves 0..1: 0.85 at 0.5, 0.595 at 0.35 and 0.51 at
            // 0.7.
            const double c = (1.0 - std::fabs(2.0 * lightness - 1.0)) * 0.85;
            const double h = hue / 60.0;
            // The middle channel, which rises and falls between the main hues: 0 at hue 0, half of
            // c at 30 and all of c at 60.
            const double x = c * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
            double r = 0, g = 0, b = 0;
            // Each 60-degree sector decides which channel gets c, which gets x and which stays 0.
            // The default is the last sector, hues 300 and 330.
            switch (static_cast<int>(h)) {
            case 0: r = c; g = x; break;
            case 1: r = x; g = c; break;
            case 2: g = c; b = x; break;
            case 3: g = x; b = c; break;
            case 4: r = x; b = c; break;
            default: r = c; b = x; break;
            }
            // Shifts all three channels so that the middle between the largest and the smallest is
            // the lightness. Hue 0 at 0.5 has c = 0.85 and m = 0.075, which gives the bytes 236,
            // 19, 19.
            const double m = lightness - c / 2.0;
            auto byte = [m](double v) { return static_cast<uint8_t>(std::lround((v + m) * 255.0)); };
            colours.push_back({byte(r), byte(g), byte(b)});
        }
    }
    for (int i = 0; i < 8; ++i) {
        // Multiplying before the whole-number division makes the last grey exactly black: the
        // steps run 255, 219, 183 and so on to 0.
        const auto v = static_cast<uint8_t>(255 - i * 255 / 7);
        colours.push_back({v, v, v});
    }
    return colours;
}

// Returns false in every case, so a caller can write "success || Fail(...)" and get the message
// just when the left side failed.
bool Fail(const char* what)
{
    std::fprintf(stderr, "MakeFactoryContent: %s\n", what);
    return false;
}

// Builds the whole library in a temporary file and swaps it in at the end, so an error while
// appending leaves the previous library in place.
bool WritePapers(const QString& folder)
{
    const QString file = folder + QStringLiteral("/Default Papers.pap");
    const QString temporary = file + QStringLiteral(".new");
    // Papers are appended, so a temporary file left by an interrupted run would put its papers in
    // front of the new ones.
    QFile::remove(temporary);
    try {
        for (const Paper& paper : MakePapers()) {
            // The append call needs a variable for the offset; the value isn't used here.
            int32_t offset = 0;
            if (AppendPaperToFile(temporary, QString::fromUtf8(paper.Name), Size, Size, paper.Pixels.data(), offset)
                != TPaperAppendResult::Appended)
                return Fail("cannot append a paper");
        }
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    // QFile::rename doesn't replace an existing file, so the old library has to go first. That
    // happens after every paper was appended.
    QFile::remove(file);
    return QFile::rename(temporary, file) || Fail("cannot rename the paper file");
}

bool WriteColourSet(const QString& folder)
{
    // QSaveFile replaces the target in commit. If opening or writing fails, the chain stops before
    // commit and an existing file stays as it was.
    const QByteArray data = MakeColorSwatches(MakeColourSet());
    QSaveFile file(folder + QStringLiteral("/Grundfarben.aco"));
    return (file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit())
           || Fail("cannot write the colour set");
}

// Writes items to a library file through a temporary file.
bool WriteLibrary(const QString& file, const TCVPresetKind& kind, const std::vector<std::pair<QByteArray, int32_t>>& items)
{
    // Same course as in WritePapers: clear the leftover, append in order, then remove and rename.
    // The number paired with each item's bytes is where its data start, and the caller must work
    // it out from the item's layout.
    const QString temporary = file + QStringLiteral(".new");
    QFile::remove(temporary);
    try {
        for (const auto& [bytes, dataStart] : items) {
            int32_t offset = 0;
            if (AppendPresetItemToFile(kind, temporary, bytes, dataStart, offset) != TPresetAppendResult::Appended)
                return Fail("cannot append an item");
        }
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    QFile::remove(file);
    return QFile::rename(temporary, file) || Fail("cannot rename a library file");
}

bool WriteGradients(const QString& folder)
{
    // A few ramps of our own: the two colour-following kinds and some stops.
    struct Stop {
        // Runs from 0 to 1; the stops of a ramp must be listed in rising order, as neighbours
        // become segments.
        float Position;
        // The top byte is the alpha: FF in the opaque stops, 00 at the far end of the ramp that
        // fades out.
        uint32_t Colour;
    };
    // Type and Kind go into the record unchanged. Stops stays empty for the two kinds that follow
    // the current colours.
    struct Ramp {
        const char* Name;
        uint8_t Type;
        uint8_t Kind;
        std::vector<Stop> Stops;
    };
    const std::vector<Ramp> ramps = {
        {"Vordergrund zu Hintergrund", 0, gkForegroundToBackground, {}},
        {"Hintergrund transparent", 0, gkTransparentToBackground, {}},
        {"Abendrot", 0, gkSegments, {{0.0f, 0xFF1B1F4A}, {0.45f, 0xFFB8336A}, {0.75f, 0xFFF28C28}, {1.0f, 0xFFFFE08A}}},
        {"Meer", 2, gkSegments, {{0.0f, 0xFFE6FBFF}, {0.5f, 0xFF3FA7C9}, {1.0f, 0xFF0B2E59}}},
        {"Regenbogen", 0, gkSegments,
         {{0.0f, 0xFFE53935}, {0.2f, 0xFFFB8C00}, {0.4f, 0xFFFDD835}, {0.6f, 0xFF43A047}, {0.8f, 0xFF1E88E5},
          {1.0f, 0xFF8E24AA}}},
        {"Metall", 1, gkSegments, {{0.0f, 0xFF5E6470}, {0.5f, 0xFFF2F4F7}, {1.0f, 0xFF5E6470}}},
        {"Ausblenden", 2, gkSegments, {{0.0f, 0xFF000000}, {1.0f, 0x00000000}}},
    };
    std::vector<std::pair<QByteArray, int32_t>> items;
    for (const Ramp& ramp : ramps) {
        TCVGradientRecord record;
        GradientInitSegments(record, ramp.Kind);
        record.GradientType = ramp.Type;
        // Each pair of neighbouring stops makes one segment with its midpoint halfway, so four
        // stops give three segments. Starting at 1 makes an empty list add none. In the third ramp
        // the segments run 0 to 0.45, 0.45 to 0.75 and 0.75 to 1, and the second one blends by
        // sine, the others linearly.
        for (size_t i = 1; i < ramp.Stops.size(); ++i) {
            const Stop& a = ramp.Stops[i - 1];
            const Stop& b = ramp.Stops[i];
            GradientAddSegment(record, PixelToGradientColor(a.Colour), a.Position, (a.Position + b.Position) / 2.0f,
                               b.Position, PixelToGradientColor(b.Colour), i % 2 == 0 ? gbSine : gbLinear);
        }
        // The data start skips 8 leading bytes and the name field, and has to agree with what
        // ItemBytes puts in front.
        items.emplace_back(TCVGradientLibrary::ItemBytes(QString::fromUtf8(ramp.Name), record), 8 + PresetNameFieldSize);
    }
    return WriteLibrary(folder + QStringLiteral("/Default Gradients.grd"), TCVGradientLibrary::GradientKind, items);
}

// A coverage mask of the given size from a function of the position in -1..1.
std::vector<uint8_t> Mask(int size, const std::function<double(double, double)>& f)
{
    // One byte per pixel, row by row, from 0 for no coverage to 255 for full.
    std::vector<uint8_t> mask(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Samples at pixel centres, which keeps the mask symmetric: with 64 pixels the
            // outermost samples are at -0.984 and +0.984. The minus side of v is the top row.
            const double u = (x + 0.5) / size * 2.0 - 1.0, v = (y + 0.5) / size * 2.0 - 1.0;
            // The limit is applied here, so a function may return more than 1 and still give 255.
            mask[static_cast<size_t>(y) * size + x] = static_cast<uint8_t>(std::clamp(std::lround(f(u, v) * 255.0), 0L, 255L));
        }
    return mask;
}

// Computes four square tips as masks, packs each into an item and passes them to WriteLibrary. The
// names matter beyond this file's output: a brush variant refers to a tip by its name in
// CapturedTip.
bool WriteCapturedTips(const QString& folder)
{
    constexpr int Side = 64;
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> tips = {
        {"Kreide", Mask(Side, [](double u, double v) {
             // The distance from the centre makes the tip round. Grain between 0.55 and 1 fills
             // it, is halved beyond 0.8 and ends at 0.95.
             const double r = std::sqrt(u * u + v * v);
             return r > 0.95 ? 0.0 : (0.55 + 0.45 * White(int((u + 1) * 40), int((v + 1) * 40), 71)) * (r > 0.8 ? 0.5 : 1.0);
         })},
        {"Schwamm", Mask(Side, [](double u, double v) {
             const double r = std::sqrt(u * u + v * v);
             // Fractal expects paper pixels, so -1..1 is stretched to 0..256. Values up to 0.5
             // become holes, and the rest is scaled up: 0.75 gives 0.65, and 1 gives 1.3, which
             // Mask cuts to full coverage.
             const double n = Fractal((u + 1) * 128, (v + 1) * 128, 16, 3, 81);
             return r > 0.98 ? 0.0 : (n > 0.5 ? (n - 0.5) * 2.6 : 0.0);
         })},
        {"Borsten", Mask(Side, [](double u, double v) {
             // Eighteen ridges lie side by side across the tip, and the sixth power thins them to
             // separate hairs. Along v they fade to a little under half strength before they end
             // at 0.9.
             const double lines = std::pow(std::fabs(std::sin(u * 3.14159265358979 * 9.0)), 6.0);
             return std::fabs(v) > 0.9 ? 0.0 : lines * (1.0 - std::fabs(v) * 0.6);
         })},
        {"Kohle", Mask(Side, [](double u, double v) {
             // Weighting u by 1.6 makes the tip an upright bar: it reaches 0.95 in v but about
             // 0.59 in u.
             const double edge = std::max(std::fabs(u) * 1.6, std::fabs(v));
             return edge > 0.95 ? 0.0 : 0.4 + 0.6 * Fractal((u + 1) * 128, (v + 1) * 128, 32, 2, 91);
         })},
    };
    std::vector<std::pair<QByteArray, int32_t>> items;
    for (const auto& [name, mask] : tips) {
        // An item is the width and height as 32-bit numbers, the name field, then the mask. The
        // data start below skips the first two parts, so it must change with them.
        QByteArray bytes;
        char head[8];
        // A fixed byte order gives the same file on every machine.
        qToLittleEndian<int32_t>(Side, head);
        qToLittleEndian<int32_t>(Side, head + 4);
        bytes.append(head, 8);
        bytes += MakePresetNameField(QString::fromUtf8(name));
        bytes.append(reinterpret_cast<const char*>(mask.data()), static_cast<qsizetype>(mask.size()));
        items.emplace_back(bytes, 8 + PresetNameFieldSize);
    }
    return WriteLibrary(folder + QStringLiteral("/Default Captured.cbr"), TCVCapturedLibrary::CapturedKind, items);
}

bool WriteCustomShapes(const QString& folder)
{
    // Outer points at radius 1 alternate with inner ones. The first point is at (0, -1) and the
    // angle grows by half a turn divided by the spikes: five spikes give ten points 36 degrees
    // apart.
    auto star = [](int spikes, double inner) {
        std::vector<std::pair<float, float>> points;
        for (int i = 0; i < spikes * 2; ++i) {
            const double r = i % 2 == 0 ? 1.0 : inner, a = Pi * i / spikes - Pi / 2.0;
            points.emplace_back(float(r * std::cos(a)), float(r * std::sin(a)));
        }
        return points;
    };
    std::vector<std::pair<float, float>> heart;
    // The parameter stops one step short of a full turn, so the first point isn't repeated at the
    // end. The other outlines have no closing point either.
    for (int i = 0; i < 48; ++i) {
        const double t = 2.0 * Pi * i / 48;
        // The usual heart curve, divided by 16 to bring it to about -1..1, with y negated so that
        // the tip has the largest y: at half a turn it is 17 / 16 = 1.0625.
        heart.emplace_back(float(std::pow(std::sin(t), 3.0)),
                           float(-(13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t)) / 16.0));
    }
    const std::vector<std::pair<const char*, std::vector<std::pair<float, float>>>> shapes = {
        {"Stern", star(5, 0.4)},
        {"Sonne", star(12, 0.7)},
        {"Herz", heart},
        {"Pfeil", {{-1.0f, -0.3f}, {0.2f, -0.3f}, {0.2f, -0.8f}, {1.0f, 0.0f}, {0.2f, 0.8f}, {0.2f, 0.3f}, {-1.0f, 0.3f}}},
        {"Sechseck", star(3, 1.0)},
    };
    std::vector<std::pair<QByteArray, int32_t>> items;
    for (const auto& [name, points] : shapes) {
        // The name comes first here, then the point count, then x and y as 32-bit floats. The data
        // start is after the count: a ten-point star has 80 bytes from there.
        QByteArray bytes = MakePresetNameField(QString::fromUtf8(name));
        char value[4];
        qToLittleEndian<int32_t>(static_cast<int32_t>(points.size()), value);
        bytes.append(value, 4);
        for (const auto& [x, y] : points) {
            qToLittleEndian<float>(x, value);
            bytes.append(value, 4);
            qToLittleEndian<float>(y, value);
            bytes.append(value, 4);
        }
        items.emplace_back(bytes, PresetNameFieldSize + 4);
    }
    return WriteLibrary(folder + QStringLiteral("/Default Custom Shapes.cvh"), TCVCustomShapeLibrary::CustomShapeKind,
                        items);
}

bool WriteImageStamps(const QString& folder)
{
    // Sheets of four 64 x 64 frames: leaves and pebbles in a few shades.
    constexpr int Frame = 64;
    // Seed picks the shading noise, and Leaf chooses between the leaf and the pebble formulas for
    // outline and colour.
    struct Sheet {
        const char* Name;
        uint32_t Seed;
        bool Leaf;
    };
    std::vector<std::pair<QByteArray, int32_t>> items;
    for (const Sheet& s : {Sheet{"Blätter", 101, true}, Sheet{"Kiesel", 201, false}}) {
        TCVImageStampItem item;
        item.Name = QString::fromUtf8(s.Name);
        // The frames lie side by side, so the sheet is 256 x 64 pixels with four bytes each.
        item.SheetWidth = 4 * Frame;
        item.SheetHeight = Frame;
        item.FrameWidth = item.FrameHeight = Frame;
        item.FrameCount = 0;
        std::vector<uint8_t> pixels(static_cast<size_t>(item.SheetWidth) * item.SheetHeight * 4, 0);
        for (int f = 0; f < 4; ++f)
            for (int y = 0; y < Frame; ++y)
                for (int x = 0; x < Frame; ++x) {
                    const double u = (x + 0.5) / Frame * 2.0 - 1.0, v = (y + 0.5) / Frame * 2.0 - 1.0;
                    // Each frame turns the shape by another 45 degrees.
                    const double turn = f * Pi / 4.0;
                    // Turns the pixel position into the shape's own axes, so the outline formula
                    // below needs no angle: a runs along the shape, b across it.
                    const double a = u * std::cos(turn) + v * std::sin(turn), b = -u * std::sin(turn) + v * std::cos(turn);
                    // An ellipse equation that is below 1 inside and above 1 outside. The leaf
                    // reaches about 0.89 along and 0.5 across, the pebble about 0.84 and 0.71.
                    const double inside = s.Leaf ? (a * a) / 0.8 + (b * b) / 0.25 : (a * a + b * b * 1.4) / 0.7;
                    // The factor 6 sets the soft rim: full coverage up to a value of 5/6, falling
                    // to nothing at 1.
                    const double alpha = std::clamp((1.0 - inside) * 6.0, 0.0, 1.0);
                    // The noise is read at the sheet position, so each frame gets a different
                    // grain. A leaf also darkens away from its middle line.
                    const double shade = 0.7 + 0.3 * Fractal(x + f * Frame, y, 16, 3, s.Seed) - (s.Leaf ? 0.2 * std::fabs(b) : 0.0);
                    // Rows span the whole sheet, not one frame: frame 1, y = 2, x = 3 is pixel 2 *
                    // 256 + 64 + 3 = 579, at byte 2316.
                    uint8_t* p = pixels.data() + (static_cast<size_t>(y) * item.SheetWidth + f * Frame + x) * 4;
                    // The leaf's red rises from 0.25 to 0.85 over the four frames, which turns it
                    // from green to yellow. The pebble has one base colour.
                    const double r = s.Leaf ? 0.25 + 0.2 * f : 0.55, g = s.Leaf ? 0.55 : 0.5, bl = s.Leaf ? 0.15 : 0.45;
                    p[0] = static_cast<uint8_t>(std::lround(std::clamp(r * shade, 0.0, 1.0) * 255));
                    p[1] = static_cast<uint8_t>(std::lround(std::clamp(g * shade, 0.0, 1.0) * 255));
                    p[2] = static_cast<uint8_t>(std::lround(std::clamp(bl * shade, 0.0, 1.0) * 255));
                    // The colours above aren't multiplied by this alpha, so transparent pixels
                    // hold colour as well.
                    p[3] = static_cast<uint8_t>(std::lround(alpha * 255));
                }
        items.emplace_back(TCVImageStampLibrary::ItemBytes(item, pixels.data()), PresetNameFieldSize + 20);
    }
    return WriteLibrary(folder + QStringLiteral("/Default Imagestamps.ims"), TCVImageStampLibrary::ImageStampKind, items);
}

// ---- brushes

// One factory variant: its category, method and submethod by their registry
// keys and what sets it apart from the default brush.
struct BrushVariant
{
    // Used both as the file name and as the name inside the file; UTF-8, unlike the three keys
    // below, which are read as Latin-1.
    const char* Name;
    const char* Category;
    const char* Method;
    const char* Submethod;
    // Called after the defaults and the three keys are set, so it can override any of them and
    // needs to name just the differences.
    std::function<void(TCVBrushSettings&)> Adjust;
    // Null by default, so a variant without a captured tip can leave it out.
    const char* CapturedTip = nullptr;
};

// One category folder with its 24 x 24 icon: ink over a light ground where
// the coverage function of the position in -1..1 says.
struct BrushCategory
{
    // Names both the folder of the variants and the icon file next to it.
    const char* Folder;
    uint32_t Ink;  // 0xRRGGBB
    std::function<double(double, double)> Icon;
    std::vector<BrushVariant> Variants;
};

// Coverage of a disc around the origin, full up to 1/12 inside the radius r and zero from r on. In
// a 24-pixel icon 1/12 is one pixel, so the edge is smoothed over one pixel.
double Disc(double u, double v, double r)
{
    return std::clamp((r - std::sqrt(u * u + v * v)) * 12.0, 0.0, 1.0);
}

// Coverage of a stroke of the given width along the segment a-b.
double Segment(double u, double v, double ax, double ay, double bx, double by, double width)
{
    // Finds the nearest point on the segment. Limiting t to 0..1 keeps it between the ends, which
    // gives round caps. The two ends must differ, or the division is by zero.
    const double dx = bx - ax, dy = by - ay;
    const double t = std::clamp(((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    const double ex = u - (ax + t * dx), ey = v - (ay + t * dy);
    // The width is measured from the middle line to one side, so 0.16 draws a stroke 0.32 wide in
    // all.
    return std::clamp((width - std::sqrt(ex * ex + ey * ey)) * 12.0, 0.0, 1.0);
}

// The table WriteBrushes works through. The key strings aren't checked here: a misspelt one shows
// up when WriteBrushes looks it up. A number that a variant doesn't set keeps its value from
// InitBrushSettings.
std::vector<BrushCategory> MakeBrushCategories()
{
    using S = TCVBrushSettings;
    // The base tips are built with hardness 0, which makes every radial
    // profile peak at the centre; the soft variants therefore use the dull
    // profile and lay their dabs close together, so a stroke covers evenly.
    return {
        {"!Bleistifte!", 0x404040, [](double u, double v) { return std::max(Segment(u, v, -0.7, 0.7, 0.6, -0.6, 0.16), Disc(u + 0.75, v - 0.75, 0.12)); },
         {{"!Bleistift!", "Pixel", "Cover", "Flat Cover", [](S& s) { s.Size = 2; s.OpacityController = csPressure; s.SizeController = csNone; }},
          {"Weicher Bleistift", "Circular", "Buildup", "Grainy Hard Buildup", [](S& s) { s.Size = 5; s.Grain = 75; s.Opacity = 80; s.Profile = 1; s.Spacing = 15; }},
          {"Harter Bleistift", "Circular", "Cover", "Grainy Hard Cover", [](S& s) { s.Size = 3; s.Grain = 80; s.Opacity = 70; s.Profile = 4; s.Spacing = 25; }}}},
        {"!Radierer!", 0xC05050, [](double u, double v) { return (std::fabs(u) < 0.7 && std::fabs(v) < 0.35) ? 1.0 : 0.0; },
         {{"!Radiergummi!", "Circular", "Eraser", "Remove Soft Eraser", [](S& s) { s.Size = 30; s.SizeController = csNone; s.Profile = 1; s.Spacing = 8; }},
          {"Papierfarbe", "Circular", "Eraser", "Paper Soft Eraser", [](S& s) { s.Size = 20; s.Profile = 1; s.Spacing = 8; }},
          {"Körniger Radierer", "Circular", "Eraser", "Grainy Soft Eraser", [](S& s) { s.Size = 25; s.Grain = 100; s.Profile = 1; s.Spacing = 8; }}}},
        {"Rundpinsel", 0x3050A0, [](double u, double v) { return Disc(u, v, 0.7); },
         {{"Rund weich", "Circular", "Cover", "Soft Cover", [](S& s) { s.Size = 24; s.Profile = 1; s.Spacing = 8; }},
          {"Rund hart", "Circular", "Cover", "Flat Cover", [](S& s) { s.Size = 18; s.Profile = 4; s.Spacing = 15; }},
          {"Rund körnig", "Circular", "Cover", "Grainy Hard Cover", [](S& s) { s.Size = 30; s.Grain = 80; s.Profile = 1; s.Spacing = 8; }},
          {"Lasur", "Circular", "Mild-Cover", "Soft Mild-Cover", [](S& s) { s.Size = 40; s.Opacity = 40; s.Resaturation = 60; s.Bleed = 30; s.Profile = 1; s.Spacing = 8; }}}},
        {"Flachpinsel", 0x2F7F4F, [](double u, double v) { return Segment(u, v, -0.6, 0.6, 0.6, -0.6, 0.22); },
         {{"Flach breit", "Circular", "Cover", "Soft Cover", [](S& s) { s.Size = 40; s.AngleRatio = 25; s.Angle = 45; s.Profile = 1; s.Spacing = 4; }},
          {"Flach schmal", "Circular", "Cover", "Flat Cover", [](S& s) { s.Size = 20; s.AngleRatio = 35; s.Angle = 45; s.Spacing = 5; }},
          {"Aquarell flach", "Circular", "Mild-Cover", "Grainy Hard Mild-Cover", [](S& s) { s.Size = 45; s.AngleRatio = 30; s.Angle = 45; s.Profile = 3; s.Opacity = 50; s.Grain = 100; s.Dryout = 900; s.Spacing = 4; }}}},
        {"Airbrush", 0x8050A0, [](double u, double v) { return White(int((u + 1) * 12), int((v + 1) * 12), 5) < 0.9 - std::sqrt(u * u + v * v) ? 1.0 : 0.0; },
         {{"Airbrush fein", "Airbrush", "Buildup", "Soft Buildup", [](S& s) { s.Size = 20; s.AirbrushFlow = 60; s.Opacity = 100; s.Feature = 2; s.Profile = 1; s.ContinuousDraw = 1; }},
          {"Airbrush breit", "Airbrush", "Buildup", "Soft Buildup", [](S& s) { s.Size = 80; s.AirbrushFlow = 100; s.Opacity = 100; s.Feature = 12; s.Profile = 1; s.ContinuousDraw = 1; }},
          {"Pixel-Airbrush", "Pixel Airbrush", "Cover", "Flat Cover", [](S& s) { s.Size = 30; s.AirbrushFlow = 40; s.ContinuousDraw = 1; }}}},
        {"Wischer", 0xA07030, [](double u, double v) { return Segment(u, v + 0.2 * std::sin(u * 5.0), -0.8, 0.0, 0.8, 0.0, 0.18); },
         {{"Wischen weich", "Circular", "Smear", "Soft Smear", [](S& s) { s.Size = 25; s.Opacity = 100; s.Profile = 1; s.Spacing = 10; }},
          {"Wischen körnig", "Circular", "Smear", "Grainy Flat Smear", [](S& s) { s.Size = 30; s.Grain = 50; s.Profile = 1; s.Spacing = 10; }}}},
        {"Borstenpinsel", 0x6B3F1F, [](double u, double v) {
             // Five slightly sloping strokes, 0.25 apart. Taking the maximum instead of the sum
             // keeps overlapping edges from exceeding full coverage.
             double c = 0.0;
             for (int i = -2; i <= 2; ++i)
                 c = std::max(c, Segment(u, v, -0.7, i * 0.25, 0.7, i * 0.25 + 0.1, 0.06));
             return c; },
         {{"Borsten Öl", "Hairy Brush", "Cover", "Soft Cover", [](S& s) { s.Size = 30; s.BristleSize = 12; s.BristleClumpiness = 10; s.BristleProfile = 1; }},
          {"Borsten trocken", "Hairy Brush", "Cover", "Grainy Soft Cover", [](S& s) { s.Size = 35; s.BristleSize = 20; s.BristleClumpiness = 35; s.Grain = 50; s.Dryout = 400; }}}},
        {"Stempel", 0x508050, [](double u, double v) { return std::max(Disc(u + 0.35, v, 0.3), Disc(u - 0.35, v + 0.2, 0.3)); },
         {{"Bildstempel", "Imagestamp", "Cover", "Flat Cover", [](S& s) { s.Size = 60; s.Spacing = 120; s.ImageStampController = csRandom; s.JitterRate = 10; }},
          {"Kreidespitze", "Captured", "Cover", "Soft Cover", [](S& s) { s.Size = 30; s.Spacing = 25; s.AngleController = csRandom; }, "Kreide"}}},
        {"Klonen", 0x307080, [](double u, double v) { return std::max(Disc(u + 0.35, v + 0.3, 0.32), Disc(u - 0.35, v - 0.3, 0.32) * 0.6); },
         {{"Klonen weich", "Circular", "Clone", "Soft Clone", [](S& s) { s.Size = 30; s.CloneMode = 1; s.Profile = 1; s.Spacing = 10; }},
          {"Farbe klonen", "Circular", "Cover", "Soft Cover", [](S& s) { s.Size = 25; s.CloneColor = 1; s.CloneColorMode = 1; s.Profile = 1; s.Spacing = 10; }}}},
        {"Effekte", 0x909020, [](double u, double v) { return std::fabs(u) + std::fabs(v) < 0.5 || std::fabs(u * v) < 0.02 ? 1.0 : 0.0; },
         {{"Abdunkeln", "Circular", "Other", "Darken Other", [](S& s) { s.Size = 30; s.Opacity = 30; s.Profile = 1; s.Spacing = 10; }},
          {"Weichzeichnen", "Circular", "Other", "Blur Other", [](S& s) { s.Size = 25; s.Profile = 1; s.Spacing = 10; }},
          {"Farbvariation", "Circular", "Cover", "Soft Cover", [](S& s) { s.Size = 20; s.ColorVariation = 0; s.ColorRange1 = 20; s.ColorRange3 = 10; s.Profile = 1; s.Spacing = 8; }}}},
    };
}

bool WriteBrushes(const QString& folder)
{
    // The same key table serves for the lookups and for writing the files.
    const TCVBrushKeys keys = TCVBrushKeys::Complete();
    constexpr int IconSide = 24;
    for (const BrushCategory& category : MakeBrushCategories()) {
        const QString name = QString::fromUtf8(category.Folder);
        for (const BrushVariant& variant : category.Variants) {
            // A fresh set of defaults for each variant, so nothing carries over from the one
            // before.
            TCVBrushSettings settings;
            InitBrushSettings(settings);
            // The table is searched in upper case, so the spelling in the variants may mix cases.
            settings.BrushType = keys.IndexOfCategory(QString::fromLatin1(variant.Category).toUpper());
            settings.Method = keys.IndexOfMethod(QString::fromLatin1(variant.Method).toUpper());
            // Needs the method's index from the line above, because submethods are looked up
            // within their method.
            settings.Submethod = keys.IndexOfSubmethod(settings.Method, QString::fromLatin1(variant.Submethod).toUpper());
            // A negative index means that the key wasn't found. The message is then the variant's
            // name, which shows the entry to correct.
            if (settings.BrushType < 0 || settings.Method < 0 || settings.Submethod < 0)
                return Fail(variant.Name);
            variant.Adjust(settings);
            const QString variantName = QString::fromUtf8(variant.Name);
            const QString file = folder + QLatin1Char('/') + name + QLatin1Char('/') + variantName + QStringLiteral(".xml");
            // This has to come before the captured tip is added, as the parser below opens the
            // finished file, sets one more value in it and saves it again.
            if (!WriteBrushVariantXml(file, variantName, settings, &keys))
                return Fail("cannot write a brush variant");
            if (variant.CapturedTip != nullptr) {
                // The tip is named as the factory captured-tip library names it.
                TBrushFileParser parser(file, true);
                parser.WriteString(QStringLiteral("general-parameters"), QStringLiteral("general-captured"),
                                   QString::fromUtf8(variant.CapturedTip));
                parser.SaveToFile();
            }
        }
        const std::vector<uint8_t> mask = Mask(IconSide, category.Icon);
        TCVJpegPicture icon;
        icon.Width = icon.Height = IconSide;
        icon.Channels = 3;
        // The inner loop takes the ink's red, green and blue in turn, so the pixels come out as
        // three bytes in that order.
        for (uint8_t m : mask)
            for (int shift : {16, 8, 0}) {
                const int ink = (category.Ink >> shift) & 0xFF;
                // Mixes the light ground, 236, with the ink by the coverage; adding 127 rounds to
                // the nearest. Coverage 0 gives 236, 255 gives the ink, and 128 with an ink of 64
                // gives 150.
                icon.Pixels.push_back(static_cast<uint8_t>((236 * (255 - m) + ink * m + 127) / 255));
            }
        QSaveFile out(folder + QLatin1Char('/') + name + QStringLiteral(".jpg"));
        const QByteArray jpeg = EncodeJpeg(icon, 95);
        // An empty result means that the encoding failed. As with the colour set, commit is
        // reached after a complete write, so a failure leaves no partial icon.
        if (jpeg.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(jpeg) != jpeg.size() || !out.commit())
            return Fail("cannot write a brush category icon");
    }
    return true;
}

} // namespace

// Exits with 2 for a wrong call, 1 when a step failed and 0 when everything was written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeFactoryContent <Standard folder>\n");
        return 2;
    }
    const QString standard = QString::fromLocal8Bit(argv[1]);
    const QString papers = standard + QStringLiteral("/Papers");
    const QString colourSets = standard + QStringLiteral("/Color Sets");
    const QString gradients = standard + QStringLiteral("/Gradients");
    const QString captured = standard + QStringLiteral("/Captured");
    const QString shapes = standard + QStringLiteral("/Custom Shapes");
    const QString stamps = standard + QStringLiteral("/Imagestamp");
    const QString brushes = standard + QStringLiteral("/Brushes");
    // The brush folder holds only what is written here: categories of an
    // older build (renamed or dropped) go.
    QDir(brushes).removeRecursively();
    // mkpath also creates missing parents and accepts folders that exist. It runs after the brush
    // folder was removed, so that one is created again, empty. In the other folders just the files
    // of the same name are replaced.
    for (const QString& folder : {papers, colourSets, gradients, captured, shapes, stamps, brushes})
        if (!QDir().mkpath(folder))
            return Fail("cannot create the folders") ? 0 : 1;
    // The chain stops at the first writer that fails; that writer has printed its message, and the
    // libraries finished before it stay.
    return WritePapers(papers) && WriteColourSet(colourSets) && WriteGradients(gradients) && WriteCapturedTips(captured)
                   && WriteCustomShapes(shapes) && WriteImageStamps(stamps) && WriteBrushes(brushes)
               ? 0
               : 1;
}
