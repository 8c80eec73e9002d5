#pragma once
// The byte-level pieces shared by the readers and writers of the layered
// document files: block ids, blend-mode codes, little-endian field access
// over a stream or a payload held in memory, and the text fields.

#include "engine/FGE_Types.h"
#include "foundation/CVExceptions.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <utility>

class QIODevice;

inline constexpr char kCVDMagic[3] = {'C', 'V', 'D'};
inline constexpr int32_t kCVDHeaderSize = 24;
inline constexpr uint32_t kCVDCompatibilityMark = 0x636F6D70;

// Blocks of version 5.
enum : uint32_t {
    kBlockPreview = 1000,
    kBlockDocumentInfo = 1001,
    kBlockPaperColor = 1002,
    kBlockLayerHeader = 1003,
    kBlockBitmapGeometry = 1004,
    kBlockTextLayer = 1005,
    kBlockGroup = 1006,
    kBlockColorLabel = 1007,
    kBlockLayerPixels = 1008,
    kBlockGuides = 1009,
    kBlockImpasto = 1010,
    kBlockStoredSelections = 1011,
    kBlockSelectionMask = 1012,
    kBlockPrintSettings = 1013,
    kBlockCompositeHead = 1100,
    kBlockCompositePixels = 1101,
    kBlockCreator = 1102,
    kBlockEventList = 1103,
    kBlockPluginData = 1104,
};

// Blocks of version 4.
enum : uint32_t {
    kLegacyDocumentInfo = 0,
    kLegacyLayer = 2,
    kLegacyGroup = 3,
    kLegacyPixels = 4,
    kLegacyTextLayer = 5,
    kLegacyGuides = 6,
    kLegacyPrintSettings = 7,
    kLegacySelectionsShort = 8,
    kLegacyImpasto = 9,
    kLegacyRelief = 10,
    kLegacyLayerName = 11,
    kLegacySelectionsWide = 12,
    kLegacyColorLabel = 13,
    kLegacyTextLines = 14,
    kLegacyFontName = 15,
};

// Colour type codes of a pixel block.
enum : uint8_t { kCodeGray = 0, kCodeRGB = 1, kCodeBGRA = 2, kCodeRelief = 16, kCodeOther = 255 };

inline constexpr int32_t kWideNameUnits = 256;      // a 512-byte wide-name field
inline constexpr int32_t kWideNameMaxChars = 255;   // what writers store
inline constexpr uint32_t kPluginDataMax = 1048576;
inline constexpr int32_t kPixelHeadSize = 11;

// A field or block that does not fit the bytes its block holds: the block
// is skipped.
class ECVDSizeError : public ECVException {
public:
    using ECVException::ECVException;
};

// Pixel or mask rows that end before their bitmap is whole: the load fails
// rather than open a half-read layer.
class ECVDRowsCutError : public ECVException {
public:
    using ECVException::ECVException;
};

// Blend-mode codes of version 5 (16 modes; any other mode is written as 0,
// any unknown code read as bmBlend) and of version 4 (17 modes).
uint8_t BlendModeToV5Code(TFGEBlendMode Mode);
TFGEBlendMode V5CodeToBlendMode(uint8_t Code);
TFGEBlendMode V4CodeToBlendMode(uint8_t Code);

// Colour type code of a pixel block for an engine colour type, and back
// (kCodeOther and 0 for the rest).
uint8_t FormatToPixelCode(uint8_t Format);
uint8_t PixelCodeToFormat(uint8_t Code);

// Little-endian fields of a payload held in memory. Every read is checked
// against the bytes left and raises ECVDSizeError beyond them.
class TCVDBytes {
public:
    TCVDBytes(const uint8_t* Data, int64_t Size) : FData(Data), FSize(Size) {}
    // Keeps its own reference to the bytes, so a payload read straight into
    // it stays alive as long as the reader.
    explicit TCVDBytes(QByteArray Data)
        : FOwned(std::move(Data)), FData(reinterpret_cast<const uint8_t*>(FOwned.constData())),
          FSize(FOwned.size())
    {
    }
    TCVDBytes(const TCVDBytes&) = delete;
    TCVDBytes& operator=(const TCVDBytes&) = delete;

    int64_t Position() const { return FPos; }
    int64_t Size() const { return FSize; }
    int64_t Left() const { return FSize - FPos; }
    void Seek(int64_t Position);
    void Skip(int64_t Count);
    const uint8_t* Take(int64_t Count);

