/*
 * Lists the items of preset library files with their previews and changes those files on request.
 * Reload reads the default file, the other factory files and then the user's; for each file
 * LoadFromFile checks the header and lets the derived class read an item's head and then draw or
 * skip its data. Renaming or deleting a factory item leaves its file alone and goes through a list
 * of removed items, which the next Reload applies. Faults found while reading are thrown by
 * TCVPresetStream, and the library methods turn them into a false answer and a message in
 * m_LastError.
 */
#include "presets/GenericPresetLib.h"

#include "foundation/AppEnvironment.h"
#include "foundation/CVExceptions.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/FileHelpers.h"
#include "foundation/HashLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "platform/CVSaveFile.h"
#include "presets/PresetPreviewCacheLib.h"
#include "presets/PresetServices.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

const char* const MissingDefaultFileText =
    "Die Datei \"%s\" kann nicht geöffnet werden. Die Datei\rist wahrscheinlich beschädigt oder nicht "
    "vorhanden.\r\rBitte installieren Sie Corvenna neu, wenn dieses Problem weiterhin besteht.";

// Names differing in case alone are put in order by the exact comparison, so two different names
// do not compare equal and the order does not hang on how the folder was listed.
int CompareIgnoringCase(const QString& a, const QString& b)
{
    const int c = UpperCaseUnits(a).compare(UpperCaseUnits(b));
    return c != 0 ? c : a.compare(b);
}

bool WriteWholeFile(const QString& path, const QByteArray& data)
{
    return SaveFileWhole(path, data);
}

QString NameOnly(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The path below the folder, "" for a path outside it.
QString PathBelow(const QString& folder, const QString& path)
{
    // The slash at the end keeps a sibling out: "/p/Standard2/a" does not begin with
    // "/p/Standard/". Both paths are made absolute and cleaned first, so "..", or a doubled slash,
    // cannot spoil the comparison.
    const QString base = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + QLatin1Char('/');
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return target.startsWith(base) && target.size() > base.size() ? target.mid(base.size()) : QString();
}

// Tab separates the two fields of a line and a line break ends it, so neither may appear raw. The
// percent sign is escaped too, or a name holding "%09" would come back with a tab: it is written
// as "%2509".
QByteArray EscapeListField(const QString& text)
{
    QByteArray out;
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '%': out += "%25"; break;
        case '\t': out += "%09"; break;
        case '\r': out += "%0D"; break;
        case '\n': out += "%0A"; break;
        default: out += c;
        }
    }
    return out;
}

QString UnescapeListField(const QByteArray& field)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(field));
}

bool IsCleanRelativePath(const QString& file)
{
    // cleanPath changes "a//b", "./a" and "a/", so comparing with its result refuses them.
    if (file.isEmpty() || file.startsWith(QLatin1Char('/')) || file.contains(QChar(0)) || QDir::cleanPath(file) != file)
        return false;
    const QStringList steps = file.split(QLatin1Char('/'));
    // A leading ".." survives cleanPath, so "../x" is caught here.
    return !steps.contains(QStringLiteral("..")) && !steps.contains(QStringLiteral("."));
}

// A list longer than any real one is cut at its last whole line.
constexpr qint64 MaxRemovedListBytes = 4 * 1024 * 1024;

} // namespace

// Reads the list line by line and drops a line it cannot use without giving up the rest. Of
// repeated entries the first stays, so the order of the list is kept.
std::vector<TCVRemovedFactoryItem> ParseRemovedFactoryItems(const QByteArray& text)
{
    std::vector<TCVRemovedFactoryItem> items;
    QSet<QString> seen;
    for (QByteArray line : text.split('\n')) {
        while (line.endsWith('\r'))
            line.chop(1);
        const QList<QByteArray> fields = line.split('\t');
        // The empty piece behind the last line break has one field and drops out here as well.
        if (fields.size() != 2)
            continue;
        TCVRemovedFactoryItem item {UnescapeListField(fields[0]), UnescapeListField(fields[1])};
        if (!IsCleanRelativePath(item.File) || item.Name.isEmpty() || item.Name.size() > PresetNameMaxChars
            || item.Name.contains(QChar(0)))
            continue;
        const QString key = item.File + QLatin1Char('\t') + item.Name;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        items.push_back(std::move(item));
    }
    return items;
}

// The last line ends in a line break too, which lets LoadRemovedFactoryList cut an overlong list
// at a whole line.
QByteArray FormatRemovedFactoryItems(const std::vector<TCVRemovedFactoryItem>& items)
{
    QByteArray text;
    for (const TCVRemovedFactoryItem& item : items)
        text += EscapeListField(item.File) + '\t' + EscapeListField(item.Name) + '\n';
    return text;
}

// Compares folder by folder instead of by the whole text. "Oil/x" comes before "Oil 2/a" because
// "Oil" is the shorter step; as whole strings the space would sort before the slash and reverse
// them. The order decides which item an index or a repeated name refers to.
void SortFileListIgnoringCase(QStringList& files)
{
    std::stable_sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        const QStringList pa = a.split(QLatin1Char('/'));
        const QStringList pb = b.split(QLatin1Char('/'));
        for (qsizetype i = 0; i < std::min(pa.size(), pb.size()); ++i) {
            const int c = CompareIgnoringCase(pa.at(i), pb.at(i));
            if (c != 0)
                return c < 0;
        }
        return pa.size() < pb.size();
    });
}

