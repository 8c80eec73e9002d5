/*
 * Reads grey paper textures from library files and keeps a prepared copy of the active one for
 * grain lookups. A changed setting or active index leads to PrepareWorkingPaper, which reads the
 * stored pixels again and applies scale and tones, so adjustments never pile up on altered pixels.
 * The grain pointer, grain size and coordinate table derive from m_Working and must be rebuilt
 * whenever it changes. While there is no working paper, a single neutral pixel takes its place, so
 * GetGrainRow needs no special case. New papers come from a selection, converted to one grey byte
 * per pixel.
 */
#include "presets/PaperLib.h"

#include "foundation/CVExceptions.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/FileHelpers.h"
#include "paintcore/PaintCore_TipRotation.h"
#include "presets/PresetPreviewCacheLib.h"
#include "presets/PresetServices.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cmath>

TCVPaperLibrary* PaperLibrary = nullptr;

const TCVPresetKind TCVPaperLibrary::PaperKind = {
    "PA2",
    30,
    QStringLiteral(".pap"),
    QStringLiteral("Papers"),
    QStringLiteral("Default Papers.pap"),
    QStringLiteral("Custom Papers.pap"),
    QStringLiteral("Custom Papers.pap"),
    pckPapers,
    5,
    4,
    "Papier wird geladen: %s",
    "Eine Papierstruktur mit diesem Namen ist schon vorhanden.\rBitte wählen Sie einen anderen Namen für diese "
    "Papierstruktur.",
    PresetNameFieldSize,
    8 + PresetNameFieldSize + 1,
};

namespace {

// A named object because m_GrainPixels needs an address that stays valid for the whole program; it
// acts as a paper of 1 x 1 pixel.
const uint8_t NeutralPixel = TCVPaperLibrary::NeutralGrain;


} // namespace

TPaperAppendResult AppendPaperToFile(const QString& fileName, const QString& name, int32_t width, int32_t height,
                                     const uint8_t* pixels, int32_t& dataOffset)
{
    // Thrown before the file is touched, so bad arguments leave the library unchanged.
    if (width < 1 || height < 1 || pixels == nullptr)
        throw EFileError(std::string("a paper needs at least one pixel"));
    return AppendPresetItemToFile(TCVPaperLibrary::PaperKind, fileName, GreyItemBytes(name, width, height, pixels),
                                  8 + PresetNameFieldSize, dataOffset);
}

// Moves each grey away from the middle by its distance from 128 x contrast / 256, then adds the
// brightness and clamps. With contrast 128 and brightness 10, grey 64 becomes 64 - 32 + 10 = 42
// and grey 192 becomes 192 + 32 + 10 = 234. A negative contrast pulls greys towards the middle;
// zero for both changes nothing.
void BuildPaperToneTable(int32_t contrast, int32_t brightness, uint8_t tone[256])
{
    for (int32_t i = 0; i < 256; ++i) {
        const int64_t d = static_cast<int64_t>(std::abs(128 - i)) * contrast / 256;
        const int64_t v = i < 127 ? i - d + brightness : i + d + brightness;
        tone[i] = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
    }
}

TCVPaperLibrary::TCVPaperLibrary() : TCVGenericPresetLibrary(PaperKind)
{
    // Points the grain at the neutral pixel, so lookups work before a paper is chosen.
    RebuildCoordinateTable();
}

TCVPaperLibrary::~TCVPaperLibrary()
{
    TCVPaperLibrary::Clear();
}

void TCVPaperLibrary::Clear()
{
    TCVGenericPresetLibrary::Clear();
    m_Working.Release();
    // Releasing the working paper leaves m_GrainPixels pointing at storage that is gone; the
    // rebuild moves it to the neutral pixel.
    RebuildCoordinateTable();
}

void TCVPaperLibrary::RebuildCoordinateTable()
{
    if (m_Working.IsEmpty()) {
        m_GrainPixels = &NeutralPixel;
        m_GrainWidth = m_GrainHeight = 1;
    } else {
        m_GrainPixels = m_Working.Pixels.data();
        m_GrainWidth = m_Working.Width;
        m_GrainHeight = m_Working.Height;
    }
    // Coordinates may be negative, so the index is shifted: -CoordinateRange lands in entry 0.
    // Column and row wrap separately because the paper need not be square.
    for (int32_t i = -CoordinateRange; i <= CoordinateRange; ++i)
        m_Coordinates[i + CoordinateRange] = {Wrap(i, m_GrainWidth), Wrap(i, m_GrainHeight)};
}

