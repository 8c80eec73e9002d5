/*
 * Keeps preview bitmaps in a cache file through two memory buffers: the old content, which is only
 * read, and the new content, which is built up entry by entry. After Open, Find selects an old
 * entry and ReadBitmap takes its BMPs in stored order; BeginEntry and then AddBitmap write a new
 * one. Save writes only the new buffer, so an entry must be added again to survive, and then
 * closes the cache. The free functions draw the placeholder pattern, the preview letter and
 * clipped blends.
 */
#include "presets/PresetPreviewCacheLib.h"

#include "engine/FGE_Composite.h"
#include "engine/FGE_Types.h"
#include "platform/CVSaveFile.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

TCVPresetImgCache* PresetImgCache = nullptr;

namespace {

constexpr int64_t BmpFileHeaderSize = 14;
constexpr int64_t BmpInfoHeaderEnd = 26;  // width at 18, height at 22

// Does no bounds check: four bytes must follow pos. The position need not be aligned.
int32_t ReadInt32(const QByteArray& data, int64_t pos)
{
    return qFromLittleEndian<int32_t>(data.constData() + pos);
}

void WriteInt32(QByteArray& data, int64_t pos, int32_t value)
{
    qToLittleEndian<int32_t>(value, data.data() + pos);
}

// Packed without padding: kind at 0, key at 1, next at 5, count at 9. Find and AddBitmap rely on
// these offsets. next is the file position just past the entry's bitmaps.
void AppendRecord(QByteArray& data, uint8_t kind, int32_t key, int32_t next, int32_t count)
{
    char record[TCVPresetImgCache::RecordSize];
    record[0] = static_cast<char>(kind);
    qToLittleEndian<int32_t>(key, record + 1);
    qToLittleEndian<int32_t>(next, record + 5);
    qToLittleEndian<int32_t>(count, record + 9);
    data.append(record, sizeof record);
}

} // namespace

void TCVPresetImgCache::Open(const QString& fileName)
{
    m_Old.clear();
    m_New.clear();
    QFile file(fileName);
    // A file that is missing or cannot be opened leaves m_Old empty: each Find then fails, while
    // new entries can still be collected.
    if (file.exists() && file.open(QIODevice::ReadOnly))
        m_Old = file.readAll();
    m_New.append("CCP\x01", 4);
    m_New.append(4, '\0');
    m_RecordPos = -1;
    m_ReadPos = m_ReadEnd = 0;
    m_Open = true;
}

bool TCVPresetImgCache::Save(const QString& fileName)
{
    if (!m_Open)
        return true;
    bool written = true;
    // Open has already put the header here, so a session without entries still replaces the file
    // with a bare header.
    if (!m_New.isEmpty())
        written = SaveFileWhole(fileName, m_New);
    // The cache closes even when writing failed; the result is the only sign of it, and a second
    // Save returns true without doing anything.
    m_Old.clear();
    m_New.clear();
    m_RecordPos = -1;
    m_ReadPos = m_ReadEnd = 0;
    m_Open = false;
    return written;
}

bool TCVPresetImgCache::Find(int32_t key, uint8_t kind)
{
    // After a failed search the empty range makes ReadBitmap draw the placeholder instead of
    // reading from an earlier entry.
    m_ReadPos = m_ReadEnd = 0;
    if (!m_Open || m_Old.isEmpty())
        return false;
    const int64_t size = m_Old.size();
    int64_t pos = HeaderSize;
    while (pos <= size - RecordSize) {
        const uint8_t recordKind = static_cast<uint8_t>(m_Old.at(pos));
        const int32_t recordKey = ReadInt32(m_Old, pos + 1);
        const int64_t next = ReadInt32(m_Old, pos + 5);
        if (recordKind == kind && recordKey == key) {
            m_ReadPos = pos + RecordSize;
            // A damaged next can neither end the range before it starts nor carry it past the
            // file.
            m_ReadEnd = std::clamp<int64_t>(next, m_ReadPos, size);
            return true;
        }
        // Each step must move past the current record, or a damaged file could loop forever. A
        // next of exactly pos + RecordSize is an entry without bitmaps and is stepped over.
        if (next <= pos + RecordSize - 1)
            return false;
        pos = next;
    }
    return false;
}