// ---- TCVPresetStream

TCVPresetStream::TCVPresetStream(QIODevice& device, const QString& fileName)
    : m_Device(device), m_FileName(fileName), m_Size(device.size())
{
}

int64_t TCVPresetStream::Position() const
{
    return m_Device.pos();
}

// Throws and does not come back, so code behind a call needs no return. The position in the text
// is where the stream stands at that moment, which may be behind the faulty value.
void TCVPresetStream::Fail(const QString& what) const
{
    throw EFileError(QStringLiteral("Library file \"%1\": %2 (at byte %3 of %4)")
                         .arg(m_FileName, what)
                         .arg(Position())
                         .arg(m_Size));
}

void TCVPresetStream::Require(int64_t count, const char* what) const
{
    // A negative count, as a damaged size field can give, is refused along with one that is too
    // large.
    if (count < 0 || count > Left())
        Fail(QStringLiteral("%1 runs past the end of the file").arg(QString::fromLatin1(what)));
}

void TCVPresetStream::Read(void* data, int64_t count)
{
    Require(count, "data");
    // Require goes by the size taken when the stream was made; a short read can still happen if
    // the file shrinks or the device fails.
    if (m_Device.read(static_cast<char*>(data), count) != count)
        Fail(QStringLiteral("read error"));
}

QByteArray TCVPresetStream::ReadBytes(int64_t count)
{
    // Comes before the allocation, so a damaged count cannot demand more memory than the file has
    // bytes.
    Require(count, "data");
    QByteArray bytes(static_cast<qsizetype>(count), Qt::Uninitialized);
    Read(bytes.data(), count);
    return bytes;
}

uint8_t TCVPresetStream::ReadByte()
{
    uint8_t value = 0;
    Read(&value, 1);
    return value;
}

int32_t TCVPresetStream::ReadInt32()
{
    char bytes[4];
    Read(bytes, 4);
    return qFromLittleEndian<int32_t>(bytes);
}

QString TCVPresetStream::ReadName()
{
    // Checked here because ReadFixedWideString gets the device itself and so bypasses the check in
    // Read.
    Require(PresetNameFieldSize, "name");
    return ReadFixedWideString(m_Device, PresetNameLength);
}

void TCVPresetStream::Skip(int64_t count)
{
    Require(count, "data");
    Seek(Position() + count);
}

void TCVPresetStream::Seek(int64_t position)
{
    // The position equal to the size is allowed: it is where the stream stands after skipping the
    // last item.
    if (position < 0 || position > m_Size || !m_Device.seek(position))
        Fail(QStringLiteral("position %1 lies outside the file").arg(position));
}

// Eight bytes: tag, version, little-endian count. Tag "CVH", version 1 and two items give 43 56 48
// 01 02 00 00 00 in hexadecimal.
QByteArray MakePresetFileHeader(const char* tag, uint8_t version, int32_t count)
{
    QByteArray header(tag, 3);
    header.append(static_cast<char>(version));
    char bytes[4];
    qToLittleEndian<int32_t>(count, bytes);
    header.append(bytes, 4);
    return header;
}

// The field has one fixed size: a longer name is cut and a shorter one filled up with zeros. That
// is why renaming can replace a name in place without moving the data behind it.
QByteArray MakePresetNameField(const QString& name)
{
    QByteArray field(PresetNameFieldSize, '\0');
    const QString cut = name.left(PresetNameMaxChars);
    for (qsizetype i = 0; i < cut.size(); ++i)
        qToLittleEndian<uint16_t>(cut.at(i).unicode(), field.data() + 2 * i);
    return field;
}

namespace {

// The whole of a library file, for a change to one of its items.
QByteArray ReadLibraryFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(std::string("cannot open the library file"));
    return file.readAll();
}

} // namespace

