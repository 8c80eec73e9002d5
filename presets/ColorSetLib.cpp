/*
 * Turns version-1 colour swatch bytes into an ordered colour list and back, and edits, sorts or
 * gathers that list from a bitmap. ParseColorSwatches and MakeColorSwatches work on bytes alone,
 * while the library methods around them do the file access and own m_Colors. Loading and capturing
 * gather their colours in a local vector first, so a damaged file or a cancelled capture leaves
 * the set as it was. The destructor writes the set back to the user file that LoadUserSet reads.
 */
#include "presets/ColorSetLib.h"

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_TileTypes.h"
#include "foundation/AppEnvironment.h"
#include "foundation/FileHelpers.h"
#include "platform/CVSaveFile.h"
#include "presets/PresetServices.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

TCVColorSetLibrary* ColorSetLibrary = nullptr;

namespace {

// Five 2-byte words: the colour space at 0, the channels at 2, 4 and 6, and a last word at 8 that
// reading passes over and writing sets to 0.
constexpr int64_t SwatchEntrySize = 10;

// The row count is fixed by the header constant: a row too many does not compile, but a row too
// few would silently be filled up with black. Some colours occur twice, such as 223, 0, 41, so a
// colour does not identify its position.
const uint8_t BuiltInColors[TCVColorSetLibrary::BuiltInColorCount][3] = {
    {255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255}, {0, 0, 255}, {255, 0, 255}, {255, 255, 255},
    {230, 230, 230}, {217, 217, 217}, {204, 204, 204}, {191, 191, 191}, {179, 179, 179}, {166, 166, 166},
    {153, 153, 153}, {140, 140, 140}, {128, 128, 128}, {223, 0, 41}, {249, 244, 0}, {0, 159, 98},
    {0, 178, 235}, {61, 17, 123}, {226, 0, 127}, {115, 115, 115}, {102, 102, 102}, {89, 89, 89},
    {77, 77, 77}, {64, 64, 64}, {51, 51, 51}, {38, 38, 38}, {26, 26, 26}, {13, 13, 13}, {0, 0, 0},
    {243, 158, 119}, {246, 181, 128}, {249, 205, 138}, {255, 249, 157}, {199, 225, 158}, {168, 213, 157},
    {137, 202, 157}, {140, 204, 202}, {141, 207, 244}, {148, 170, 214}, {149, 149, 198}, {150, 129, 183},
    {174, 136, 184}, {199, 144, 186}, {244, 160, 189}, {244, 159, 155}, {234, 107, 72}, {240, 148, 80},
    {245, 183, 87}, {253, 246, 102}, {169, 212, 109}, {120, 196, 112}, {47, 180, 114}, {60, 184, 181},
    {63, 187, 239}, {95, 138, 197}, {102, 110, 176}, {106, 79, 154}, {142, 86, 155}, {175, 93, 156},
    {237, 107, 158}, {236, 107, 118}, {223, 0, 41}, {231, 101, 26}, {238, 156, 0}, {249, 244, 0},
    {125, 198, 34}, {0, 176, 59}, {0, 159, 98}, {0, 164, 158}, {0, 178, 235}, {0, 105, 179},
    {50, 67, 149}, {61, 17, 123}, {102, 9, 123}, {146, 0, 123}, {226, 0, 127}, {225, 0, 87},
    {150, 0, 24}, {155, 65, 14}, {160, 104, 0}, {168, 164, 0}, {82, 132, 19}, {0, 117, 36}, {0, 105, 63},
    {0, 109, 105}, {0, 119, 158}, {0, 68, 119}, {30, 42, 99}, {38, 7, 81}, {66, 4, 81}, {97, 0, 81},
    {152, 0, 83}, {151, 0, 56}, {108, 0, 14}, {112, 45, 7}, {116, 74, 0}, {122, 119, 0}, {58, 95, 11},
    {0, 84, 24}, {0, 75, 44}, {0, 78, 75}, {0, 85, 114}, {0, 47, 85}, {19, 28, 70}, {25, 4, 57},
    {46, 2, 57}, {68, 0, 57}, {110, 0, 59}, {109, 0, 38}, {203, 185, 156}, {185, 139, 117},
    {118, 100, 85}, {82, 68, 60}, {51, 42, 41}, {200, 164, 110}, {169, 131, 79}, {140, 102, 54},
    {115, 77, 34}, {91, 55, 20},
};

// Does not check pos against the size; the parser compares the size before it reads.
uint16_t ReadWord(const QByteArray& data, int64_t pos)
{
    return qFromBigEndian<uint16_t>(data.constData() + pos);
}

// A swatch channel to a byte: x (1/257 in single precision), rounded, low byte kept.
uint8_t ChannelByte(uint16_t value)
{
    // A byte stored as byte x 257 comes back unchanged: 128 is stored as 32896, which gives 128
    // again. Other values go to the nearest level, so 200 gives 0.78 and becomes 1. The largest
    // word, 65535, gives 255.
    return static_cast<uint8_t>(std::lrint(static_cast<float>(value) * 0.0038910506f) & 0xFF);
}

// Red ends up in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 223, 0, 41 becomes 0xDF0029.
// The finder and SetColor take colours apart by the same layout.
uint32_t Pack(uint8_t red, uint8_t green, uint8_t blue)
{
    return (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
}

// The colours found so far, searched for one within the threshold of a pixel:
// exact at threshold 0, else in cells of threshold + 1 levels, where a match
// can only lie in the pixel's cell or its neighbours.
class TColorFinder
{
public:
    explicit TColorFinder(int32_t threshold) : m_Threshold(threshold), m_Cell(threshold + 1) {}

    void Add(uint8_t r, uint8_t g, uint8_t b)
    {
        // With threshold 7 a cell spans 8 levels: 20 lies in cell 2 and 27 in cell 3, so levels 7
        // apart are at most one cell apart. Narrower cells would let a match lie two cells away
        // and be missed.
        if (m_Threshold == 0)
            m_Exact.insert(Pack(r, g, b));
        else
            m_Cells[CellKey(r / m_Cell, g / m_Cell, b / m_Cell)].push_back(Pack(r, g, b));
    }

    bool Contains(uint8_t r, uint8_t g, uint8_t b) const
    {
        if (m_Threshold < 0)
            return false;
        if (m_Threshold == 0)
            return m_Exact.count(Pack(r, g, b)) != 0;
        const int cr = r / m_Cell, cg = g / m_Cell, cb = b / m_Cell;
        for (int dr = -1; dr <= 1; ++dr)
            for (int dg = -1; dg <= 1; ++dg)
                for (int db = -1; db <= 1; ++db) {
                    // No colour lies below index 0, and as an unsigned number -1 would spill over
                    // the other fields of the key.
                    if (cr + dr < 0 || cg + dg < 0 || cb + db < 0)
                        continue;
                    const auto it = m_Cells.find(CellKey(cr + dr, cg + dg, cb + db));
                    if (it == m_Cells.end())
                        continue;
                    // Sharing or neighbouring a cell is not yet a match: with threshold 7, levels
                    // 20 and 28 lie in neighbouring cells but differ by 8. Each channel has to be
                    // within the threshold by itself; the differences are not added up.
                    for (const uint32_t c : it->second)
                        if (std::abs(int((c >> 16) & 0xFF) - r) <= m_Threshold
                            && std::abs(int((c >> 8) & 0xFF) - g) <= m_Threshold
                            && std::abs(int(c & 0xFF) - b) <= m_Threshold)
                            return true;
                }
        return false;
    }

private:
    // Cells are used from threshold 1 on, so they span at least 2 levels and a neighbour's index
    // reaches 128 at most. Each index therefore fits its 8 bits and two cells cannot share a key.
    static uint32_t CellKey(int r, int g, int b) { return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b); }

    int32_t m_Threshold;
    int32_t m_Cell;
    // Filled at threshold 0, where one lookup answers the question.
    std::unordered_set<uint32_t> m_Exact;
    // Filled at the other thresholds; maps a cell to the packed colours in it.
    std::unordered_map<uint32_t, std::vector<uint32_t>> m_Cells;
};

} // namespace

