/*
 * Turns a holder of recorded events into the bytes of an event file and back. BuildEventFile
 * writes a header with the block count, a head with the mask byte, an optional preview, a
 * protection block and then the event blocks; WriteEventFile saves the result. ReadEventFile loads
 * the bytes, and ParseEventFile unmasks the events into a temporary holder whose records reach the
 * caller only on success. Messages and progress go through the hooks in EventFileServices, which
 * are tested before use.
 */
#include "history/EventsLoadSaveLib.h"

#include "foundation/HashLib.h"
#include "history/EventHolder.h"
#include "history/EventPresetDataEvent.h"
#include "history/EventStoreRestoreEvent.h"
#include "platform/CVSaveFile.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <chrono>
#include <cstring>
#include <mutex>
#include <random>

TCVEventFileServices EventFileServices;

namespace {

std::mutex RandomLock;
// Seeded from the clock at first use, with the low bit set so that the seed is not zero. Callers
// hold RandomLock, because the generator does no locking of its own.
std::minstd_rand& Generator()
{
    static std::minstd_rand generator(
        uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()) | 1u);
    return generator;
}

// A value from 0 to 2147483646.
uint32_t RandomValue()
{
    std::lock_guard lock(RandomLock);
    return uint32_t(Generator()() - 1); // minstd_rand gives 1 .. 2147483646
}

// Low byte first, whatever the machine's own byte order: 0x01020304 becomes 04 03 02 01.
void PutLE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

uint32_t GetLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void AppendLE32(QByteArray& out, uint32_t v)
{
    uint8_t bytes[4];
    PutLE32(bytes, v);
    out.append(reinterpret_cast<const char*>(bytes), 4);
}

uint32_t Hash(const uint8_t* data, int64_t count)
{
    // Writer and reader both hash through here, so the start value 0 is part of the file format.
    uint32_t hash = 0;
    HashBuffer(data, count, hash);
    return hash;
}

void AppendBlockHeader(QByteArray& out, uint8_t type, uint32_t size)
{
    out.append(char(type));
    AppendLE32(out, size);
}

// The preview's pixels: 128 x 128, rows from the top, blue, green, red.
void AppendPreview(QByteArray& out, const QImage& preview)
{
    QImage image = preview;
    if (image.width() != kEventPreviewSide || image.height() != kEventPreviewSide)
        image = image.scaled(kEventPreviewSide, kEventPreviewSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // RGB32 keeps each pixel in one QRgb, which the cast of the scan lines below needs.
    image = image.convertToFormat(QImage::Format_RGB32);
    AppendBlockHeader(out, ebPreview, kEventPreviewSize);
    // Width, height, bytes per pixel, byte count, then the pixels: 4 + 4 + 1 + 4 + 49152 = 49165
    // bytes. The size in the block header has to match, since a reader moves on by it.
    AppendLE32(out, kEventPreviewSide);
    AppendLE32(out, kEventPreviewSide);
    out.append(char(3));
    AppendLE32(out, kEventPreviewSide * kEventPreviewSide * 3);
    QByteArray pixels(kEventPreviewSide * kEventPreviewSide * 3, Qt::Uninitialized);
    uint8_t* p = reinterpret_cast<uint8_t*>(pixels.data());
    for (int32_t y = 0; y < kEventPreviewSide; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int32_t x = 0; x < kEventPreviewSide; ++x) {
            *p++ = uint8_t(qBlue(row[x]));
            *p++ = uint8_t(qGreen(row[x]));
            *p++ = uint8_t(qRed(row[x]));
        }
    }
    out.append(pixels);
}