// Writes a new library made of the old items and one more; a missing file gives a library of one
// item. dataStart is where the data begins within item, and dataOffset gets the matching position
// in the file, set just when the answer is Appended.
TPresetAppendResult AppendPresetItemToFile(const TCVPresetKind& kind, const QString& fileName, const QByteArray& item,
                                           int32_t dataStart, int32_t& dataOffset, const TPresetWholeItems* whole)
{
    QFile old(fileName);
    const bool exists = QFileInfo::exists(fileName);
    int32_t count = 0;
    int64_t keepEnd = PresetFileHeaderSize;
    if (exists) {
        if (!old.open(QIODevice::ReadOnly))
            throw EFileError(QStringLiteral("Datei \"%1\" kann nicht gelesen werden.").arg(fileName));
        // A file holding nothing beyond the header is turned away here too, as LoadFromFile does.
        if (old.size() <= PresetFileHeaderSize)
            return TPresetAppendResult::NotALibrary;
        char header[PresetFileHeaderSize];
        if (old.read(header, PresetFileHeaderSize) != PresetFileHeaderSize)
            throw EFileError(QStringLiteral("Datei \"%1\" kann nicht gelesen werden.").arg(fileName));
        count = qFromLittleEndian<int32_t>(header + 4);
        // The largest int32 is refused because count + 1 is written below and would overflow.
        if (std::memcmp(header, kind.Tag, 3) != 0 || static_cast<uint8_t>(header[3]) != kind.Version || count < 0
            || count == INT32_MAX)
            return TPresetAppendResult::OtherKind;
        keepEnd = old.size();
        // Cuts the old library behind its last whole item. If the header claims 10 items and 7 are
        // whole, those 7 are kept, the new one follows them directly and the new header says 8.
        // Both limits are clamped to what the file holds.
        if (whole != nullptr) {
            count = std::clamp(whole->Count, 0, count);
            keepEnd = std::clamp<int64_t>(whole->End, PresetFileHeaderSize, keepEnd);
        }
    }
    // Item offsets are kept as int32, so the new data has to begin within that range.
    if (keepEnd + dataStart > INT32_MAX)
        throw EFileError(QStringLiteral("Datei \"%1\" ist zu groß.").arg(fileName));
    // The new library is written beside the old one and replaces it only when
    // whole: a full disk or a crash on the way leaves the old file as it was.
    TCVSaveFile file(fileName);
    const auto fail = [&] {
        file.cancelWriting();
        throw EFileError(QStringLiteral("Datei \"%1\" kann nicht geändert werden.").arg(fileName));
    };
    if (!file.open(QIODevice::WriteOnly))
        fail();
    const QByteArray header = MakePresetFileHeader(kind.Tag, kind.Version, count + 1);
    if (file.write(header) != header.size())
        fail();
    constexpr int64_t Piece = int64_t(1) << 20;
    // Reading the header left the old file at byte 8, just where copying begins, and pieces of 1
    // MiB keep a large library out of memory. For a missing file keepEnd equals the start and the
    // loop does not run.
    for (int64_t at = PresetFileHeaderSize; at < keepEnd;) {
        const QByteArray piece = old.read(std::min(Piece, keepEnd - at));
        // An empty piece means a read error or a file that became shorter; going on would loop
        // without end.
        if (piece.isEmpty() || file.write(piece) != piece.size())
            fail();
        at += piece.size();
    }
    if (file.write(item) != item.size() || !file.Commit())
        fail();
    // The kept part ends where the new item begins: with keepEnd 5000 and dataStart 68 the data
    // lies at 5068.
    dataOffset = static_cast<int32_t>(keepEnd + dataStart);
    return TPresetAppendResult::Appended;
}

// The height comes before the width, as ReadGreyItemHead expects. The pixels follow without row
// padding, so the buffer has to hold exactly one byte per pixel, row after row.
QByteArray GreyItemBytes(const QString& name, int32_t width, int32_t height, const uint8_t* pixels)
{
    QByteArray bytes;
    char head[8];
    qToLittleEndian<int32_t>(height, head);
    qToLittleEndian<int32_t>(width, head + 4);
    bytes.append(head, 8);
    bytes.append(MakePresetNameField(name));
    bytes.append(reinterpret_cast<const char*>(pixels), static_cast<qsizetype>(width) * height);
    return bytes;
}

void ReadGreyItemHead(TCVPresetStream& stream, TCVGreyPresetItem& item, const char* what)
{
    item.Height = stream.ReadInt32();
    item.Width = stream.ReadInt32();
    item.Name = stream.ReadName();
    if (item.Width < 1 || item.Height < 1)
        stream.Fail(QStringLiteral("%1 \"%2\" has the size %3 x %4")
                        .arg(QString::fromLatin1(what), item.Name)
                        .arg(item.Width)
                        .arg(item.Height));
    // The product is formed in 64 bits: 65536 x 65536 would be 0 in 32 bits and pass the check.
    stream.Require(static_cast<int64_t>(item.Width) * item.Height, what);
}

QImage CreateGreyWorkBitmap(const QSize& size)
{
    QImage bitmap(size, QImage::Format_Indexed8);
    bitmap.setColorTable(CreateGrayscalePalette());
    bitmap.fill(255);
    return bitmap;
}

// Calls read with the stream at the item's data. Nothing is reported: the file may be gone, so
// that read does not run, or read may be broken off half way by an exception. The caller has to
// judge by what read has stored.
void ReadPresetItemData(const TCVPresetItem* item, const std::function<void(TCVPresetStream& stream)>& read)
{
    if (item == nullptr || !QFileInfo::exists(item->FileName))
        return;
    try {
        QFile file(item->FileName);
        if (!file.open(QIODevice::ReadOnly))
            return;
        TCVPresetStream stream(file, item->FileName);
        stream.Seek(item->Offset);
        read(stream);
    } catch (const std::exception&) {
        // The file changed since it was listed.
    }
}

// ---- TCVGenericPresetLibrary

TCVGenericPresetLibrary::TCVGenericPresetLibrary(const TCVPresetKind& kind) : m_Kind(kind) {}

TCVGenericPresetLibrary::~TCVGenericPresetLibrary()
{
    m_Items.clear();
}

QString TCVGenericPresetLibrary::FactoryFolder() const
{
    return JoinPath(JoinPath(AppEnvironment.ProgramFolder, QStringLiteral("Standard")), m_Kind.FolderName);
}

QString TCVGenericPresetLibrary::UserFolder() const
{
    return JoinPath(AppEnvironment.ProfileBaseFolder + QStringLiteral("Corvenna Studio/2.0"), m_Kind.FolderName);
}

QString TCVGenericPresetLibrary::DefaultFilePath() const
{
    return JoinPath(FactoryFolder(), m_Kind.DefaultFileName);
}