// New colours go behind those already in the vector. For another version error is left as passed
// and version1 is false, which is how LoadFromFile tells a foreign version from a damaged
// version-1 file.
bool ParseColorSwatches(const QByteArray& data, std::vector<TCVColorSetEntry>& colours, bool& version1,
                        QString& error)
{
    version1 = false;
    if (data.size() < 2) {
        error = QStringLiteral("the file holds no version word");
        return false;
    }
    if (ReadWord(data, 0) != 1)
        return false;
    version1 = true;
    if (data.size() < 4) {
        error = QStringLiteral("the file holds no entry count");
        return false;
    }
    const int64_t count = ReadWord(data, 2);
    // 122 entries need 4 + 1220 = 1224 bytes. Bytes behind the last entry are accepted, because a
    // version-2 part may follow there.
    if (4 + count * SwatchEntrySize > data.size()) {
        error = QStringLiteral("the file ends before its %1 entries").arg(count);
        return false;
    }
    std::vector<TCVColorSetEntry> read;
    read.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        const int64_t pos = 4 + i * SwatchEntrySize;
        // Colour space 0 is RGB. A file holding just CMYK entries therefore succeeds and adds no
        // colour.
        if (ReadWord(data, pos) != 0)
            continue;
        read.push_back({ChannelByte(ReadWord(data, pos + 2)), ChannelByte(ReadWord(data, pos + 4)),
                        ChannelByte(ReadWord(data, pos + 6))});
    }
    colours.insert(colours.end(), read.begin(), read.end());
    return true;
}

