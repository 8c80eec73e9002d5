/*
 * Converts numbers, text and whole blocks to the little-endian bytes of the document files and
 * back. TCVDBytes and TCVDInput compare a count with the bytes left before they move, and raise
 * ECVDSizeError when it does not fit. On the writing side TCVDPayload collects fields in memory,
 * while TCVDOutput sends them to the device, with block headers either written up front or patched
 * in afterwards. The code tables for blend modes and pixel types, and the limit on bands held at
 * once, serve the same readers and writers.
 */
#include "files/CVDFormat.h"

#include "engine/FGE_TileWorkers.h"
#include "platform/Win1252Codec.h"

#include <QIODevice>
#include <QThread>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace {

// The position in the table is the stored code, so reordering entries changes the meaning of
// existing files.
constexpr TFGEBlendMode kV5Modes[16] = {bmBlend,       bmDarken,     bmMultiply,  bmLighten,
                                        bmScreen,      bmDifference, bmExclusion, bmColorBurn,
                                        bmSubstractive, bmColorDodge, bmHardLight, bmSoftLight,
                                        bmColor,       bmHue,        bmSaturation, bmLuminance};

// bmAverage at position 7 shifts what follows: bmColorBurn is code 8 here but 7 in version 5.
constexpr TFGEBlendMode kV4Modes[17] = {bmBlend,     bmDarken,       bmMultiply,   bmLighten,   bmScreen,
                                        bmDifference, bmExclusion,   bmAverage,    bmColorBurn, bmSubstractive,
                                        bmColorDodge, bmHardLight,   bmSoftLight,  bmColor,     bmHue,
                                        bmSaturation, bmLuminance};

[[noreturn]] void ShortData()
{
    throw ECVDSizeError(std::string("block data ends early"));
}

}  // namespace

uint8_t BlendModeToV5Code(TFGEBlendMode Mode)
{
    for (uint8_t code = 0; code < 16; ++code)
        if (kV5Modes[code] == Mode)
            return code;
    // bmAverage, which version 4 can store, ends up here and is written as plain bmBlend.
    return 0;
}

TFGEBlendMode V5CodeToBlendMode(uint8_t Code) { return Code < 16 ? kV5Modes[Code] : bmBlend; }

TFGEBlendMode V4CodeToBlendMode(uint8_t Code) { return Code < 17 ? kV4Modes[Code] : bmBlend; }

uint8_t FormatToPixelCode(uint8_t Format)
{
    switch (Format) {
    case pfGray: return kCodeGray;
    case pfRGB: return kCodeRGB;
    case pfRGBA: return kCodeBGRA;
    case pfRelief: return kCodeRelief;
    default: return kCodeOther;
    }
}

uint8_t PixelCodeToFormat(uint8_t Code)
{
    switch (Code) {
    case kCodeGray: return pfGray;
    case kCodeRGB: return pfRGB;
    case kCodeBGRA: return pfRGBA;
    case kCodeRelief: return pfRelief;
    default: return 0;
    }
}

// --- TCVDBytes ------------------------------------------------------------------

void TCVDBytes::Seek(int64_t Position)
{
    // A position equal to the size is accepted; it leaves zero bytes to read.
    if (Position < 0 || Position > FSize)
        ShortData();
    FPos = Position;
}

void TCVDBytes::Skip(int64_t Count) { Take(Count); }

const uint8_t* TCVDBytes::Take(int64_t Count)
{
    // Comparing with the bytes left, rather than adding Count to FPos, keeps a huge count from
    // overflowing the sum.
    if (Count < 0 || Count > FSize - FPos)
        ShortData();
    const uint8_t* p = FData + FPos;
    FPos += Count;
    return p;
}

uint16_t TCVDBytes::U16()
{
    const uint8_t* p = Take(2);
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

int32_t TCVDBytes::I32()
{
    const uint8_t* p = Take(4);
    // The bytes are widened to unsigned first, so shifting the top one by 24 cannot run into a
    // sign bit.
    return static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                                (uint32_t(p[3]) << 24));
}

float TCVDBytes::F32() { return std::bit_cast<float>(U32()); }