QString TCVGenericPresetLibrary::UserFilePath() const
{
    return JoinPath(UserFolder(), m_Kind.UserFileName);
}

QString TCVGenericPresetLibrary::RemovedFactoryListFile() const
{
    return JoinPath(UserFolder(), QStringLiteral("Removed factory items.txt"));
}

bool TCVGenericPresetLibrary::IsFactoryFile(const QString& fileName) const
{
    return !PathBelow(FactoryFolder(), fileName).isEmpty();
}

QString TCVGenericPresetLibrary::OwnFilePath() const
{
    // A kind without a file of new items, such as custom shapes, uses the name that an imported
    // default file gets. Renamed factory items are stored here.
    return JoinPath(UserFolder(), m_Kind.UserFileName.isEmpty() ? m_Kind.ImportDefaultName : m_Kind.UserFileName);
}

// A missing list means that nothing was removed.
void TCVGenericPresetLibrary::LoadRemovedFactoryList()
{
    m_RemovedFactory.clear();
    QFile file(RemovedFactoryListFile());
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray text = file.read(MaxRemovedListBytes);
    // Drops the line that the size limit cut through. Without a line break lastIndexOf gives -1
    // and the text becomes empty.
    if (!file.atEnd())
        text.truncate(text.lastIndexOf('\n') + 1);
    m_RemovedFactory = ParseRemovedFactoryItems(text);
}

// The extended list is written to disk before it replaces the one in memory, so after a failed
// write both still agree. An entry already present succeeds without writing.
bool TCVGenericPresetLibrary::AddRemovedFactoryItem(const TCVRemovedFactoryItem& entry)
{
    if (std::find(m_RemovedFactory.begin(), m_RemovedFactory.end(), entry) != m_RemovedFactory.end())
        return true;
    if (!ForceFoldersChecked(UserFolder()))
        return false;
    std::vector<TCVRemovedFactoryItem> next = m_RemovedFactory;
    next.push_back(entry);
    if (!SaveFileWhole(RemovedFactoryListFile(), FormatRemovedFactoryItems(next)))
        return false;
    m_RemovedFactory = std::move(next);
    return true;
}

// The file's path has to match exactly, while the name is compared without regard to case.
bool TCVGenericPresetLibrary::FactoryItemRemoved(const QString& file, const QString& storedName) const
{
    const QString upper = UpperCaseUnits(storedName);
    return std::any_of(m_RemovedFactory.begin(), m_RemovedFactory.end(), [&](const TCVRemovedFactoryItem& entry) {
        return entry.File == file && UpperCaseUnits(entry.Name) == upper;
    });
}

QString TCVGenericPresetLibrary::FactoryFileOf(const TCVPresetItem& item) const
{
    // Falls back on the item's file name when the mark is empty; the answer is empty for an item
    // from outside the factory folder.
    return !item.FactoryFile.isEmpty() ? item.FactoryFile : PathBelow(FactoryFolder(), item.FileName);
}