// The protection block's content, its checks filled in.
std::array<uint8_t, kEventProtectionSize> MakeProtectionBlock(uint32_t headHash, uint8_t protectedFlag,
                                                              uint8_t mode, uint32_t passwordHash)
{
    std::array<uint8_t, kEventProtectionSize> b {};
    const uint16_t random16 = uint16_t(RandomValue());
    b[4] = uint8_t(random16);
    b[5] = uint8_t(random16 >> 8);
    // The head's hash is stored inverted and ties the block to this head; ProtectionBlockValid
    // inverts it back before comparing.
    PutLE32(&b[6], ~headHash);
    PutLE32(&b[10], RandomValue());
    b[14] = protectedFlag;
    b[15] = uint8_t(RandomValue() % 255);
    b[16] = mode;
    b[17] = uint8_t(RandomValue() % 255);
    // Without password mode the slot holds a random number, so it may be read as a hash only after
    // the mode has been checked, as ParseEventFile does.
    PutLE32(&b[18], mode == epmPassword ? passwordHash : RandomValue());
    // B over bytes 0..21 while A is still 0, then A over 4..25 (B included).
    PutLE32(&b[22], Hash(b.data(), 22));
    PutLE32(&b[0], Hash(b.data() + 4, 22));
    return b;
}

bool ProtectionBlockValid(const uint8_t* block, uint32_t storedHeadHash)
{
    std::array<uint8_t, kEventProtectionSize> copy;
    std::memcpy(copy.data(), block, kEventProtectionSize);
    const uint32_t a = GetLE32(block);
    const uint32_t b = GetLE32(block + 22);
    // B was computed while bytes 0 to 3 were still zero, so the copy is put back into that state
    // before hashing. A is checked on the block as it stands.
    std::memset(copy.data(), 0, 4);
    return a == Hash(block + 4, 22) && b == Hash(copy.data(), 22) && ~GetLE32(block + 6) == storedHeadHash;
}

TCVEventRecord StoreRestoreRecord(uint16_t mode)
{
    TCVConfStoreRestoreEvent event;
    // Flags 1 + 2 + 4 = 7: the active layer is not part of what is set back.
    event.SetMode(mode, srfBrush | srfColors | srfTool);
    return event.MakeRecord();
}

// Reads from the file's bytes; a read past the end throws.
struct TDamaged {};

// Holds only a pointer into the byte array, so the array has to outlive the cursor and stay
// unmodified.
class TByteCursor
{
public:
    explicit TByteCursor(const QByteArray& bytes)
        : FData(reinterpret_cast<const uint8_t*>(bytes.constData())), FSize(uint64_t(bytes.size()))
    {
    }
    const uint8_t* Take(uint64_t count)
    {
        // Comparing with the bytes left, instead of adding count to the position, rules out
        // overflow; the first test keeps the subtraction from wrapping after a Seek past the end.
        // With 100 bytes and position 90, Take(10) works and Take(11) throws.
        if (FPosition > FSize || count > FSize - FPosition)
            throw TDamaged();
        const uint8_t* p = FData + FPosition;
        FPosition += count;
        return p;
    }
    uint64_t Position() const { return FPosition; }
    // Does not check the target; a position past the end makes the next Take throw.
    void Seek(uint64_t position) { FPosition = position; }

private:
    const uint8_t* FData;
    uint64_t FSize;
    uint64_t FPosition = 0;
};

QString NameWithoutFolder(const QString& fileName)
{
    return QFileInfo(fileName).fileName();
}

} // namespace

void SeedEventFileRandom(uint32_t seed)
{
    std::lock_guard lock(RandomLock);
    // A fixed seed makes the random bytes repeatable from run to run. Zero is replaced by 1, as
    // the generator cannot run from a zero state.
    Generator().seed(seed == 0 ? 1u : seed);
}

QString GetNewerVersionQuestion(int32_t languageId)
{
    // The five listed ids give the German text, any other id the English one.
    switch (languageId) {
    case 1031:
    case 2055:
    case 3079:
    case 4103:
    case 5127:
        return QStringLiteral("Die Events wurden mit einer anderen Version von Corvenna gespeichert. Diese können "
                              "daher beim Abspielen von der ursprünglichen Darstellung abweichen. Sollen die Events "
                              "abgespielt werden?");
    default:
        return QStringLiteral("These events were created with a newer version of Corvenna. Therefore they can "
                              "differ from the original version. Continue playback?");
    }
}