QString TCVDBytes::Wide(int32_t Units)
{
    // The whole field is taken before the text is scanned, so the next field is found correctly
    // wherever the zero stands.
    const uint8_t* p = Take(int64_t(Units) * 2);
    QString text;
    for (int32_t i = 0; i < Units; ++i) {
        const char16_t unit = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

QString TCVDBytes::Short(int32_t Capacity)
{
    const uint8_t* p = Take(int64_t(Capacity) + 1);
    // A length byte beyond the field is cut: with a capacity of 50, a stored 200 gives 50
    // characters.
    const int32_t length = std::min<int32_t>(p[0], Capacity);
    return Win1252Codec::Decode(QByteArray(reinterpret_cast<const char*>(p + 1), length));
}

// --- TCVDPayload ----------------------------------------------------------------

void TCVDPayload::U16(uint16_t Value)
{
    U8(static_cast<uint8_t>(Value));
    U8(static_cast<uint8_t>(Value >> 8));
}

void TCVDPayload::I32(int32_t Value)
{
    const uint32_t v = static_cast<uint32_t>(Value);
    for (int shift = 0; shift < 32; shift += 8)
        U8(static_cast<uint8_t>(v >> shift));
}

void TCVDPayload::F32(float Value) { U32(std::bit_cast<uint32_t>(Value)); }

void TCVDPayload::Wide(const QString& Text, int32_t Units, int32_t MaxChars)
{
    // With 256 units and 255 characters at most, one zero unit is left to end the text.
    const int32_t count = std::min<int32_t>({static_cast<int32_t>(Text.size()), MaxChars, Units});
    for (int32_t i = 0; i < count; ++i)
        U16(Text.at(i).unicode());
    Zeros(int64_t(Units - count) * 2);
}

void TCVDPayload::Short(const QString& Text, int32_t Capacity)
{
    // The cut comes after encoding because the capacity counts bytes. The length is stored in one
    // byte, so Capacity must not exceed 255.
    const QByteArray bytes = Win1252Codec::Encode(Text).left(Capacity);
    U8(static_cast<uint8_t>(bytes.size()));
    FData.append(bytes);
    Zeros(Capacity - bytes.size());
}

// --- TCVDInput ------------------------------------------------------------------

TCVDInput::TCVDInput(QIODevice* Device) : FDevice(Device), FSize(Device ? Device->size() : 0), FLimit(FSize) {}

int64_t TCVDInput::Position() const { return FDevice->pos(); }

void TCVDInput::Seek(int64_t Position)
{
    // Checked against the stream size and not the limit, so the block loop can move past the block
    // it has just read.
    if (Position < 0 || Position > FSize || !FDevice->seek(Position))
        ShortData();
}

void TCVDInput::SetLimit(int64_t Limit) { FLimit = std::clamp<int64_t>(Limit, 0, FSize); }

void TCVDInput::Read(void* Buffer, int64_t Count)
{
    if (Count < 0 || Count > Left())
        ShortData();
    if (Count > 0 && FDevice->read(static_cast<char*>(Buffer), Count) != Count)
        ShortData();
}

QByteArray TCVDInput::ReadBytes(int64_t Count)
{
    // Tested before the array is made, so an oversized count allocates nothing.
    if (Count < 0 || Count > Left())
        ShortData();
    QByteArray bytes(static_cast<qsizetype>(Count), Qt::Uninitialized);
    Read(bytes.data(), Count);
    return bytes;
}

uint8_t TCVDInput::U8()
{
    uint8_t value = 0;
    Read(&value, 1);
    return value;
}

int32_t TCVDInput::I32()
{
    uint8_t p[4];
    Read(p, 4);
    return static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                                (uint32_t(p[3]) << 24));
}

// --- TCVDOutput -----------------------------------------------------------------

int64_t TCVDOutput::Position() const { return FDevice->pos(); }

void TCVDOutput::Seek(int64_t Position)
{
    if (!FDevice->seek(Position))
        throw EFileError(std::string("cannot seek in the file"), 10001);
}

void TCVDOutput::Write(const void* Data, int64_t Count)
{
    if (Count > 0 && FDevice->write(static_cast<const char*>(Data), Count) != Count)
        throw EFileError(std::string("cannot write the file"), 10001);
}

void TCVDOutput::I32(int32_t Value)
{
    const uint32_t v = static_cast<uint32_t>(Value);
    const uint8_t p[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    Write(p, 4);
}

void TCVDOutput::Block(uint32_t Id, const QByteArray& Payload)
{
    U32(Id);
    U32(static_cast<uint32_t>(Payload.size()));
    Write(Payload);
}

// The returned position must be passed to EndBlock, which overwrites the eight zero bytes put
// here.
int64_t TCVDOutput::BeginBlock()
{
    const int64_t position = Position();
    const uint8_t room[8] = {};
    Write(room, 8);
    return position;
}

void TCVDOutput::EndBlock(int64_t HeaderPosition, uint32_t Id)
{
    const int64_t end = Position();
    // The header's own 8 bytes do not count: a block begun at 100 and ending at 150 has a size of
    // 42.
    const int64_t size = end - HeaderPosition - 8;
    if (size < 0 || size > int64_t(std::numeric_limits<uint32_t>::max()))
        throw EFileError(std::string("block too large for the file format"), 10001);
    Seek(HeaderPosition);
    U32(Id);
    U32(static_cast<uint32_t>(size));
    Seek(end);
}

QByteArray MakeFileHeader(uint8_t Version, int32_t First, int32_t Second, int32_t Resolution, int32_t Field16,
                          uint32_t Field20)
{
    TCVDPayload header;
    header.Bytes(kCVDMagic, 3);
    header.U8(Version);
    header.I32(First);
    header.I32(Second);
    header.I32(Resolution);
    header.I32(Field16);
    header.U32(Field20);
    return header.Data();
}

// Divides 96 MiB by the band size and holds the result between 1 and two bands per thread. With 8
// threads, bands of 1 MiB give 16, bands of 40 MiB give 2, and a band of 200 MiB is still worked
// on alone.
int32_t CVDBandWindow(int64_t bandBytes)
{
    constexpr int64_t kBandsPerThread = 2;
    constexpr int64_t kWindowBytes = int64_t(96) << 20;
    const int64_t threads = TileWorkerCount() > 0 ? TileWorkerCount() : std::max(1, QThread::idealThreadCount());
    return static_cast<int32_t>(std::clamp<int64_t>(kWindowBytes / std::max<int64_t>(bandBytes, 1), 1,
                                                    threads * kBandsPerThread));
}