void TCVPaperLibrary::GetGrainRow(int32_t x, int32_t y, int32_t count, uint8_t* grain) const
{
    const uint8_t* row = m_GrainPixels + static_cast<std::ptrdiff_t>(RowOf(y)) * m_GrainWidth;
    int32_t column = ColumnOf(x);
    while (count > 0) {
        // Copies up to the paper's right edge, then goes on from column 0 of the same row. On a
        // paper 100 wide, starting at column 90, a count of 250 is copied in runs of 10, 100, 100
        // and 40.
        const int32_t n = std::min(count, m_GrainWidth - column);
        std::memcpy(grain, row + column, static_cast<size_t>(n));
        grain += n;
        count -= n;
        column = 0;
    }
}

void TCVPaperLibrary::SetScale(float value)
{
    // An unchanged value returns early because each change costs a new read of the paper from its
    // file.
    if (value == m_Scale)
        return;
    m_Scale = value;
    PrepareWorkingPaper();
}

void TCVPaperLibrary::SetInvert(bool value)
{
    if (value == m_Invert)
        return;
    m_Invert = value;
    PrepareWorkingPaper();
}

void TCVPaperLibrary::SetContrast(int32_t value)
{
    if (value == m_Contrast)
        return;
    m_Contrast = value;
    PrepareWorkingPaper();
}

void TCVPaperLibrary::SetBrightness(int32_t value)
{
    if (value == m_Brightness)
        return;
    m_Brightness = value;
    PrepareWorkingPaper();
}

void TCVPaperLibrary::ActiveIndexChanged()
{
    // The fields are reset directly, not through the setters, so the new paper is read once
    // instead of once per setting.
    m_Scale = 1.0f;
    m_Invert = false;
    m_Contrast = 0;
    m_Brightness = 0;
    PrepareWorkingPaper();
}

void TCVPaperLibrary::PrepareWorkingPaper()
{
    // Without an active paper the working copy and its table stay as they are; only Clear drops
    // them.
    if (GetActiveIndex() < 0)
        return;
    LoadPaper(GetActiveIndex(), m_Working, false);
    // Needed even when the read failed: LoadPaper has already released the old pixels, and the
    // rebuild then falls back to the neutral pixel.
    RebuildCoordinateTable();
}

void TCVPaperLibrary::PreparePixels(TCVPresetPixelBuffer& buffer) const
{
    if (m_Scale != 1.0f && !buffer.IsEmpty()) {
        // Sides of at least 2; a scale that is no number, or a side beyond
        // what a paper can have, keeps the bounds.
        auto side = [this](int32_t size) {
            // In the default rounding mode halves go to the even neighbour: 5 x 0.5 = 2.5 gives 2,
            // while 7 x 0.5 = 3.5 gives 4.
            const double v = std::nearbyint(static_cast<double>(size) * m_Scale);
            if (std::isnan(v))
                return 2;
            // Clamped while still a double, since converting a value outside the int32 range is
            // undefined. An infinite scale ends at 32767.
            return static_cast<int32_t>(std::clamp(v, 2.0, 32767.0));
        };
        TCVTipBuffer source;
        source.View(buffer.Pixels.data(), buffer.Width, buffer.Height);
        TCVTipBuffer target;
        target.Width = side(buffer.Width);
        target.Height = side(buffer.Height);
        ScaleMaskBilinear(source, target);
        buffer.Width = target.Width;
        buffer.Height = target.Height;
        buffer.Pixels = std::move(target.Storage);
    }
    uint8_t tone[256];
    BuildPaperToneTable(m_Contrast, m_Brightness, tone);
    // Mirroring the table inverts the grey before contrast and brightness act, so brightness still
    // lightens an inverted paper. With brightness 20, grey 100 takes the tone of 155, which is
    // 175.
    if (m_Invert)
        for (int i = 0; i < 128; ++i)
            std::swap(tone[i], tone[255 - i]);
    for (uint8_t& p : buffer.Pixels)
        p = tone[p];
}

void TCVPaperLibrary::LoadPaper(int32_t index, TCVPresetPixelBuffer& buffer, bool raw) const
{
    // During an update the buffer is left untouched, not emptied, so the caller keeps its former
    // content.
    if (UpdateCount() > 0)
        return;
    buffer.Release();
    const TCVPaperItem* item = GetPaperItem(index);
    // A file changed since it was listed leaves the buffer with what it has.
    ReadPresetItemData(item, [&](TCVPresetStream& stream) {
        const int64_t size = static_cast<int64_t>(item->Width) * item->Height;
        stream.Require(size, "paper pixels");
        buffer.Pixels.resize(static_cast<size_t>(size));
        stream.Read(buffer.Pixels.data(), size);
        // The sizes are set only after the pixels were read in full, so a failed read never pairs
        // them with incomplete data.
        buffer.Width = item->Width;
        buffer.Height = item->Height;
        if (!raw)
            PreparePixels(buffer);
    });
}