// Loads a file and then works on the items it added, from first on. The answer of LoadFromFile is
// not asked, because the items in front of a damaged place stay in the list and need the mark and
// the filter too.
void TCVGenericPresetLibrary::LoadFactoryFile(const QString& fileName)
{
    const size_t first = m_Items.size();
    LoadFromFile(fileName);
    const QString relative = PathBelow(FactoryFolder(), fileName);
    if (relative.isEmpty())
        return;
    for (size_t i = first; i < m_Items.size();) {
        TCVPresetItem& item = *m_Items[i];
        item.FactoryFile = relative;
        // The list holds names as stored in the file, so the stored name is compared and not the
        // translated one, which changes with the language.
        if (!FactoryItemRemoved(relative, item.StoredName.isEmpty() ? item.Name : item.StoredName)) {
            ++i;
            continue;
        }
        // Erasing moves the next item to index i, so i stays. The preview at the same index has to
        // go too, or the later items would show their neighbour's picture.
        m_Items.erase(m_Items.begin() + static_cast<std::ptrdiff_t>(i));
        if (i < m_Previews.Images.size())
            m_Previews.Images.erase(m_Previews.Images.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// A name between exclamation marks is a text to translate: "!Kreis!" looks up "Kreis". If the
// translation is blank, the stored name comes back with its marks. At least 3 characters are asked
// for, so "!!" does not become an empty text.
QString TCVGenericPresetLibrary::GetDisplayName(const QString& storedName)
{
    if (storedName.size() >= 3 && storedName.startsWith(QLatin1Char('!')) && storedName.endsWith(QLatin1Char('!'))) {
        const QString translated = TranslateTextInContext(storedName.mid(1, storedName.size() - 2), -1);
        if (!translated.trimmed().isEmpty())
            return translated;
    }
    return storedName;
}

// The id is computed from the displayed name, so it changes with a rename, and of items sharing a
// name the first is found.
int32_t TCVGenericPresetLibrary::IndexOfId(uint32_t id) const
{
    for (size_t i = 0; i < m_Items.size(); ++i)
        if (PresetId(m_Items[i]->Name) == id)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t TCVGenericPresetLibrary::IndexOfName(const QString& name) const
{
    const QString upper = UpperCaseUnits(name);
    for (size_t i = 0; i < m_Items.size(); ++i)
        if (UpperCaseUnits(m_Items[i]->Name) == upper)
            return static_cast<int32_t>(i);
    return -1;
}

TCVPresetItem* TCVGenericPresetLibrary::GetItem(int32_t index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_Items[static_cast<size_t>(index)].get();
}

// Destroys the item it replaces, so pointers obtained from GetItem for this index are no longer
// valid afterwards.
bool TCVGenericPresetLibrary::ReplaceItem(int32_t index, std::unique_ptr<TCVPresetItem> item)
{
    if (item == nullptr || index < 0 || index >= GetCount())
        return false;
    // A copy of the same stored item (an edited one) keeps what the file says
    // about it.
    const TCVPresetItem& old = *m_Items[static_cast<size_t>(index)];
    if (item->FileName == old.FileName && item->Offset == old.Offset) {
        if (item->StoredName.isEmpty())
            item->StoredName = old.StoredName;
        if (item->FactoryFile.isEmpty())
            item->FactoryFile = old.FactoryFile;
    }
    m_Items[static_cast<size_t>(index)] = std::move(item);
    return true;
}

TCVPresetItem* TCVGenericPresetLibrary::GetActiveItemRecord() const
{
    // The stored index may lie behind the end after the list became shorter; then the last item
    // stands in for it.
    if (m_ActiveIndex < 0 || m_Items.empty())
        return nullptr;
    return m_Items[static_cast<size_t>(std::min(m_ActiveIndex, GetCount() - 1))].get();
}

void TCVGenericPresetLibrary::AppendItem(std::unique_ptr<TCVPresetItem> item)
{
    m_Items.push_back(std::move(item));
}

bool TCVGenericPresetLibrary::AddItemToUserFile(std::unique_ptr<TCVPresetItem> item, const QByteArray& bytes,
                                                int32_t dataStart)
{
    if (!item)
        return false;
    // A name already in the library answers true with nothing written and nothing added.
    if (IndexOfName(item->Name) != -1)
        return true;
    try {
        ForceFoldersChecked(UserFolder());
        item->FileName = UserFilePath();
        int32_t offset = 0;
        // LoadFromFile stops at the first damaged item, so one appended behind it would not be
        // read again. The new item goes directly behind the last whole one instead.
        const TPresetWholeItems whole = WholeItems(item->FileName);
        const TPresetAppendResult result =
            AppendPresetItemToFile(m_Kind, item->FileName, bytes, dataStart, offset, &whole);
        if (result == TPresetAppendResult::NotALibrary)
            return false;
        if (result == TPresetAppendResult::OtherKind)
            return true;
        // Offset and list entry are set after the file has been replaced, so a failed write leaves
        // no item pointing at data that is not there.
        item->Offset = offset;
        AppendItem(std::move(item));
        return true;
    } catch (const std::exception& e) {
        m_LastError = QString::fromUtf8(e.what());
        return false;
    }
}

// Walks through the items as loading does, but without drawing, and notes how far they are whole.
// SkipItemData is virtual, so a kind that checks its data while skipping, as custom shapes do,
// ends the count at an item with bad data as well.
TPresetWholeItems TCVGenericPresetLibrary::WholeItems(const QString& fileName)
{
    TPresetWholeItems whole;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= PresetFileHeaderSize)
        return whole;
    TCVPresetStream stream(file, fileName);
    try {
        TCVPresetFileHeader header;
        if (!ReadHeader(stream, header))
            return whole;
        for (int32_t i = 0; i < header.Count; ++i) {
            std::unique_ptr<TCVPresetItem> item = ReadItemHead(stream);
            SkipItemData(*item, stream);
            // Moved on after head and data were both passed; an item broken in the middle throws
            // before this and is not counted.
            whole.Count = i + 1;
            whole.End = stream.Position();
        }
    } catch (const std::exception&) {
        // The damage and everything behind it are left out.
    }
    return whole;
}

bool TCVGenericPresetLibrary::AddGreyItemToUserFile(std::unique_ptr<TCVGreyPresetItem> item, const uint8_t* pixels)
{
    if (!item || item->Width < 1 || item->Height < 1 || pixels == nullptr)
        return false;
    const QByteArray bytes = GreyItemBytes(item->Name, item->Width, item->Height, pixels);
    // The 8 bytes are the height and width in front of the name field. The bytes are built
    // beforehand because the move takes the item away.
    return AddItemToUserFile(std::move(item), bytes, 8 + PresetNameFieldSize);
}

void TCVGenericPresetLibrary::SetActiveIndex(int32_t index)
{
    // -1 stands for no items; with items present a negative index selects the first.
    const int32_t clamped = m_Items.empty() ? -1 : std::clamp(index, 0, GetCount() - 1);
    if (clamped == m_ActiveIndex)
        return;
    m_ActiveIndex = clamped;
    // The derived class hears of the change before the outside handler, so the handler sees it
    // already updated. An unchanged index reaches neither.
    ActiveIndexChanged();
    if (OnActiveItemChange)
        OnActiveItemChange(this);
}

void TCVGenericPresetLibrary::Clear()
{
    // The previews are not touched here; Reload empties them separately.
    m_Items.clear();
}

// Overrides may read the data instead of passing over it, but have to end at the same place,
// because the next head is read from there.
void TCVGenericPresetLibrary::SkipItemData(TCVPresetItem& item, TCVPresetStream& stream)
{
    stream.Skip(ItemDataSize(item));
}

// Leaves the stream at the first item, which the loops over the items rely on. The count is handed
// over unchecked.
bool TCVGenericPresetLibrary::ReadHeader(TCVPresetStream& stream, TCVPresetFileHeader& header) const
{
    stream.Read(header.Tag, 3);
    header.Version = stream.ReadByte();
    header.Count = stream.ReadInt32();
    return std::memcmp(header.Tag, m_Kind.Tag, 3) == 0 && header.Version == m_Kind.Version;
}

// Used before a file is rewritten, where a false count must stop the work. With a smallest item of
// 100 bytes and 950 bytes left, 9 items pass and 10 do not. Taking at least 1 as the divisor
// avoids a division by zero.
int32_t TCVGenericPresetLibrary::CheckedCount(const TCVPresetStream& stream, const TCVPresetFileHeader& header) const
{
    if (header.Count < 0)
        stream.Fail(QStringLiteral("negative item count %1").arg(header.Count));
    if (header.Count > stream.Left() / std::max<int64_t>(1, m_Kind.MinItemSize))
        stream.Fail(QStringLiteral("item count %1 does not fit into the file").arg(header.Count));
    return header.Count;
}

void TCVGenericPresetLibrary::CheckDefaultFile()
{
    const bool check = PreferencesManager == nullptr || PreferencesManager->GetPreferences()->CheckForRequiredFiles;
    if (!check || QFileInfo::exists(DefaultFilePath()))
        return;
    const QString shown = QStringLiteral("/Standard/") + m_Kind.FolderName + QLatin1Char('/') + m_Kind.DefaultFileName;
    PresetShowUnknownErrorText(
        FormatMessageText(TranslateText(QString::fromUtf8(MissingDefaultFileText)), {shown}), m_Startup);
}

QStringList TCVGenericPresetLibrary::ListKindFiles(const QString& folder) const
{
    QStringList files;
    FindFilesRecursive(folder, m_Kind.Extension, files);
    SortFileListIgnoringCase(files);
    const QString defaultName = UpperCaseUnits(m_Kind.DefaultFileName);
    // Leaves out files named like the default file in whatever subfolder, since Reload loads that
    // one by its own path; without this its items would appear twice.
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const QString& f) { return UpperCaseUnits(NameOnly(f)) == defaultName; }),
                files.end());
    return files;
}

