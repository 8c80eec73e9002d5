/*
 * Keeps what plug-in libraries registered in one file, so that a later run can look the items up
 * by a hash of the library's name, date and size. The constructor reads and indexes the old file,
 * FindEntry serves from it, and BeginEntry followed by AppendItem builds a new image in memory.
 * Nothing is copied from the old image to the new one, so a library that is not entered again
 * drops out. Save, called directly or by the destructor, writes the new image. An old file that
 * breaks the layout is dropped whole.
 */
#include "files/plugins/PluginCache.h"

#include "files/plugins/PluginDB.h"
#include "foundation/AppEnvironment.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/FileHelpers.h"
#include "foundation/HashLib.h"
#include "platform/CVSaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>

// Item record (kPluginCacheRecordSize bytes):
//   0     255  id, 8-bit, zero-filled (an id of 255 bytes has no terminator)
//   255  1024  library file name, 512 UTF-16 units, zero-filled
//   1279    1  kind (0, 1, 2, 3, 5, 6 as they are, anything else 4)
//   1280    4  flag bits 0 to 3, one byte each (0 or 1)
//   1284 1024  name
//   2308 1024  about caption
//   3332 1024  menu path or extension list
//   4356    2  layer formats (low 4 bits)
//   4358    2  save capabilities (low 3 bits)
//   4360    4  reserved