void WriteMasked(QByteArray& out, const void* buffer, int64_t count, uint8_t mask)
{
    // An offset is kept, not a pointer, because append may move the buffer.
    const qsizetype start = out.size();
    out.append(static_cast<const char*>(buffer), qsizetype(count));
    auto* p = reinterpret_cast<uint8_t*>(out.data()) + start;
    for (int64_t i = 0; i < count; ++i)
        p[i] ^= mask;
}

void ReadMasked(const uint8_t* in, void* buffer, int64_t count, uint8_t mask)
{
    auto* out = static_cast<uint8_t*>(buffer);
    // XOR with the same mask undoes WriteMasked: 0x41 with mask 0x0F is stored as 0x4E and comes
    // back as 0x41.
    for (int64_t i = 0; i < count; ++i)
        out[i] = in[i] ^ mask;
}

QByteArray BuildEventFile(const TCVEventHolder& holder, const TCVEventFileOptions& options)
{
    // Shared by the preset conversions of one file, so it has to live outside the record loop; it
    // starts from zeros for each file.
    std::array<uint32_t, 5> lastKeys {};
    if (options.ShowProgress && EventFileServices.SetProgressSteps)
        EventFileServices.SetProgressSteps(holder.Count());

    QByteArray out;
    out.reserve(kEventFileHeaderSize + kEventFileHeadSize + kEventBlockHeaderSize + kEventProtectionSize +
                (options.Preview ? kEventPreviewSize + kEventBlockHeaderSize : 0));
    out.append("CVE", 3);
    out.append(char(1));
    // Holds the place of the block count, which is known only after the records have been
    // converted.
    AppendLE32(out, 0);
    uint32_t blocks = 0;

    // The last byte is the mask, from 1 to 254: a drawn 253 gives 254, and 254 gives 1. It is
    // never 0, which would leave the masked bytes unchanged.
    uint8_t head[kEventFileHeadSize] = {1, kEventFileLevel, uint8_t(options.ProtectionMode != epmNone ? 1 : 0), 0,
                                        uint8_t(1 + RandomValue() % 254)};
    const uint32_t headHash = Hash(head, 5);
    PutLE32(head + 5, headHash);
    out.append(reinterpret_cast<const char*>(head), kEventFileHeadSize);
    const uint8_t mask = head[4];

    if (options.Preview != nullptr && !options.Preview->isNull()) {
        AppendPreview(out, *options.Preview);
        ++blocks;
    }

    // Needs the head's hash and flag, so the head has to be complete before this.
    const auto protection = MakeProtectionBlock(headHash, head[2], options.ProtectionMode, options.PasswordHash);
    AppendBlockHeader(out, ebProtection, kEventProtectionSize);
    out.append(reinterpret_cast<const char*>(protection.data()), kEventProtectionSize);
    ++blocks;

    for (const TCVEventRecordView& held : holder.Records()) {
        // If a conversion yields no record, nothing is written or counted for it, but the progress
        // still moves on.
        std::optional<TCVEventRecordView> record = held;
        if (held.Kind == ekPresetInfo && held.Size() != 0)
            record = TCVPresetDataEvent::FromPresetInfo(held, lastKeys);
        if (record && options.EmbedFiles && record->Kind == ekLoadImage && record->Size() != 0 &&
            EventFileServices.EmbedLoadImageFile)
            record = EventFileServices.EmbedLoadImageFile(*record);
        if (record) {
            const uint32_t n = record->Size();
            // The block holds kind and length (5 bytes) plus the data, so a 7-byte record gives
            // size 12. This header stays unmasked, which lets a reader step over blocks without
            // the mask.
            AppendBlockHeader(out, ebEvent, n + 5);
            uint8_t head5[5] = {record->Kind};
            PutLE32(head5 + 1, n);
            WriteMasked(out, head5, 5, mask);
            if (n != 0)
                WriteMasked(out, record->Data.constData(), n, mask);
            ++blocks;
        }
        if (options.ShowProgress && EventFileServices.ProgressStep)
            EventFileServices.ProgressStep();
    }
    // Offset 4 follows the three letters and the byte 1. The pointer is fetched only now, after
    // the last append.
    PutLE32(reinterpret_cast<uint8_t*>(out.data()) + 4, blocks);
    return out;
}