void TCVGenericPresetLibrary::Reload()
{
    // SetActiveIndex would not do here: it turns -1 into 0 as long as items exist.
    SetActiveIndexField(-1);
    Clear();
    m_Previews.Images.clear();
    // Has to come before the factory files, because LoadFactoryFile filters by this list.
    LoadRemovedFactoryList();
    LoadFactoryFile(DefaultFilePath());
    for (const QString& file : ListKindFiles(FactoryFolder()))
        LoadFactoryFile(file);
    // User files bypass the filter, so a factory item renamed into the user's file stays visible
    // although its old entry is on the list.
    for (const QString& file : ListKindFiles(UserFolder()))
        LoadFromFile(file);
    if (OnChange)
        OnChange(this);
}

// Adds the file's items behind those present, each with its preview. False may still mean that
// some were added, since the items in front of a damaged place stay.
bool TCVGenericPresetLibrary::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() <= PresetFileHeaderSize)
        return false;
    TCVPresetStream stream(file, fileName);
    // Tells the handler below whether a cache entry has to be thrown away; a failure in the header
    // comes before one is begun.
    bool entryBegun = false;
    try {
        TCVPresetFileHeader header;
        if (!ReadHeader(stream, header))
            return false;
        // A count beyond what the file holds is damage like any other: the
        // items are read up to it.
        if (header.Count < 0)
            stream.Fail(QStringLiteral("negative item count %1").arg(header.Count));
        const int32_t count = header.Count;
        const int32_t key = HashFileNameAndDate(FoldDoubleBackslashes(fileName));
        bool cached = false;
        if (PresetImgCache != nullptr) {
            PresetImgCache->BeginEntry(key, m_Kind.CacheKind);
            entryBegun = true;
            cached = PresetImgCache->Find(key, m_Kind.CacheKind);
        }
        QImage work = CreateWorkBitmap();
        for (int32_t i = 0; i < count; ++i) {
            std::unique_ptr<TCVPresetItem> item = ReadItemHead(stream);
            // Kept before Name is translated, because the list of removed items refers to the
            // stored name.
            item->StoredName = item->Name;
            item->Name = GetDisplayName(item->Name);
            item->FileName = fileName;
            if (stream.Position() > INT32_MAX)
                stream.Fail(QStringLiteral("item data beyond 2 GiB"));
            // Points at the data behind the head, not at the item's start. Renaming and deleting
            // find the item in the file by this number.
            item->Offset = static_cast<int32_t>(stream.Position());
            PresetSetSplashStatusText(
                FormatMessageText(TranslateText(QString::fromUtf8(m_Kind.SplashText)), {item->Name}));
            // With a cached preview the data still has to be passed, or the next head would be
            // read from the middle of this item. Bitmaps come from the cache in item order, one
            // per item.
            if (cached) {
                PresetImgCache->ReadBitmap(work);
                SkipItemData(*item, stream);
            } else {
                DrawPreview(*item, stream, work);
            }
            if (PresetImgCache != nullptr)
                PresetImgCache->AddBitmap(work);
            // The same work bitmap is drawn over for the next item, so the list gets a copy of its
            // own. Image and item are added after all reading of the item has succeeded, which
            // keeps them in step.
            m_Previews.Images.push_back(work.copy());
            m_Items.push_back(std::move(item));
        }
        m_LastError.clear();
        return true;
    } catch (const std::exception& e) {
        // The items read whole before the damage stay; the file is reported
        // by name, and the program goes on (also at start-up), so a damaged
        // user library never costs the painter the items in front of it.
        if (entryBegun)
            PresetImgCache->DiscardEntry();
        m_LastError = QString::fromUtf8(e.what());
        PresetShowUnknownFileError(false, m_Kind.LoadErrorCode, NameOnly(fileName));
        return false;
    }
}