std::unique_ptr<TCVPaperItem> TCVPaperLibrary::CreateItem(const QString& name, int32_t width, int32_t height)
{
    return CreateGreyItem<TCVPaperItem>(name, width, height);
}

bool TCVPaperLibrary::AddItem(std::unique_ptr<TCVPaperItem> item, const uint8_t* pixels)
{
    return AddGreyItemToUserFile(std::move(item), pixels);
}

bool TCVPaperLibrary::AddFromSelection(const QString& name, void* documentWindow)
{
    if (IndexOfName(name) != -1 || !PresetServices.CopySelectedLayerPixels)
        return false;
    TCVSelectedPixels selected;
    if (!PresetServices.CopySelectedLayerPixels(documentWindow, selected))
        return false;
    const int64_t count = static_cast<int64_t>(selected.Width) * selected.Height;
    // AddItem receives a bare pointer without a length, so the buffer must match the stated size
    // exactly.
    if (selected.Width < 1 || selected.Height < 1 || selected.BytesPerPixel < 1
        || static_cast<int64_t>(selected.Pixels.size()) != count * selected.BytesPerPixel)
        return false;
    std::vector<uint8_t> grey;
    // One byte per pixel is taken as grey directly; other layouts need the conversion service and
    // must have 3 or 4 bytes.
    if (selected.BytesPerPixel == 1) {
        grey = std::move(selected.Pixels);
    } else {
        if (!PresetServices.ConvertPixelBuffer || (selected.BytesPerPixel != 3 && selected.BytesPerPixel != 4))
            return false;
        grey = PresetServices.ConvertPixelBuffer(selected.Pixels, count, selected.BytesPerPixel == 3 ? 2 : 3, false, 1);
        if (static_cast<int64_t>(grey.size()) != count)
            return false;
    }
    return AddItem(CreateItem(name, selected.Width, selected.Height), grey.data());
}

std::unique_ptr<TCVPresetItem> TCVPaperLibrary::ReadItemHead(TCVPresetStream& stream)
{
    auto item = std::make_unique<TCVPaperItem>();
    ReadGreyItemHead(stream, *item, "paper");
    return item;
}

int64_t TCVPaperLibrary::ItemDataSize(const TCVPresetItem& item) const
{
    const auto& paper = static_cast<const TCVPaperItem&>(item);
    return static_cast<int64_t>(paper.Width) * paper.Height;
}

QImage TCVPaperLibrary::CreateWorkBitmap() const
{
    return CreateGreyWorkBitmap(PreviewImages().ImageSize);
}

void TCVPaperLibrary::DrawPreview(TCVPresetItem& item, TCVPresetStream& stream, QImage& bitmap)
{
    const auto& paper = static_cast<const TCVPaperItem&>(item);
    // A paper without pixels has no grain to show (and nothing to repeat).
    if (paper.Width < 1 || paper.Height < 1) {
        bitmap.fill(255);
        return;
    }
    // The paper's top-left corner at full size; a paper smaller than the
    // preview repeats.
    const int32_t rows = std::min(paper.Height, bitmap.height());
    // Only rows the preview can show are read. For a paper 500 wide and 300 high and a preview 64
    // high, that is 64 x 500 = 32000 bytes, and the next line skips the other 118000 so the stream
    // ends behind this paper's pixels.
    const QByteArray top = stream.ReadBytes(static_cast<int64_t>(rows) * paper.Width);
    stream.Skip(ItemDataSize(item) - top.size());
    for (int32_t r = 0; r < bitmap.height(); ++r) {
        const uchar* from = reinterpret_cast<const uchar*>(top.constData()) + static_cast<std::ptrdiff_t>(r % rows) * paper.Width;
        uchar* to = bitmap.scanLine(r);
        // The last tile is cut at the preview's edge: a paper 30 wide fills a preview 64 wide with
        // pieces of 30, 30 and 4 bytes.
        for (int32_t c = 0; c < bitmap.width(); c += paper.Width)
            std::memcpy(to + c, from, static_cast<size_t>(std::min(paper.Width, bitmap.width() - c)));
    }
}
