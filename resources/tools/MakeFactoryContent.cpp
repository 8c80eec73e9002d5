// Writes the program's factory library files below the given "Standard"
// folder: the default papers (grain textures made here from seamless
// procedural noise) and the factory colour sets. Everything is computed from
// fixed seeds, so every build writes the same bytes.

#include "presets/ColorSetLib.h"
#include "presets/PaperLib.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Size = 256;  // every paper is 256 x 256 and repeats without a seam
constexpr double Pi = 3.14159265358979323846;

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

double Lattice(int x, int y, int period, uint32_t seed)
{
    const int px = ((x % period) + period) % period, py = ((y % period) + period) % period;
    return (Hash(static_cast<uint32_t>(px), static_cast<uint32_t>(py), seed) & 0xFFFF) / 65535.0;
}

double Smooth(double t)
{
    return t * t * (3.0 - 2.0 * t);
}

// Value noise of the given cell count across the paper, wrapping at its edges.
double Noise(double x, double y, int cells, uint32_t seed)
{
    const double fx = x * cells / Size, fy = y * cells / Size;
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    const double tx = Smooth(fx - ix), ty = Smooth(fy - iy);
    const double a = Lattice(ix, iy, cells, seed), b = Lattice(ix + 1, iy, cells, seed);
    const double c = Lattice(ix, iy + 1, cells, seed), d = Lattice(ix + 1, iy + 1, cells, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

double Fractal(double x, double y, int cells, int octaves, uint32_t seed)
{
    double sum = 0.0, weight = 1.0, total = 0.0;
    for (int o = 0; o < octaves; ++o) {
        sum += Noise(x, y, cells << o, seed + o) * weight;
        total += weight;
        weight *= 0.5;
    }
    return sum / total;
}

double White(int x, int y, uint32_t seed)
{
    return (Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed) & 0xFFFF) / 65535.0;
}

// Stretches the values to 0..255 around their mean with the given spread.
std::vector<uint8_t> Render(const std::function<double(int, int)>& f, double spread)
{
    std::vector<double> v(static_cast<size_t>(Size) * Size);
    double mean = 0.0;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x)
            mean += v[static_cast<size_t>(y) * Size + x] = f(x, y);
    mean /= v.size();
    double deviation = 0.0;
    for (double a : v)
        deviation += (a - mean) * (a - mean);
    deviation = std::sqrt(deviation / v.size());
    std::vector<uint8_t> pixels(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        pixels[i] = static_cast<uint8_t>(std::clamp(std::lround(170.0 + (v[i] - mean) / deviation * spread), 0L, 255L));
    return pixels;
}

struct Paper
{
    const char* Name;
    std::vector<uint8_t> Pixels;
};

std::vector<Paper> MakePapers()
{
    std::vector<Paper> papers;
    // Woven canvas: crossing threads, 16 across the paper, with uneven yarn.
    papers.push_back({"Leinwand", Render([](int x, int y) {
                          const double u = 2.0 * Pi * 16.0 * x / Size, v = 2.0 * Pi * 16.0 * y / Size;
                          const bool over = (static_cast<int>(std::floor(16.0 * x / Size))
                                             + static_cast<int>(std::floor(16.0 * y / Size))) % 2 == 0;
                          const double warp = std::fabs(std::sin(u)), weft = std::fabs(std::sin(v));
                          return (over ? warp : weft) + 0.35 * Fractal(x, y, 32, 2, 11) + 0.1 * White(x, y, 12);
                      }, 55.0)});
    // Rough watercolour paper: broad hollows and a sharp tooth.
    papers.push_back({"Aquarell rau", Render([](int x, int y) {
                          const double body = Fractal(x, y, 8, 4, 21);
                          const double tooth = Fractal(x, y, 64, 2, 23);
                          return body + 0.6 * std::pow(tooth, 3.0);
                      }, 60.0)});
    // Fine grain: small even speckles.
    papers.push_back({"Feinkorn", Render([](int x, int y) {
                          return 0.7 * Noise(x, y, 128, 31) + 0.3 * White(x, y, 32);
                      }, 45.0)});
    // Laid paper: fine horizontal laid lines and wider chain lines.
    papers.push_back({"Gerippt", Render([](int x, int y) {
                          const double laid = 0.5 + 0.5 * std::cos(2.0 * Pi * 64.0 * y / Size);
                          const double chain = std::pow(0.5 + 0.5 * std::cos(2.0 * Pi * 8.0 * x / Size), 16.0);
                          return laid + 0.8 * chain + 0.5 * Fractal(x, y, 16, 3, 41);
                      }, 40.0)});
    // Cold-pressed board: a soft, cloudy tooth.
    papers.push_back({"Karton matt", Render([](int x, int y) { return Fractal(x, y, 16, 5, 51); }, 50.0)});
    // Stucco: hard-edged cells like a rough plaster.
    papers.push_back({"Putz", Render([](int x, int y) {
                          const double n = Fractal(x, y, 32, 3, 61);
                          return std::floor(n * 6.0) / 6.0 + 0.2 * Noise(x, y, 128, 62);
                      }, 55.0)});
    return papers;
}

std::vector<TCVColorSetEntry> MakeColourSet()
{
    // Twelve hues in three strengths, then eight greys from white to black.
    std::vector<TCVColorSetEntry> colours;
    for (const double lightness : {0.35, 0.5, 0.7}) {
        for (int hue = 0; hue < 360; hue += 30) {
            const double c = (1.0 - std::fabs(2.0 * lightness - 1.0)) * 0.85;
            const double h = hue / 60.0;
            const double x = c * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
            double r = 0, g = 0, b = 0;
            switch (static_cast<int>(h)) {
            case 0: r = c; g = x; break;
            case 1: r = x; g = c; break;
            case 2: g = c; b = x; break;
            case 3: g = x; b = c; break;
            case 4: r = x; b = c; break;
            default: r = c; b = x; break;
            }
            const double m = lightness - c / 2.0;
            auto byte = [m](double v) { return static_cast<uint8_t>(std::lround((v + m) * 255.0)); };
            colours.push_back({byte(r), byte(g), byte(b)});
        }
    }
    for (int i = 0; i < 8; ++i) {
        const auto v = static_cast<uint8_t>(255 - i * 255 / 7);
        colours.push_back({v, v, v});
    }
    return colours;
}

bool Fail(const char* what)
{
    std::fprintf(stderr, "MakeFactoryContent: %s\n", what);
    return false;
}

bool WritePapers(const QString& folder)
{
    const QString file = folder + QStringLiteral("/Default Papers.pap");
    const QString temporary = file + QStringLiteral(".new");
    QFile::remove(temporary);
    try {
        for (const Paper& paper : MakePapers()) {
            int32_t offset = 0;
            if (AppendPaperToFile(temporary, QString::fromUtf8(paper.Name), Size, Size, paper.Pixels.data(), offset)
                != TPaperAppendResult::Appended)
                return Fail("cannot append a paper");
        }
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    QFile::remove(file);
    return QFile::rename(temporary, file) || Fail("cannot rename the paper file");
}

bool WriteColourSet(const QString& folder)
{
    const QByteArray data = MakeColorSwatches(MakeColourSet());
    QSaveFile file(folder + QStringLiteral("/Grundfarben.aco"));
    return (file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit())
           || Fail("cannot write the colour set");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeFactoryContent <Standard folder>\n");
        return 2;
    }
    const QString standard = QString::fromLocal8Bit(argv[1]);
    const QString papers = standard + QStringLiteral("/Papers");
    const QString colourSets = standard + QStringLiteral("/Color Sets");
    if (!QDir().mkpath(papers) || !QDir().mkpath(colourSets))
        return Fail("cannot create the folders") ? 0 : 1;
    return WritePapers(papers) && WriteColourSet(colourSets) ? 0 : 1;
}