bool TCVGenericPresetLibrary::RenameItem(int32_t index, const QString& newName)
{
    if (m_Items.empty())
        return false;
    index = std::clamp(index, 0, GetCount() - 1);
    // The search includes the item itself and ignores case, so changing "Oil" to "OIL" counts as a
    // clash.
    if (IndexOfName(newName) != -1) {
        PresetShowWarning(TranslateText(QString::fromUtf8(m_Kind.ClashText)));
        return false;
    }
    TCVPresetItem& item = *m_Items[static_cast<size_t>(index)];
    const QString relative = FactoryFileOf(item);
    if (!relative.isEmpty())
        return RenameFactoryItem(item, relative, newName);
    try {
        QByteArray data = ReadLibraryFile(item.FileName);
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        TCVPresetStream stream(buffer, item.FileName);
        TCVPresetFileHeader header;
        if (data.size() > PresetFileHeaderSize && ReadHeader(stream, header)) {
            // Offset marks the data, and the name field lies a fixed distance in front of it,
            // given by the kind. The check below keeps a stale offset from overwriting the header
            // or running past the end.
            const int64_t field = static_cast<int64_t>(item.Offset) - m_Kind.NameFieldBack;
            if (field < PresetFileHeaderSize || field + PresetNameFieldSize > data.size())
                stream.Fail(QStringLiteral("the item's name field lies outside the file"));
            // Old and new field have the same size, so the other items stay where they are and
            // their offsets remain right.
            data.replace(field, PresetNameFieldSize, MakePresetNameField(newName));
            if (!WriteWholeFile(item.FileName, data))
                throw EFileError(std::string("cannot write the library file"));
            item.Name = newName;
        }
        return true;
    } catch (const std::exception& e) {
        m_LastError = QString::fromUtf8(e.what());
        PresetShowFileError(10001, NameOnly(item.FileName));
        return false;
    }
}

// Changes the files or the list of removed items, but not m_Items: the item disappears with the
// next Reload. The last item of the whole library cannot be deleted.
bool TCVGenericPresetLibrary::DeleteItem(int32_t index)
{
    if (GetCount() < 2)
        return false;
    index = std::clamp(index, 0, GetCount() - 1);
    const TCVPresetItem& item = *m_Items[static_cast<size_t>(index)];
    const QString relative = FactoryFileOf(item);
    if (!relative.isEmpty()) {
        // The factory folder stays as installed: the item is listed as taken
        // out, and the last one of the default file stays, as that file would.
        if (relative == m_Kind.DefaultFileName
            && std::count_if(m_Items.begin(), m_Items.end(), [&](const std::unique_ptr<TCVPresetItem>& other) {
                   return FactoryFileOf(*other) == relative;
               }) <= 1)
            return false;
        if (AddRemovedFactoryItem({relative, item.StoredName.isEmpty() ? item.Name : item.StoredName}))
            return true;
        m_LastError = QStringLiteral("cannot write the list of removed factory items");
        PresetShowFileError(10001, NameOnly(RemovedFactoryListFile()));
        return false;
    }
    const QString fileName = item.FileName;
    try {
        const QByteArray data = ReadLibraryFile(fileName);
        QByteArray copy = data;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        TCVPresetStream stream(buffer, fileName);
        TCVPresetFileHeader header;
        if (data.size() <= PresetFileHeaderSize || !ReadHeader(stream, header)) {
            PresetShowFileError(10006, NameOnly(fileName));
            return true;
        }
        const int32_t count = CheckedCount(stream, header);
        // The factory default file is never removed.
        const bool isDefaultFile = QFileInfo(fileName) == QFileInfo(DefaultFilePath());
        // The last item takes its file with it, because a file of a bare header would be refused
        // when loading.
        if (count <= 1) {
            if (isDefaultFile)
                return false;
            if (DeleteFileChecked(fileName))
                return true;
            PresetShowFileError(10002, NameOnly(fileName));
            return false;
        }
        // Only the chosen item goes: the one whose data begins at its offset.
        QByteArray rewritten;
        int32_t written = 0;
        bool found = false;
        for (int32_t i = 0; i < count; ++i) {
            const int64_t start = stream.Position();
            std::unique_ptr<TCVPresetItem> read = ReadItemHead(stream);
            const int64_t dataStart = stream.Position();
            stream.Skip(ItemDataSize(*read));
            // The offset identifies the item, since two items in a file may bear the same name.
            if (!found && dataStart == item.Offset) {
                // The file changed since it was listed (another instance, an
                // import): whatever lies there now is not the chosen item.
                if (GetDisplayName(read->Name) != item.Name) {
                    m_LastError = QStringLiteral("the library file changed since it was loaded");
                    PresetShowWarning(FormatMessageText(
                        TranslateText(QStringLiteral("Die Vorgabe \"%s\" wurde nicht gelöscht: die Datei \"%s\" "
                                                     "wurde geändert,\rseit die Vorgaben geladen wurden.")),
                        {item.Name, NameOnly(fileName)}));
                    return false;
                }
                found = true;
                continue;
            }
            // The other items are copied byte for byte, head included. Those behind the deleted
            // one move forward, so their Offset in memory is out of date until the next Reload.
            rewritten.append(data.constData() + start, stream.Position() - start);
            ++written;
        }
        if (!found)
            stream.Fail(QStringLiteral("the item to delete is no longer in the file"));
        // Counts the items really copied, so header and content agree.
        rewritten.prepend(MakePresetFileHeader(m_Kind.Tag, m_Kind.Version, written));
        if (!WriteWholeFile(fileName, rewritten))
            throw EFileError(std::string("cannot write the library file"));
        return true;
    } catch (const std::exception& e) {
        m_LastError = QString::fromUtf8(e.what());
        PresetShowFileError(10001, NameOnly(fileName));
        return false;
    }
}