bool WriteEventFile(const TCVEventHolder& holder, const QString& fileName, const TCVEventFileOptions& options)
{
    bool written = false;
    // Building can throw, for example when memory runs out; that ends in the same message and
    // false result as a failed save.
    try {
        const QByteArray bytes = BuildEventFile(holder, options);
        written = SaveFileWhole(fileName, bytes);
    } catch (const std::exception&) {
        written = false;
    }
    if (!written && EventFileServices.ShowFileError)
        EventFileServices.ShowFileError(kEventFileWriteError, NameWithoutFolder(fileName));
    return written;
}

TCVEventFileResult ParseEventFile(const QByteArray& bytes, TCVEventHolder& holder)
{
    // Cleared before any check, so each failing return below leaves the caller an empty holder
    // without protection.
    holder.Clear();
    holder.SetProtection(epFree, 0);
    if (bytes.size() <= kEventFileHeaderSize)
        return TCVEventFileResult::MissingEntries;

    // Everything goes into a holder of its own first.
    TCVEventHolder read;
    // Goes in before the file's own events, with the matching restore after them, so that playback
    // is bracketed by the pair.
    read.AddRecord(StoreRestoreRecord(srStore));
    uint8_t protectedFlag = 0;
    bool haveBlock = false;
    uint8_t blockProtected = 0;
    uint8_t blockMode = 0;
    uint32_t blockPassword = 0;
    try {
        TByteCursor cursor(bytes);
        const uint8_t* header = cursor.Take(kEventFileHeaderSize);
        // With other leading bytes the block loop is skipped, and read reaches the image test
        // below with just the store and restore records.
        if (std::memcmp(header, "CVE", 3) == 0 && header[3] == 1) {
            const uint32_t count = GetLE32(header + 4);
            const uint8_t* head = cursor.Take(kEventFileHeadSize);
            if (head[0] != 1)
                return TCVEventFileResult::HeadVersion;
            // A newer level without a hook to ask counts as declined.
            if (head[1] > kEventFileLevel &&
                !(EventFileServices.AskPlayNewerVersion && EventFileServices.AskPlayNewerVersion()))
                return TCVEventFileResult::Declined;
            protectedFlag = head[2];
            const uint32_t storedHeadHash = GetLE32(head + 5);
            if (Hash(head, 5) != storedHeadHash)
                protectedFlag = 1;
            const uint8_t mask = head[4];
            for (uint32_t i = 0; i < count; ++i) {
                const uint8_t* blockHeader = cursor.Take(kEventBlockHeaderSize);
                const uint8_t type = blockHeader[0];
                const uint32_t size = GetLE32(blockHeader + 1);
                const uint64_t start = cursor.Position();
                if (type == ebEvent) {
                    uint8_t kindAndSize[5];
                    ReadMasked(cursor.Take(5), kindAndSize, 5, mask);
                    // The length is widened to 64 bits for the test: 0xFFFFFFFF plus 5 would wrap
                    // to 4 in 32 bits and pass.
                    const uint32_t n = GetLE32(kindAndSize + 1);
                    // The record must lie inside its block.
                    if (uint64_t(n) + 5 > size)
                        throw TDamaged();
                    TCVEventRecord record;
                    record.Kind = kindAndSize[0];
                    if (n != 0) {
                        // Taken before the resize, so a length beyond the end of the file throws
                        // before memory is set aside for it.
                        const uint8_t* data = cursor.Take(n);
                        record.Data.resize(qsizetype(n));
                        ReadMasked(data, record.Data.data(), n, mask);
                    }
                    read.AddRecord(std::move(record));
                } else if (type == ebProtection) {
                    // A longer block is accepted and its extra bytes are skipped.
                    if (size < uint32_t(kEventProtectionSize))
                        throw TDamaged();
                    const uint8_t* block = cursor.Take(kEventProtectionSize);
                    haveBlock = true;
                    if (ProtectionBlockValid(block, storedHeadHash)) {
                        protectedFlag = block[14];
                        blockProtected = block[14];
                        blockMode = block[16];
                        blockPassword = GetLE32(block + 18);
                    } else {
                        // A block that fails its checks makes the events play-only; it does not
                        // stop them from loading.
                        protectedFlag = 1;
                        blockProtected = 1;
                        blockMode = epmPlayOnly;
                        blockPassword = 0;
                    }
                }
                // Moves on by the size in the block header, which also steps over the preview and
                // other types not handled above.
                if (size != 0)
                    cursor.Seek(start + size);
            }
        }
    } catch (const TDamaged&) {
        return TCVEventFileResult::Damaged;
    } catch (const std::bad_alloc&) {
        return TCVEventFileResult::Damaged;
    }
    read.AddRecord(StoreRestoreRecord(srRestore));
    if (!read.StartsWithImage())
        return TCVEventFileResult::MissingEntries;

    // The flag alone leads to play-only. A protection block with its own flag set decides instead:
    // password mode gives epPassword with the stored hash, other modes play-only.
    uint8_t protection = epFree;
    uint32_t passwordHash = 0;
    if (protectedFlag == 1)
        protection = epPlayOnly;
    if (haveBlock && blockProtected != 0) {
        if (blockMode == epmPassword) {
            protection = epPassword;
            passwordHash = blockPassword;
        } else {
            protection = epPlayOnly;
        }
    }
    // The blocks are shared, not copied.
    for (const TCVEventRecordView& record : read.Records())
        holder.AddRecord(record);
    holder.SetProtection(protection, passwordHash);
    return TCVEventFileResult::Ok;
}