void TCVPresetImgCache::BeginEntry(int32_t key, uint8_t kind)
{
    if (!m_Open)
        return;
    // The record is complete from the start, with count 0 and next at its own end, so no closing
    // call is needed.
    m_RecordPos = m_New.size();
    AppendRecord(m_New, kind, key, static_cast<int32_t>(m_RecordPos + RecordSize), 0);
}

void TCVPresetImgCache::AddBitmap(const QImage& bitmap)
{
    if (!m_Open || m_RecordPos < 0)
        return;
    QBuffer buffer(&m_New);
    // Append places the writing position at the end; otherwise the BMP would overwrite the header
    // and earlier entries.
    buffer.open(QIODevice::WriteOnly | QIODevice::Append);
    if (!bitmap.save(&buffer, "BMP")) {
        // A bitmap that cannot be stored keeps the count right: an empty BMP
        // header that reads back as a failed bitmap.
        m_New.append(BmpFileHeaderSize, '\0');
    }
    buffer.close();
    const int64_t end = m_New.size();
    // Both fields are patched after each bitmap, so the entry is consistent whenever Save comes.
    WriteInt32(m_New, m_RecordPos + 5, static_cast<int32_t>(end));
    WriteInt32(m_New, m_RecordPos + 9, ReadInt32(m_New, m_RecordPos + 9) + 1);
}

void TCVPresetImgCache::DiscardEntry()
{
    if (!m_Open || m_RecordPos < 0)
        return;
    // The current entry is the last thing in the buffer, so cutting here removes its record and
    // bitmaps. Position -1 makes AddBitmap do nothing until the next BeginEntry.
    m_New.truncate(m_RecordPos);
    m_RecordPos = -1;
}

void TCVPresetImgCache::ReadBitmap(QImage& bitmap)
{
    // With no old content the bitmap is left untouched; the placeholder is drawn only when there
    // is a cache to read from.
    if (!m_Open || m_Old.isEmpty())
        return;
    const int64_t left = m_ReadEnd - m_ReadPos;
    bool loaded = false;
    if (left >= BmpInfoHeaderEnd && m_Old.at(m_ReadPos) == 'B' && m_Old.at(m_ReadPos + 1) == 'M') {
        const int64_t size = static_cast<uint32_t>(ReadInt32(m_Old, m_ReadPos + 2));
        if (size >= BmpInfoHeaderEnd && size <= left) {
            // The stored size must be the size asked for, so that nothing
            // decodes into a picture larger than the preview.
            const int64_t width = ReadInt32(m_Old, m_ReadPos + 18);
            const int64_t height = ReadInt32(m_Old, m_ReadPos + 22);
            // A BMP stored top row first has a negative height, so -64 matches a 64 pixel preview.
            if (width == bitmap.width() && std::llabs(height) == bitmap.height()) {
                QImage image;
                if (image.loadFromData(
                        reinterpret_cast<const uchar*>(m_Old.constData() + m_ReadPos), static_cast<int>(size), "BMP")
                    && image.size() == bitmap.size()) {
                    // The caller's colour table is used, so that the indices keep the meaning the
                    // caller expects.
                    if (bitmap.format() == QImage::Format_Indexed8)
                        image = image.convertToFormat(QImage::Format_Indexed8, bitmap.colorTable());
                    else
                        image = image.convertToFormat(bitmap.format());
                    bitmap = image;
                    loaded = true;
                }
            }
            // Moves on even when the picture was refused, so the next call finds the following
            // bitmap.
            m_ReadPos += size;
        } else {
            m_ReadPos = m_ReadEnd;
        }
    } else {
        // Without a readable header the length is unknown, so the rest of the entry is given up
        // and later reads give placeholders.
        m_ReadPos = m_ReadEnd;
    }
    if (!loaded)
        FillPreviewBackground(bitmap);
}