QByteArray MakeColorSwatches(const std::vector<TCVColorSetEntry>& colours)
{
    const size_t count = std::min<size_t>(colours.size(), TCVColorSetLibrary::MaxFileColors);
    QByteArray data(static_cast<qsizetype>(4 + count * SwatchEntrySize), '\0');
    char* p = data.data();
    qToBigEndian<uint16_t>(1, p);
    // The count word, high byte first: 300 colours give the bytes 1 and 44.
    p[2] = static_cast<char>(count / 256);
    p[3] = static_cast<char>(count % 256);
    for (size_t i = 0; i < count; ++i) {
        char* e = p + 4 + i * SwatchEntrySize;
        qToBigEndian<uint16_t>(0, e);
        // Multiplying by 257 repeats the byte in both halves, 0x80 to 0x8080, so 255 reaches the
        // full 65535 and ChannelByte gets the same byte back.
        qToBigEndian<uint16_t>(static_cast<uint16_t>(colours[i].Red * 257), e + 2);
        qToBigEndian<uint16_t>(static_cast<uint16_t>(colours[i].Green * 257), e + 4);
        qToBigEndian<uint16_t>(static_cast<uint16_t>(colours[i].Blue * 257), e + 6);
        qToBigEndian<uint16_t>(0, e + 8);
    }
    return data;
}

// Saving has to come before Clear, since SaveToFile writes nothing for an empty set.
// AppEnvironment must still hold the profile folder at this point.
TCVColorSetLibrary::~TCVColorSetLibrary()
{
    SaveToFile(UserFilePath());
    Clear();
}

QString TCVColorSetLibrary::UserFilePath()
{
    // The base folder is joined by plain concatenation, so it has to end in a separator.
    return JoinPath(AppEnvironment.ProfileBaseFolder + QStringLiteral("Corvenna Studio/2.0"), ColorSetFileName);
}

// Runs the handler at once, inside the changing call, so callers update m_Colors first. Clear and
// AppendColor do not come here.
void TCVColorSetLibrary::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TCVColorSetLibrary::LoadUserSet()
{
    // The built-in colours come in when the user file is absent. When it exists but LoadFromFile
    // answers false, the set stays as it is.
    try {
        const QString path = UserFilePath();
        if (QFileInfo::exists(path))
            LoadFromFile(path, false);
        else
            LoadDefaultSet(false);
    } catch (const std::exception&) {
        PresetShowUnknownError(true, 11);
    }
}