// Puts a copy with the new name into the user's own file and then lists the original as removed.
// In this order a failure in between leaves the item twice instead of losing it.
bool TCVGenericPresetLibrary::RenameFactoryItem(TCVPresetItem& item, const QString& relative, const QString& newName)
{
    // Follows the file being worked on, so that the message in the handler names the one that
    // failed.
    QString reported = item.FileName;
    try {
        QByteArray data = ReadLibraryFile(item.FileName);
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        TCVPresetStream stream(buffer, item.FileName);
        TCVPresetFileHeader header;
        if (data.size() <= PresetFileHeaderSize || !ReadHeader(stream, header))
            stream.Fail(QStringLiteral("not a library file of this kind"));
        const int32_t count = CheckedCount(stream, header);
        // The item's bytes: the one whose data begins at its offset.
        int64_t start = -1;
        int64_t end = -1;
        for (int32_t i = 0; i < count && start < 0; ++i) {
            const int64_t itemStart = stream.Position();
            std::unique_ptr<TCVPresetItem> read = ReadItemHead(stream);
            const int64_t dataStart = stream.Position();
            stream.Skip(ItemDataSize(*read));
            if (dataStart != item.Offset)
                continue;
            if (GetDisplayName(read->Name) != item.Name)
                stream.Fail(QStringLiteral("the library file changed since it was loaded"));
            start = itemStart;
            end = stream.Position();
        }
        if (start < 0)
            stream.Fail(QStringLiteral("the item is no longer in the file"));
        QByteArray bytes = data.mid(start, end - start);
        // The name's place within the copied item. For a layout with the name first, such as
        // custom shapes, this is 0; with height and width in front of the name it is 8.
        const int64_t field = static_cast<int64_t>(item.Offset) - m_Kind.NameFieldBack - start;
        if (field < 0 || field + PresetNameFieldSize > bytes.size())
            stream.Fail(QStringLiteral("the item's name field lies outside the item"));
        bytes.replace(field, PresetNameFieldSize, MakePresetNameField(newName));

        reported = OwnFilePath();
        if (!ForceFoldersChecked(UserFolder()))
            throw EFileError(std::string("cannot create the user's library folder"));
        int32_t offset = 0;
        const TPresetWholeItems whole = WholeItems(reported);
        // The difference is where the data begins within the item, from which the append works out
        // the new offset.
        if (AppendPresetItemToFile(m_Kind, reported, bytes, static_cast<int32_t>(item.Offset - start), offset, &whole)
            != TPresetAppendResult::Appended)
            throw EFileError(std::string("the user's library file is not a library of this kind"));
        reported = RemovedFactoryListFile();
        if (!AddRemovedFactoryItem({relative, item.StoredName.isEmpty() ? item.Name : item.StoredName}))
            throw EFileError(std::string("cannot write the list of removed factory items"));
        // From here on the item belongs to the user's file. The factory mark has to be emptied, or
        // the next rename or deletion would still treat it as a factory item.
        item.Name = newName;
        item.StoredName = newName;
        item.FileName = OwnFilePath();
        item.Offset = offset;
        item.FactoryFile.clear();
        return true;
    } catch (const std::exception& e) {
        m_LastError = QString::fromUtf8(e.what());
        PresetShowFileError(10001, NameOnly(reported));
        return false;
    }
}

// Copies the file into the user folder and loads nothing; the items appear with the next Reload.
bool TCVGenericPresetLibrary::ImportFile(const QString& fileName)
{
    if (!QFileInfo::exists(fileName))
        return false;
    try {
        QString name = NameOnly(fileName);
        // ListKindFiles passes over files with the default name, so an import under that name
        // would not be loaded.
        if (UpperCaseUnits(name) == UpperCaseUnits(m_Kind.DefaultFileName))
            name = m_Kind.ImportDefaultName;
        const QString target = MakeUniqueFileName(JoinPath(UserFolder(), name));
        const QString folder = QFileInfo(target).path();
        if (!ForceFoldersChecked(folder)) {
            PresetShowFileError(10004, folder);
            return false;
        }
        return CopyFileChecked(fileName, target, true);
    } catch (const std::exception&) {
        return false;
    }
}