void FillPreviewBackground(QImage& bitmap)
{
    const int bytes = bitmap.depth() / 8;
    if (bitmap.isNull() || bytes < 1)
        return;
    for (int y = 0; y < bitmap.height(); ++y) {
        uchar* row = bitmap.scanLine(y);
        const int d = y & 7;
        // Both diagonals of each 8 x 8 cell.
        for (int x = 0; x < bitmap.width(); ++x) {
            // In row 10, d is 2, so columns 2, 5, 10, 13 and so on are set. In an indexed bitmap
            // 0xFF is the palette index 255.
            const int c = x & 7;
            if (c == d || c == 7 - d)
                std::memset(row + static_cast<ptrdiff_t>(x) * bytes, 0xFF, bytes);
        }
    }
}

int32_t PreviewLetterPointSize(int32_t pixelsPerInch)
{
    if (pixelsPerInch <= 0 || pixelsPerInch == 96)
        return 16;
    // Fewer points at higher density keep the letter's pixel height nearly constant: 144 gives 11
    // points, drawn as 22 pixels, while 96 gives 16 points and 21 pixels.
    return static_cast<int32_t>(std::nearbyint(96.0 / pixelsPerInch * 16.0));
}

void DrawPreviewLetter(QImage& bitmap, QChar character)
{
    int32_t ppi = 0;
    if (qGuiApp != nullptr && QGuiApplication::primaryScreen() != nullptr)
        ppi = static_cast<int32_t>(std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInchY()));
    DrawPreviewLetter(bitmap, character, ppi);
}

void DrawPreviewLetter(QImage& bitmap, QChar character, int32_t pixelsPerInch)
{
    if (bitmap.isNull() || bitmap.format() == QImage::Format_Indexed8 || bitmap.depth() < 24)
        return;
    QPainter painter(&bitmap);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    // In logical pixels: on a high-density bitmap the painter scales.
    const QSizeF logical = bitmap.deviceIndependentSize();
    const int32_t width = static_cast<int32_t>(logical.width());
    const int32_t height = static_cast<int32_t>(logical.height());
    // The outline pen adds a pixel to the right and bottom, hence the sizes less one.
    painter.drawRect(0, 0, width - 1, height - 1);
    QFont font(QStringLiteral("Times New Roman"));
    const int32_t ppi = pixelsPerInch > 0 ? pixelsPerInch : 96;
    // Points become pixels at the screen's resolution, as the letter is shown there.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(PreviewLetterPointSize(pixelsPerInch) * ppi / 72.0))));
    painter.setFont(font);
    const QFontMetrics metrics(font);
    // drawText takes the baseline, so adding the ascent makes height / 2 - 11 the top of the text
    // line.
    painter.drawText(width / 2 - 5, height / 2 - 11 + metrics.ascent(), QString(character));
}

void DrawBitmapBlended(int32_t x, int32_t y, const QImage& source, QImage& target, uint8_t strength)
{
    if (source.isNull() || target.isNull() || source.depth() != 32)
        return;
    int destFormat = pfNone;
    if (target.depth() == 32)
        destFormat = pfRGBA;
    else if (target.format() == QImage::Format_BGR888)
        destFormat = pfRGB;
    else
        return;
    const int destBytes = destFormat == pfRGBA ? 4 : 3;
    const TFGESpanBlendProc blend = SpanBlendTable[pfRGBA][destFormat][bmBlend];
    // Clips to the target: x = -3 skips three source columns, and a 16 pixel source at x = 60 in a
    // 64 pixel target stops after 4. Rows are clipped alike.
    const int32_t left = std::max(0, -x);
    const int32_t right = std::min<int32_t>(source.width(), target.width() - x);
    if (right <= left)
        return;
    for (int32_t row = std::max(0, -y); row < source.height() && y + row < target.height(); ++row) {
        const uchar* from = source.constScanLine(row) + static_cast<ptrdiff_t>(left) * 4;
        uchar* to = target.scanLine(y + row) + static_cast<ptrdiff_t>(x + left) * destBytes;
        blend(from, to, right - left, strength);
    }
}