bool TCVColorSetLibrary::LoadFromFile(const QString& path, bool append)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    // Nothing past the largest version-1 part is ever read.
    const QByteArray data = file.read(4 + MaxFileColors * SwatchEntrySize);
    std::vector<TCVColorSetEntry> read;
    bool version1 = false;
    QString error;
    if (!ParseColorSwatches(data, read, version1, error)) {
        // Fewer than 2 bytes leave version1 false too, so the size is asked as well to count such
        // a file as damaged.
        if (version1 || data.size() < 2)
            return false;  // damaged: the set stays as it was
        // Another version counts as a file without colours: the answer is true and, unless
        // appending, the set is empty afterwards.
        if (!append)
            Clear();
        return true;
    }
    if (!append)
        Clear();
    m_Colors.insert(m_Colors.end(), read.begin(), read.end());
    Changed();
    return true;
}

bool TCVColorSetLibrary::SaveToFile(const QString& path) const
{
    // An empty set succeeds without touching the disk, so a file saved earlier stays and is read
    // at the next start.
    if (m_Colors.empty())
        return true;
    const QByteArray data = MakeColorSwatches(m_Colors);
    return SaveFileWhole(path, data);
}

bool TCVColorSetLibrary::LoadDefaultSet(bool append)
{
    if (!append)
        Clear();
    for (const auto& c : BuiltInColors)
        m_Colors.push_back({c[0], c[1], c[2]});
    Changed();
    return true;
}