namespace {

constexpr int32_t kIdOffset = 0;
constexpr int32_t kIdSize = 255;
constexpr int32_t kFileNameOffset = 255;
constexpr int32_t kKindOffset = 1279;
constexpr int32_t kFlagsOffset = 1280;
constexpr int32_t kNameOffset = 1284;
constexpr int32_t kAboutOffset = 2308;
constexpr int32_t kMenuPathOffset = 3332;
constexpr int32_t kTextUnits = 512;
constexpr int32_t kLayerFormatsOffset = 4356;
constexpr int32_t kSaveCapabilitiesOffset = 4358;
constexpr int32_t kReservedOffset = 4360;
// These tie the offsets to the record size: 4360 + 4 = 4364 bytes, and 3332 + 2 x 512 = 4356. A
// changed layout also needs a new kPluginCacheVersion, since a file of the same version is read by
// these offsets.
static_assert(kReservedOffset + 4 == kPluginCacheRecordSize);
static_assert(kMenuPathOffset + 2 * kTextUnits == kLayerFormatsOffset);

uint32_t ReadU32(const char* p)
{
    // Reads from any address, which matters because the fields are not aligned: an entry's next
    // offset begins at its byte 5.
    return qFromLittleEndian<uint32_t>(p);
}

uint16_t ReadU16(const char* p)
{
    return qFromLittleEndian<uint16_t>(p);
}

void WriteU32(char* p, uint32_t value)
{
    qToLittleEndian(value, p);
}

void WriteU16(char* p, uint16_t value)
{
    qToLittleEndian(value, p);
}

// UTF-16 text of a fixed field: up to the first zero unit or the field's end.
QString ReadText16(const char* p)
{
    QString text;
    for (int32_t i = 0; i < kTextUnits; ++i) {
        const uint16_t unit = ReadU16(p + 2 * i);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

void WriteText16(char* p, const QString& text)
{
    std::memset(p, 0, 2 * kTextUnits);
    // Text beyond 512 units is cut without notice. At 512 units there is no terminating zero, and
    // ReadText16 then stops at the field's end.
    const qsizetype n = std::min<qsizetype>(text.size(), kTextUnits);
    for (qsizetype i = 0; i < n; ++i)
        WriteU16(p + 2 * i, text.at(i).unicode());
}

QByteArray ReadId(const char* p)
{
    return QByteArray(p, qsizetype(strnlen(p, kIdSize)));
}

void WriteId(char* p, const QByteArray& id)
{
    std::memset(p, 0, kIdSize);
    std::memcpy(p, id.constData(), size_t(std::min<qsizetype>(id.size(), kIdSize)));
}

uint8_t StoredKind(uint8_t kind)
{
    switch (kind) {
    case 0: case 1: case 2: case 3: case 5: case 6:
        return kind;
    default:
        // Other kinds become 4, so that the reader, which refuses a kind above 6, does not reject
        // the record for it.
        return 4;
    }
}

QByteArray EncodeRecord(const TCVPluginItem& item)
{
    QByteArray record(kPluginCacheRecordSize, '\0');
    char* p = record.data();
    WriteId(p + kIdOffset, item.Id);
    WriteText16(p + kFileNameOffset, item.FileName);
    p[kKindOffset] = char(StoredKind(item.Kind));
    // One byte for each flag: Flags of 5 become 1, 0, 1, 0. Higher bits are dropped.
    for (int bit = 0; bit < 4; ++bit)
        p[kFlagsOffset + bit] = char((item.Flags >> bit) & 1u);
    WriteText16(p + kNameOffset, item.Name);
    WriteText16(p + kAboutOffset, item.AboutCaption);
    WriteText16(p + kMenuPathOffset, item.MenuPathOrExtensions);
    WriteU16(p + kLayerFormatsOffset, uint16_t(item.LayerFormats & 15u));
    WriteU16(p + kSaveCapabilitiesOffset, uint16_t(item.SaveCapabilities & 7u));
    WriteU32(p + kReservedOffset, uint32_t(item.Reserved));
    return record;
}

QByteArray NewCacheHeader()
{
    QByteArray header(kPluginCacheHeaderSize, '\0');
    std::memcpy(header.data(), "CPC", 3);
    header[3] = char(kPluginCacheVersion);
    WriteU32(header.data() + 4, 0);
    header[8] = char(kPluginCacheStateByte);
    return header;
}

} // namespace

int32_t PluginCacheFileHash(const QString& fileName)
{
    const QString folded = FoldDoubleBackslashes(fileName);
    const uint32_t nameAndDate = uint32_t(HashFileNameAndDate(folded));
    const uint64_t size = uint64_t(std::max<qint64>(0, QFileInfo(folded).size()));
    // The key is laid out byte by byte, lowest first, so its layout does not depend on the
    // machine's byte order: a size of 258 gives 2, 1 and six zeros. A missing file counts as size
    // 0.
    std::array<uint8_t, 12> key {};
    for (int i = 0; i < 4; ++i)
        key[size_t(i)] = uint8_t(nameAndDate >> (8 * i));
    for (int i = 0; i < 8; ++i)
        key[size_t(4 + i)] = uint8_t(size >> (8 * i));
    const uint32_t hash = SuperFastHash(key.data(), int64_t(key.size()));
    // 0 marks entries that are never used.
    return int32_t(hash != 0 ? hash : 1u);
}

QString PluginCacheFileName()
{
    return JoinPath(GetProfileBaseFolder(), QStringLiteral("Corvenna Studio/2.0/Plug-In Cache"));
}

// Walks the chain of entries once and checks it before one is used. An entry holds a hash (4
// bytes), an item count (1) and the offset of the next entry (4), then its records. The last entry
// must end exactly at the end of the file, and a false result leaves the index empty.
bool IndexPluginCache(const QByteArray& file, std::vector<TCVPluginCRCTableItem>& index)
{
    index.clear();
    const int64_t size = file.size();
    if (size < kPluginCacheHeaderSize || size > kPluginCacheMaxFileSize)
        return false;
    const char* data = file.constData();
    if (std::memcmp(data, "CPC", 3) != 0 || uint8_t(data[3]) != kPluginCacheVersion
        || uint8_t(data[8]) != kPluginCacheStateByte)
        return false;
    const int32_t count = int32_t(ReadU32(data + 4));
    // A count above 2147483647 turns negative in the conversion and is refused here along with 0.
    if (count <= 0)
        return false;
    int64_t position = kPluginCacheHeaderSize;
    for (int32_t i = 0; i < count; ++i) {
        if (position + kPluginCacheEntryHeaderSize > size) {
            index.clear();
            return false;
        }
        const int32_t hash = int32_t(ReadU32(data + position));
        const int32_t items = uint8_t(data[position + 4]);
        const int64_t next = ReadU32(data + position + 5);
        const int64_t first = position + kPluginCacheEntryHeaderSize;
        // Offsets only go forward and end on a record boundary inside the file.
        if (next < first || next > size || (next - first) % kPluginCacheRecordSize != 0) {
            index.clear();
            return false;
        }
        // A count that disagrees with the records, or one unreadable record, spoils only this
        // entry: it stays in the index as not replayable and the walk goes on. With next - first =
        // 8728 there are 8728 / 4364 = 2 records, so the count byte must be 2.
        bool replayable = (next - first) / kPluginCacheRecordSize == items;
        TCVPluginCacheRecord record;
        for (int32_t n = 0; replayable && n < items; ++n)
            replayable = ReadPluginCacheRecord(file, uint32_t(position), n, record);
        index.push_back({hash, uint32_t(position), replayable});
        position = next;
    }
    if (position != size) {
        index.clear();
        return false;
    }
    return true;
}

// The record is reset and then filled as the checks go on, so its contents mean nothing after a
// false result. Here n is held only against the end of the file; ReadItem adds the entry's own
// count.
bool ReadPluginCacheRecord(const QByteArray& file, uint32_t entryPosition, int32_t n, TCVPluginCacheRecord& record)
{
    if (n < 0)
        return false;
    const int64_t start = int64_t(entryPosition) + kPluginCacheEntryHeaderSize + int64_t(n) * kPluginCacheRecordSize;
    if (start + kPluginCacheRecordSize > file.size())
        return false;
    const char* p = file.constData() + start;
    record = TCVPluginCacheRecord {};
    record.Id = ReadId(p + kIdOffset);
    if (record.Id.isEmpty())
        return false;
    const uint8_t kind = uint8_t(p[kKindOffset]);
    if (kind > 6)
        return false;
    record.Kind = kind;
    uint8_t flags = 0;
    for (int bit = 0; bit < 4; ++bit) {
        const uint8_t value = uint8_t(p[kFlagsOffset + bit]);
        if (value > 1)
            return false;
        flags |= uint8_t(value << bit);
    }
    record.Flags = flags;
    record.Name = ReadText16(p + kNameOffset);
    record.AboutCaption = ReadText16(p + kAboutOffset);
    record.MenuPathOrExtensions = ReadText16(p + kMenuPathOffset);
    record.LayerFormats = uint8_t(ReadU16(p + kLayerFormatsOffset) & 15u);
    record.SaveCapabilities = uint8_t(ReadU16(p + kSaveCapabilitiesOffset) & 7u);
    record.Reserved = int32_t(ReadU32(p + kReservedOffset));
    return true;
}

TCVPluginCache::TCVPluginCache(const QString& fileName, bool readOld) : m_FileName(fileName)
{
    if (readOld && !m_FileName.isEmpty()) {
        QFile file(m_FileName);
        if (file.open(QIODevice::ReadOnly) && file.size() <= kPluginCacheMaxFileSize) {
            m_Old = file.readAll();
            // A read that broke off may leave part of a file. Clearing it makes the indexing fail
            // as it does for a missing file.
            if (file.error() != QFileDevice::NoError)
                m_Old.clear();
        }
        m_OldUsable = IndexPluginCache(m_Old, m_Index);
        if (!m_OldUsable)
            m_Old.clear();
    }
    m_New = NewCacheHeader();
}

TCVPluginCache::~TCVPluginCache()
{
    if (!m_Saved)
        Save();
}

int32_t TCVPluginCache::FindEntryIndex(int32_t fileHash) const
{
    if (!m_OldUsable || fileHash == 0)
        return -1;
    for (size_t i = 0; i < m_Index.size(); ++i)
        if (m_Index[i].FileHash == fileHash)
            return int32_t(i);
    return -1;
}

int32_t TCVPluginCache::GetEntryItemCount(int32_t index) const
{
    if (!m_OldUsable || index < 0 || size_t(index) >= m_Index.size())
        return 0;
    return uint8_t(m_Old.at(qsizetype(m_Index[size_t(index)].Position) + 4));
}

bool TCVPluginCache::ReadItem(int32_t index, int32_t n, TCVPluginCacheRecord& record) const
{
    if (!m_OldUsable || index < 0 || size_t(index) >= m_Index.size() || n >= GetEntryItemCount(index))
        return false;
    return ReadPluginCacheRecord(m_Old, m_Index[size_t(index)].Position, n, record);
}

std::vector<TCVPluginCacheRecord> TCVPluginCache::FindEntry(int32_t fileHash)
{
    // An empty result covers an unknown hash, an entry that is not replayable and an entry without
    // items alike.
    std::vector<TCVPluginCacheRecord> records;
    const int32_t index = FindEntryIndex(fileHash);
    if (index < 0 || !m_Index[size_t(index)].Replayable)
        return records;
    const int32_t count = GetEntryItemCount(index);
    for (int32_t n = 0; n < count; ++n) {
        TCVPluginCacheRecord record;
        if (!ReadItem(index, n, record))
            return {};
        records.push_back(std::move(record));
    }
    return records;
}

void TCVPluginCache::BeginEntry(const QString& fileName)
{
    const int32_t hash = PluginCacheFileHash(fileName);
    // The entry starts at the present end of the new image. Its next offset points just past its
    // own header, which makes it a complete entry without items even if AppendItem is never
    // called.
    m_EntryPosition = m_New.size();
    m_EntryItems = 0;
    WriteU32(m_New.data() + 4, ReadU32(m_New.constData() + 4) + 1);
    QByteArray header(kPluginCacheEntryHeaderSize, '\0');
    WriteU32(header.data(), uint32_t(hash));
    header[4] = 0;
    WriteU32(header.data() + 5, uint32_t(m_EntryPosition + kPluginCacheEntryHeaderSize));
    m_New.append(header);
}

void TCVPluginCache::AppendItem(const TCVPluginItem& item)
{
    if (m_EntryPosition < 0)
        return;
    m_New.append(EncodeRecord(item));
    ++m_EntryItems;
    // Taken after the append, which may move the buffer and leave an earlier pointer dangling.
    char* header = m_New.data() + m_EntryPosition;
    // The count byte stops at 255; an entry with more items than it can count
    // is never used, so the library is loaded and registers all of them.
    header[4] = char(uint8_t(std::min(m_EntryItems, 255)));
    WriteU32(header + 5, uint32_t(m_New.size()));
    // A hash of 0 hides the whole entry, including the items before and after this one, since
    // AppendItem never writes the real hash back.
    if ((item.Flags & (CV_FLAG_NOT_CACHED | CV_FLAG_INTERNAL)) != 0 || m_EntryItems > 255)
        WriteU32(header, 0);
}

void TCVPluginCache::UpdateAbout(const TCVPluginItem& item)
{
    if (m_EntryPosition < 0)
        return;
    // Ids are stored cut to 255 bytes, so the one searched for is cut alike. Only the entry begun
    // last is searched, and the fixed field size lets the caption be replaced in place.
    const QByteArray id = item.Id.left(kIdSize);
    for (int64_t start = m_EntryPosition + kPluginCacheEntryHeaderSize; start + kPluginCacheRecordSize <= m_New.size();
         start += kPluginCacheRecordSize) {
        char* record = m_New.data() + start;
        if (ReadId(record + kIdOffset) == id) {
            WriteText16(record + kAboutOffset, item.AboutCaption);
            return;
        }
    }
}

bool TCVPluginCache::Save()
{
    // Set before the attempt, so the destructor does not try again after a failure. The old file's
    // data goes as well, and lookups after this find nothing.
    m_Saved = true;
    m_Old.clear();
    m_Index.clear();
    m_OldUsable = false;
    if (m_New.isEmpty() || m_FileName.isEmpty())
        return true;
    const bool written = ForceFoldersChecked(QFileInfo(m_FileName).path()) && SaveFileWhole(m_FileName, m_New);
    if (!written)
        PluginShowFileError(10001, QStringLiteral("Plug-In Cache"));
    return written;
}