    uint8_t U8() { return *Take(1); }
    uint16_t U16();
    int32_t I32();
    uint32_t U32() { return static_cast<uint32_t>(I32()); }
    float F32();
    // A wide field of Units UTF-16 units: the characters up to the first zero.
    QString Wide(int32_t Units);
    // A short string of the given capacity (Capacity + 1 bytes), Windows-1252.
    QString Short(int32_t Capacity);

private:
    QByteArray FOwned;
    const uint8_t* FData;
    int64_t FSize;
    int64_t FPos = 0;
};

// Little-endian fields into a growing byte array (payloads whose size is
// known before they are written).
class TCVDPayload {
public:
    void U8(uint8_t Value) { FData.append(static_cast<char>(Value)); }
    void U16(uint16_t Value);
    void I32(int32_t Value);
    void U32(uint32_t Value) { I32(static_cast<int32_t>(Value)); }
    void F32(float Value);
    void Bytes(const void* Data, int64_t Count) { FData.append(static_cast<const char*>(Data), Count); }
    void Zeros(int64_t Count) { FData.append(static_cast<qsizetype>(Count), '\0'); }
    // A wide field of Units units holding at most MaxChars characters,
    // zero-filled.
    void Wide(const QString& Text, int32_t Units, int32_t MaxChars);
    // A short string of the given capacity in Windows-1252, zero-filled.
    void Short(const QString& Text, int32_t Capacity);
    const QByteArray& Data() const { return FData; }

private:
    QByteArray FData;
};

// A stream read with bounds: reads past the limit (the end of the block
// being read, or of the stream) raise ECVDSizeError.
class TCVDInput {
public:
    explicit TCVDInput(QIODevice* Device);

    QIODevice* Device() const { return FDevice; }
    int64_t Size() const { return FSize; }
    int64_t Position() const;
    void Seek(int64_t Position);
    // Reads end at Limit (clamped to the stream size).
    void SetLimit(int64_t Limit);
    int64_t Limit() const { return FLimit; }
    int64_t Left() const { return FLimit - Position(); }
    void Read(void* Buffer, int64_t Count);
    QByteArray ReadBytes(int64_t Count);
    uint8_t U8();
    int32_t I32();
    uint32_t U32() { return static_cast<uint32_t>(I32()); }

private:
    QIODevice* FDevice;
    int64_t FSize;
    int64_t FLimit;
};

// A stream written with checks: a device that does not take the bytes
// raises EFileError.
class TCVDOutput {
public:
    explicit TCVDOutput(QIODevice* Device) : FDevice(Device) {}

    QIODevice* Device() const { return FDevice; }
    int64_t Position() const;
    void Seek(int64_t Position);
    void Write(const void* Data, int64_t Count);
    void Write(const QByteArray& Data) { Write(Data.constData(), Data.size()); }
    void U8(uint8_t Value) { Write(&Value, 1); }
    void I32(int32_t Value);
    void U32(uint32_t Value) { I32(static_cast<int32_t>(Value)); }
    // A block whose payload is known: header and payload.
    void Block(uint32_t Id, const QByteArray& Payload);
    // A block whose size follows its payload: BeginBlock leaves room for the
    // header, EndBlock writes id and size there and returns to the end.
    // Raises EFileError for a payload beyond 32 bits.
    int64_t BeginBlock();
    void EndBlock(int64_t HeaderPosition, uint32_t Id);

private:
    QIODevice* FDevice;
};

// Pixel rows are read or coded a band at a time on the tile workers, and the
// bands go to or come from the file in their order. A band is a row of tiles,
// so no two workers touch the same tile.
inline constexpr int32_t kCVDBandRows = 64;
// The bands worked on at once: a few per thread, and no more than about
// 96 MiB of them whatever the document's width (bandBytes: what one band
// needs in memory).
int32_t CVDBandWindow(int64_t bandBytes);

// Calls a progress routine once every (rows div parts) rows.
class TCVDRowProgress {
public:
    TCVDRowProgress(const std::function<void()>& Progress, int64_t Rows, int64_t Parts)
        : FProgress(Progress), FStep(Rows / Parts > 1 ? Rows / Parts : 1)
    {
    }
    void Row()
    {
        if (FProgress && ++FCount % FStep == 0)
            FProgress();
    }

private:
    const std::function<void()>& FProgress;
    int64_t FStep;
    int64_t FCount = 0;
};

// The 24-byte file header.
QByteArray MakeFileHeader(uint8_t Version, int32_t First, int32_t Second, int32_t Resolution, int32_t Field16,
                          uint32_t Field20);