bool TCVColorSetLibrary::SortColors(int32_t component, bool reverse)
{
    if (component < 0 || component > 2)
        return false;
    // Holds the sort key beside its colour, so the conversion runs once per colour instead of
    // twice per comparison.
    struct Keyed
    {
        float Key;
        TCVColorSetEntry Colour;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(m_Colors.size());
    for (const TCVColorSetEntry& c : m_Colors) {
        float hsl[3];
        RGBToHSL(TEngineColor(Pack(c.Red, c.Green, c.Blue)), hsl[0], hsl[1], hsl[2]);
        keyed.push_back({hsl[component], c});
    }
    // Neighbours swap only when the second is greater: descending, and stable.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.Key > b.Key; });
    for (size_t i = 0; i < keyed.size(); ++i)
        m_Colors[i] = keyed[i].Colour;
    // Turns the whole sequence round, equal keys included: 0.5, 0.2 (first), 0.2 (second) becomes
    // 0.2 (second), 0.2 (first), 0.5.
    if (reverse)
        std::reverse(m_Colors.begin(), m_Colors.end());
    Changed();
    return true;
}

// Leaves OnChange to the caller; AddColor is the form that notifies. The answer is the new
// colour's index.
int32_t TCVColorSetLibrary::AppendColor(uint8_t red, uint8_t green, uint8_t blue)
{
    m_Colors.push_back({red, green, blue});
    return GetCount() - 1;
}

void TCVColorSetLibrary::AddColor(uint8_t red, uint8_t green, uint8_t blue)
{
    AppendColor(red, green, blue);
    Changed();
}

void TCVColorSetLibrary::Clear()
{
    m_Colors.clear();
}

// In a set of three, index -5 removes the first colour and 99 the third. The empty set has to be
// turned away first, because clamp needs an upper bound not below 0.
bool TCVColorSetLibrary::DeleteColor(int32_t index)
{
    if (m_Colors.empty())
        return false;
    index = std::clamp(index, 0, GetCount() - 1);
    m_Colors.erase(m_Colors.begin() + index);
    Changed();
    return true;
}

TRGBTriple TCVColorSetLibrary::GetColor(int32_t index) const
{
    if (m_Colors.empty())
        return {0, 0, 0};
    const TCVColorSetEntry& c = m_Colors[static_cast<size_t>(std::clamp(index, 0, GetCount() - 1))];
    return {c.Blue, c.Green, c.Red};
}

void TCVColorSetLibrary::SetColor(int32_t index, TEngineColor packed)
{
    if (m_Colors.empty())
        return;
    const uint32_t v = static_cast<uint32_t>(packed);
    // The narrowing casts keep the low 8 bits, so whatever lies above bit 23 is ignored:
    // 0xFFDF0029 sets 223, 0, 41.
    m_Colors[static_cast<size_t>(std::clamp(index, 0, GetCount() - 1))] = {
        static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    Changed();
}

bool TCVColorSetLibrary::CaptureFromBitmap(TFGEBitmap* bitmap, const TFGERect& rect, bool append, float tolerance,
                                           const std::function<bool()>& cancelled)
{
    if (bitmap == nullptr)
        return false;
    // Unlock stands at the end and no return lies between, so a new early exit here would have to
    // release the lock itself.
    bitmap->Lock();
    // When appending, the present colours go into the finder too and keep near matches out.
    // m_Colors itself is untouched until the scan is complete.
    std::vector<TCVColorSetEntry> found = append ? m_Colors : std::vector<TCVColorSetEntry>();
    // A tolerance of 0.1 gives 0.05 x 150 = 7.5, used as 7 whole levels; from 2 upwards it stays
    // at 150.
    const float threshold = std::min(tolerance / 2.0f, 1.0f) * 150.0f;
    // Channels differ by whole levels: within the threshold means within its integer part.
    TColorFinder finder(std::isnan(threshold) ? -1 : static_cast<int32_t>(std::floor(threshold)));
    for (const TCVColorSetEntry& c : found)
        finder.Add(c.Red, c.Green, c.Blue);

    if (PresetServices.BeginProgress)
        PresetServices.BeginProgress(-1);
    if (PresetServices.SetProgressStepCount)
        PresetServices.SetProgressStepCount((rect.Bottom - rect.Top) / 64);

    bool stopped = false;
    const int bytes = bitmap->BytesPerPixel();
    const uint8_t format = bitmap->Format();
    // Clips the rectangle to the bitmap, with right and bottom exclusive. A rectangle wholly
    // outside leaves the loops without a pass.
    const int32_t left = std::max(rect.Left, 0), top = std::max(rect.Top, 0);
    const int32_t right = std::min(rect.Right, bitmap->Width()), bottom = std::min(rect.Bottom, bitmap->Height());
    // For another pixel format nothing is read, and the code below still completes: without append
    // the set becomes a single black.
    if ((format == pfRGB || format == pfRGBA) && bitmap->TileManager() != nullptr) {
        std::vector<uint8_t> block(static_cast<size_t>(64) * 64 * bytes);
        bool havePrevious = false;
        uint32_t previous = 0;
        for (int32_t y = top; y < bottom && !stopped; y += 64) {
            const int32_t h = std::min(64, bottom - y);
            for (int32_t x = left; x < right; x += 64) {
                const int32_t w = std::min(64, right - x);
                // The corners passed are inclusive, hence the -1. A width of 100 gives blocks of
                // 64 and 36 pixels; the rows of the narrow one are packed 36 x bytes apart, which
                // is the stride the row pointer below uses.
                TileManagerReadRect(bitmap->TileManager(), x, y, x + w - 1, y + h - 1, block.data(),
                                    static_cast<std::ptrdiff_t>(w) * bytes);
                for (int32_t row = 0; row < h; ++row) {
                    const uint8_t* p = block.data() + static_cast<size_t>(row) * w * bytes;
                    for (int32_t col = 0; col < w; ++col, p += bytes) {
                        if (format == pfRGBA && p[3] == 0)
                            continue;
                        const uint32_t packed = Pack(p[2], p[1], p[0]);
                        // havePrevious is needed because packed black is 0, the starting value of
                        // previous: without it a leading black pixel would be lost.
                        if (havePrevious && packed == previous)
                            continue;  // a run of one colour needs one search
                        previous = packed;
                        havePrevious = true;
                        // The first colour met stands for those near it, so the result depends on
                        // the scan order. At threshold 7, greys 0, 7 and 14 leave 0 and 14: 7 is
                        // too close to 0, and 14 is compared with 0, not with the dropped 7.
                        if (!finder.Contains(p[2], p[1], p[0])) {
                            found.push_back({p[2], p[1], p[0]});
                            finder.Add(p[2], p[1], p[0]);
                        }
                    }
                }
            }
            if (PresetServices.StepProgress)
                PresetServices.StepProgress();
            // Asked after the last row as well, so a true answer there still discards the complete
            // result.
            if (cancelled && cancelled())
                stopped = true;
        }
    }
    if (PresetServices.EndProgress)
        PresetServices.EndProgress();
    if (!stopped) {
        if (found.empty())
            found.push_back({0, 0, 0});
        m_Colors = std::move(found);
        Changed();
    }
    bitmap->Unlock();
    return !stopped;
}
