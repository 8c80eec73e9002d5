#pragma once

// The preview cache of the preset libraries: the previews drawn in the
// previous run, kept in one file and handed back to a library whenever its
// library file (or, for brush icons, the brush variant) is unchanged. During a
// run a complete new cache of everything loaded is collected; it replaces the
// file when the program closes. Beside it, the small picture routines the
// libraries and palettes share.
//
// File layout (little-endian): "CCP", version 1, int32 0, then entries. An
// entry is a 13-byte record (kind byte, int32 key, int32 position of the next
// record, int32 bitmap count) followed by its bitmaps, each a whole BMP file.

#include <QByteArray>
#include <QChar>
#include <QImage>
#include <QString>

#include <cstdint>

enum TCVPresetCacheKind : uint8_t {
    pckImageStamps = 0,
    pckPapers = 1,
    pckCapturedTips = 2,
    pckGradients = 3,
    pckCustomShapes = 4,
    pckBrushIcons = 5,
};

inline const QString PresetPreviewCacheFileName = QStringLiteral("Preset Preview Cache");

class TCVPresetImgCache
{
public:
    static constexpr int32_t HeaderSize = 8;
    static constexpr int32_t RecordSize = 13;

    // Loads the old cache (when the file exists) and starts the new one.
    void Open(const QString& fileName);
    // Writes the new cache over the file (through a temporary file), empties
    // both caches and closes. False when the file could not be written.
    bool Save(const QString& fileName);
    bool IsOpen() const { return m_Open; }

    // Whether the old cache holds an entry of this key and kind; on success the
    // following ReadBitmap calls read that entry's bitmaps in order.
    bool Find(int32_t key, uint8_t kind);
    // Starts an entry in the new cache.
    void BeginEntry(int32_t key, uint8_t kind);
    // Appends a bitmap to the current entry of the new cache (nothing before
    // the first BeginEntry).
    void AddBitmap(const QImage& bitmap);
    // Takes back the current entry of the new cache, for a library file that
    // turned out damaged.
    void DiscardEntry();
    // Reads the next bitmap of the found entry into bitmap, converted to its
    // size and format. A bitmap that cannot be read (damaged, of another size,
    // past the entry's end) leaves the hatch pattern instead.
    void ReadBitmap(QImage& bitmap);

    // The caches as they stand (for tests and tools).
    const QByteArray& OldCache() const { return m_Old; }
    const QByteArray& NewCache() const { return m_New; }

private:
    QByteArray m_Old;
    QByteArray m_New;
    int64_t m_RecordPos = -1;  // the current record in the new cache
    bool m_Open = false;
    int64_t m_ReadPos = 0;     // next bitmap of the found entry in the old cache
    int64_t m_ReadEnd = 0;     // end of the found entry
};

// The one instance; created with the global managers.
extern TCVPresetImgCache* PresetImgCache;

// White crossing diagonal lines (an 8 x 8 pattern from the top-left corner)
// over the bitmap; the pixels between them stay as they are.
void FillPreviewBackground(QImage& bitmap);

// The point size of the preview letter: 16 at 96 pixels per inch (or none
// known), else round(96 / pixels per inch x 16).
int32_t PreviewLetterPointSize(int32_t pixelsPerInch);
// A white rectangle with a 1-pixel black border over the whole bitmap and the
// character in black ("Times New Roman") with its top-left corner at
// (width div 2 - 5, height div 2 - 11). The bitmap must be a 24- or 32-bit one.
void DrawPreviewLetter(QImage& bitmap, QChar character);
void DrawPreviewLetter(QImage& bitmap, QChar character, int32_t pixelsPerInch);

// Blends the 32-bit source (blue, green, red, alpha) into the target at
// (x, y) with the engine's blend routine and the strength; a 32-bit or 24-bit
// (blue, green, red) target, any other draws nothing. Parts outside the target
// are skipped.
void DrawBitmapBlended(int32_t x, int32_t y, const QImage& source, QImage& target, uint8_t strength);