bool ReadEventFile(TCVEventHolder* holder, const QString& fileName)
{
    if (holder == nullptr)
        return false;
    const QString name = NameWithoutFolder(fileName);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        holder->Clear();
        holder->SetProtection(epFree, 0);
        if (EventFileServices.ShowFileError)
            EventFileServices.ShowFileError(kEventFileReadError, name);
        return false;
    }
    QByteArray bytes;
    try {
        bytes = file.readAll();
    } catch (const std::bad_alloc&) {
        bytes.clear();
    }
    // readAll can return fewer bytes after an error, so the error state and the length are both
    // checked while the file is still open.
    const bool readWhole = file.error() == QFileDevice::NoError && bytes.size() == file.size();
    file.close();
    const TCVEventFileResult result = readWhole ? ParseEventFile(bytes, *holder) : TCVEventFileResult::Damaged;
    // ParseEventFile clears the holder itself, but it has not run in this case.
    if (!readWhole) {
        holder->Clear();
        holder->SetProtection(epFree, 0);
    }
    switch (result) {
    case TCVEventFileResult::Ok: return true;
    case TCVEventFileResult::MissingEntries:
        if (EventFileServices.ShowMissingEntries)
            EventFileServices.ShowMissingEntries(name);
        break;
    case TCVEventFileResult::HeadVersion:
        if (EventFileServices.ShowFileError)
            EventFileServices.ShowFileError(kEventFileHeadError, name);
        break;
    case TCVEventFileResult::Damaged:
        if (EventFileServices.ShowFileError)
            EventFileServices.ShowFileError(kEventFileReadError, name);
        break;
    // Returns false without a message, unlike the other failures.
    case TCVEventFileResult::Declined: break;
    }
    return false;
}
