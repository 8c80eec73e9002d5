/*
 * Searches, compares, folds and replaces 8-bit text, keeps string lists built on those routines,
 * and reads and writes text files line by line. The base list does its work through a few virtual
 * primitives, so bulk loading, name lookup and moving also obey a derived list's comparison and
 * sorting. In the concrete list, additions and insertions end in InsertItem, and a sorted list
 * finds their place with Find. Changing and Changed surround each modification and share a nesting
 * counter, so an outer update reports once. The file writer must be closed, or destroyed normally,
 * before its text replaces the target.
 */
#include "foundation/CVAnsiStrings.h"

#include "foundation/CVExceptions.h"
#include "platform/CVSaveFile.h"
#include "platform/Win1252Codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <array>
#include <cstring>
#include <exception>
#include <string>

namespace {

const char* const kDuplicateString = "String list does not allow duplicates";
const char* const kSortedListError = "Operation not allowed on sorted list";

[[noreturn]] void SortedListError()
{
    throw EStringListError(std::string(kSortedListError));
}

// Reduces a comparison result to -1, 0 or 1, since memcmp and localeAwareCompare promise only the
// sign of what they return.
int Sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Brackets a run of changes with BeginUpdate/EndUpdate, also when it throws.
class TUpdateScope
{
public:
    // Scopes may nest, as in Assign calling AddStrings: only the outermost one takes the counter
    // from 0 to 1 and back, so the inner ones stay silent.
    explicit TUpdateScope(TCVAnsiStrings& strings) : m_strings(strings) { m_strings.BeginUpdate(); }
    ~TUpdateScope() { m_strings.EndUpdate(); }
    TUpdateScope(const TUpdateScope&) = delete;
    TUpdateScope& operator=(const TUpdateScope&) = delete;

private:
    TCVAnsiStrings& m_strings;
};

// Maps each byte to its upper-case byte by way of Unicode. Byte 0xE4 (ä) becomes 0xC4, and 0xFF
// (ÿ) becomes 0x9F, which fixed offset arithmetic would miss.
std::array<uint8_t, 256> BuildUpperCaseTable()
{
    std::array<uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        table[b] = uint8_t(b);
        const QChar c(Win1252Codec::ByteToUnicode(uint8_t(b)));
        const QChar upper = c.toUpper();
        if (upper != c) {
            const int mapped = Win1252Codec::UnicodeToByte(upper.unicode());
            // A negative result means the capital has no byte in the code page; the identity entry
            // stored above then stays in force.
            if (mapped >= 0)
                table[b] = uint8_t(mapped);
        }
    }
    return table;
}

QString FileErrorText(const char* what, const QString& fileName, const QString& reason)
{
    // Both arguments go into one arg call, so a "%1" inside the file name is not taken for a
    // placeholder. The reason is appended afterwards for the same cause.
    const QString text = QStringLiteral("%1 \"%2\".").arg(QLatin1String(what), QDir::toNativeSeparators(fileName));
    return reason.isEmpty() ? text : text + QLatin1Char(' ') + reason;
}

} // namespace

// ---------------------------------------------------------------------------
// Routines on 8-bit strings

int32_t BytePos(const QByteArray& subStr, const QByteArray& text)
{
    // QByteArray finds an empty pattern at offset 0, which would be reported as position 1 without
    // this test.
    if (subStr.isEmpty() || text.isEmpty())
        return 0;
    // A miss is -1 in indexOf and so becomes 0; "lo" in "hello" is found at offset 3 and gives 4.
    return int32_t(text.indexOf(subStr) + 1);
}

int32_t AnsiPos(const QByteArray& subStr, const QByteArray& text)
{
    if (subStr.isEmpty() || text.isEmpty())
        return 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype found = text.indexOf(subStr, from);
        if (found < 0)
            return 0;
        if (AnsiCompareStr(text.mid(found, subStr.size()), subStr) == 0)
            return int32_t(found + 1);
        // Continues one byte after the rejected hit, not after the whole pattern, so overlapping
        // candidates are examined too.
        from = found + 1;
    }
}

int AnsiCompareText(const QByteArray& a, const QByteArray& b)
{
    // Upper-casing happens after decoding, on whole strings, so it is not limited to capitals that
    // the code page can hold, unlike AnsiUpperCase.
    return Sign(QString::localeAwareCompare(Win1252Codec::Decode(a).toUpper(), Win1252Codec::Decode(b).toUpper()));
}

int AnsiCompareStr(const QByteArray& a, const QByteArray& b)
{
    return Sign(QString::localeAwareCompare(Win1252Codec::Decode(a), Win1252Codec::Decode(b)));
}

int CompareBytes(const QByteArray& a, const QByteArray& b)
{
    const qsizetype common = std::min(a.size(), b.size());
    if (common > 0) {
        const int c = std::memcmp(a.constData(), b.constData(), size_t(common));
        if (c != 0)
            return Sign(c);
    }
    // Reached when the common part is equal, so a prefix sorts first: "ab" against "abc" gives -1,
    // and two empty arrays give 0.
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

QByteArray AnsiUpperCase(const QByteArray& text)
{
    // Built once, on the first call; initialization of a local static is thread-safe in C++.
    static const std::array<uint8_t, 256> table = BuildUpperCaseTable();
    QByteArray result(text);
    for (char& c : result)
        c = char(table[uint8_t(c)]);
    return result;
}

// Walks the text once from left to right, and inserted text is never searched again, so a
// newPattern containing oldPattern cannot loop. Replacing "x" by "-" in "aXbx" with both flags
// searches "AXBX", gives "a-" and then "a-b-".
QByteArray AnsiStringReplace(const QByteArray& text, const QByteArray& oldPattern,
                             const QByteArray& newPattern, uint32_t flags)
{
    // The upper-cased copies have the same length as the originals (the case
    // table maps byte to byte), so positions found in them hold for the text.
    QByteArray searchText = (flags & rfIgnoreCase) ? AnsiUpperCase(text) : text;
    const QByteArray pattern = (flags & rfIgnoreCase) ? AnsiUpperCase(oldPattern) : oldPattern;
    QByteArray rest = text;
    QByteArray result;
    while (!searchText.isEmpty()) {
        const int32_t offset = AnsiPos(pattern, searchText);
        // Also the way out for an empty pattern, for which AnsiPos returns 0: the text comes back
        // unchanged.
        if (offset == 0) {
            result += rest;
            break;
        }
        result += rest.left(offset - 1);
        result += newPattern;
        // rest and searchText must be cut by the same number of bytes, or later offsets would
        // point at the wrong place in the original text.
        rest = rest.mid(offset - 1 + oldPattern.size());
        if (!(flags & rfReplaceAll)) {
            result += rest;
            break;
        }
        searchText = searchText.mid(offset - 1 + pattern.size());
    }
    return result;
}

QByteArray AnsiUpperCaseAscii(const QByteArray& text)
{
    QByteArray result(text);
    for (char& c : result) {
        // Bytes above 127 fail this range test whether char is signed or unsigned, so accented
        // letters and UTF-8 sequences pass through intact.
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return result;
}

QByteArray AnsiLowerCaseAscii(const QByteArray& text)
{
    QByteArray result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return result;
}

QByteArray TrimAnsi(const QByteArray& text)
{
    qsizetype first = 0;
    qsizetype last = text.size() - 1;
    // The cast matters: where char is signed, bytes from 128 up are negative and would be trimmed
    // as if they were blanks. For all-blank text first ends one past last, and the result is
    // empty.
    while (first <= last && uint8_t(text[first]) <= 32)
        ++first;
    while (last >= first && uint8_t(text[last]) <= 32)
        --last;
    return text.mid(first, last - first + 1);
}

QByteArray WideToUtf8Text(const QString& text)
{
    return text.toUtf8();
}

QString Utf8ToWideText(const QByteArray& text)
{
    return QString::fromUtf8(text);
}

QByteArray WideToWin1252(const QString& text)
{
    return Win1252Codec::Encode(text);
}

int32_t PosOfChar(const QByteArray& text, char character)
{
    return int32_t(text.indexOf(character) + 1);
}

QByteArray RepeatChar(char character, int32_t n)
{
    return n <= 0 ? QByteArray() : QByteArray(n, character);
}

// ---------------------------------------------------------------------------
// TCVAnsiStrings

void TCVAnsiStrings::IndexError(int32_t index)
{
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

void TCVAnsiStrings::Assign(const TCVAnsiStrings& source)
{
    // Clear would otherwise empty the source before it is copied.
    if (&source == this)
        return;
    TUpdateScope scope(*this);
    Clear();
    m_lineBreak = source.m_lineBreak;
    m_nameValueSeparator = source.m_nameValueSeparator;
    m_delimiter = source.m_delimiter;
    m_quoteChar = source.m_quoteChar;
    // Entries pass through this list's own AddObject, so a sorted target orders them itself and,
    // with dupIgnore, may end up with fewer than the source.
    AddStrings(source);
}

int32_t TCVAnsiStrings::GetCapacity() const
{
    return GetCount();
}

void* TCVAnsiStrings::GetObject(int32_t) const
{
    return nullptr;
}

// Every entry, the last included, is followed by the line break: "a" and "b" give "a\r\nb\r\n",
// and an empty list gives empty text. SetTextStr adds no entry for that final break, so ordinary
// lines survive the round trip.
QByteArray TCVAnsiStrings::GetTextStr() const
{
    QByteArray result;
    const int32_t count = GetCount();
    for (int32_t i = 0; i < count; ++i) {
        result += Get(i);
        result += m_lineBreak;
    }
    return result;
}

void TCVAnsiStrings::Put(int32_t index, const QByteArray& s)
{
    TUpdateScope scope(*this);
    // The object must be fetched before Delete removes the entry it is attached to.
    void* object = GetObject(index);
    Delete(index);
    InsertObject(index, s, object);
}

void TCVAnsiStrings::PutObject(int32_t, void*)
{
}

void TCVAnsiStrings::SetCapacity(int32_t)
{
}

// Replaces all entries by the pieces of text. A break at the very end starts no further entry,
// while two breaks in a row yield an empty one: "a\r\n\r\nb" becomes "a", "" and "b".
void TCVAnsiStrings::SetTextStr(const QByteArray& text)
{
    TUpdateScope scope(*this);
    Clear();
    const qsizetype n = text.size();
    qsizetype p = 0;
    if (m_lineBreak == "\r\n") {
        // CR, LF and CR LF each end one line.
        while (p < n) {
            const qsizetype start = p;
            while (p < n && text[p] != '\r' && text[p] != '\n')
                ++p;
            Add(text.mid(start, p - start));
            // CR is tested before LF so that the pair counts as one ending; LF followed by CR
            // counts as two.
            if (p < n && text[p] == '\r')
                ++p;
            if (p < n && text[p] == '\n')
                ++p;
        }
    } else if (m_lineBreak.isEmpty()) {
        // With no line break to split at, the whole text is one entry, and empty text leaves the
        // list empty.
        if (n > 0)
            Add(text);
    } else {
        while (p < n) {
            qsizetype end = text.indexOf(m_lineBreak, p);
            if (end < 0)
                end = n;
            Add(text.mid(p, end - p));
            // A last piece without a closing break sets p to n and ends the loop; otherwise the
            // break is skipped, whatever its length.
            p = end < n ? end + m_lineBreak.size() : n;
        }
    }
}

void TCVAnsiStrings::SetUpdateState(bool)
{
}

int TCVAnsiStrings::CompareStrings(const QByteArray& a, const QByteArray& b) const
{
    return AnsiCompareText(a, b);
}

int32_t TCVAnsiStrings::Add(const QByteArray& s)
{
    const int32_t index = GetCount();
    Insert(index, s);
    return index;
}

int32_t TCVAnsiStrings::AddObject(const QByteArray& s, void* object)
{
    const int32_t index = Add(s);
    // Uses the index Add returned, because an override may place the string elsewhere than at the
    // end.
    PutObject(index, object);
    return index;
}

void TCVAnsiStrings::AddStrings(const TCVAnsiStrings& strings)
{
    TUpdateScope scope(*this);
    // The count is read once, so an unsorted list added to itself doubles instead of growing
    // without end.
    const int32_t count = strings.GetCount();
    for (int32_t i = 0; i < count; ++i)
        AddObject(strings.Get(i), strings.GetObject(i));
}

void TCVAnsiStrings::Exchange(int32_t index1, int32_t index2)
{
    TUpdateScope scope(*this);
    // The first entry's string and object are saved because the next Put overwrites that position.
    const QByteArray s1 = Get(index1);
    void* o1 = GetObject(index1);
    Put(index1, Get(index2));
    PutObject(index1, GetObject(index2));
    Put(index2, s1);
    PutObject(index2, o1);
}

QByteArray TCVAnsiStrings::GetText() const
{
    return GetTextStr(); // QByteArray keeps a terminating zero behind its data
}

int32_t TCVAnsiStrings::IndexOf(const QByteArray& s) const
{
    const int32_t count = GetCount();
    for (int32_t i = 0; i < count; ++i) {
        if (CompareStrings(Get(i), s) == 0)
            return i;
    }
    return -1;
}

// Compares only the part before the first separator and skips entries that have none. For
// "key=val" the separator is at position 4, so left(3) gives "key". The first match wins.
int32_t TCVAnsiStrings::IndexOfName(const QByteArray& name) const
{
    const QByteArray separator(1, m_nameValueSeparator);
    const int32_t count = GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const QByteArray s = Get(i);
        const int32_t p = AnsiPos(separator, s);
        if (p != 0 && CompareStrings(s.left(p - 1), name) == 0)
            return i;
    }
    return -1;
}

int32_t TCVAnsiStrings::IndexOfObject(void* object) const
{
    const int32_t count = GetCount();
    for (int32_t i = 0; i < count; ++i) {
        if (GetObject(i) == object)
            return i;
    }
    return -1;
}

void TCVAnsiStrings::InsertObject(int32_t index, const QByteArray& s, void* object)
{
    TUpdateScope scope(*this);
    Insert(index, s);
    PutObject(index, object);
}

void TCVAnsiStrings::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(FileErrorText("Cannot open file", fileName, file.errorString()));
    LoadFromStream(file);
}

void TCVAnsiStrings::LoadFromStream(QIODevice& stream)
{
    if (!stream.isReadable())
        throw EFileError(std::string("Stream read error"));
    // The data is read completely and checked before SetTextStr runs, so a failed read leaves the
    // present entries alone.
    const QByteArray data = stream.readAll();
    // readAll has no error result of its own, so file devices are asked for their error state;
    // other devices are not checked this way.
    if (auto* file = qobject_cast<QFileDevice*>(&stream); file && file->error() != QFileDevice::NoError)
        throw EFileError(QStringLiteral("Stream read error. %1").arg(file->errorString()));
    SetTextStr(data);
}

// newIndex is the entry's final position, counted after its removal: moving 0 to 2 in a, b, c, d
// leaves b, c, d and then gives b, c, a, d.
void TCVAnsiStrings::Move(int32_t curIndex, int32_t newIndex)
{
    if (curIndex == newIndex)
        return;
    // Both positions are checked before anything changes, so a bad target
    // cannot lose the entry that was taken out.
    if (curIndex < 0 || curIndex >= GetCount())
        IndexError(curIndex);
    if (newIndex < 0 || newIndex >= GetCount())
        IndexError(newIndex);
    TUpdateScope scope(*this);
    const QByteArray s = Get(curIndex);
    void* object = GetObject(curIndex);
    Delete(curIndex);
    InsertObject(newIndex, s, object);
}

void TCVAnsiStrings::SaveToFile(const QString& fileName) const
{
    TCVSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFileError(FileErrorText("Cannot create file", fileName, file.errorString()));
    // An exception here skips Commit, so incomplete output does not replace the target.
    SaveToStream(file);
    if (!file.Commit())
        throw EFileError(FileErrorText("Cannot create file", fileName, file.errorString()));
}

void TCVAnsiStrings::SaveToStream(QIODevice& stream) const
{
    const QByteArray data = GetTextStr();
    // A short count is treated as a failure just like the -1 that write returns on error.
    if (stream.write(data) != data.size())
        throw EFileError(std::string("Stream write error"));
}

void TCVAnsiStrings::SetText(const char* text)
{
    // A null pointer counts as empty text and therefore clears the list.
    SetTextStr(text ? QByteArray(text) : QByteArray());
}

QByteArray TCVAnsiStrings::Names(int32_t index) const
{
    const QByteArray s = Get(index);
    const int32_t p = AnsiPos(QByteArray(1, m_nameValueSeparator), s);
    return p != 0 ? s.left(p - 1) : QByteArray();
}

// An absent name and an entry with nothing after the separator both give an empty result; use
// IndexOfName to tell them apart.
QByteArray TCVAnsiStrings::Values(const QByteArray& name) const
{
    const int32_t index = IndexOfName(name);
    if (index < 0)
        return QByteArray();
    const QByteArray s = Get(index);
    // The 1-based separator position equals the 0-based offset of the byte after it: 4 in
    // "key=val" yields "val".
    return s.mid(PosOfChar(s, m_nameValueSeparator));
}

// On a sorted TCVAnsiStringList a new name can be added and an existing one deleted, but changing
// an existing value raises the sorted-list error, because Put refuses it.
void TCVAnsiStrings::SetValues(const QByteArray& name, const QByteArray& value)
{
    const int32_t index = IndexOfName(name);
    if (!value.isEmpty()) {
        const QByteArray entry = name + m_nameValueSeparator + value;
        if (index < 0)
            Add(entry);
        else
            Put(index, entry);
    } else if (index >= 0) {
        Delete(index);
    }
}

void TCVAnsiStrings::BeginUpdate()
{
    // The state change is announced before the counter rises, since Changing fires only while the
    // counter is 0. EndUpdate mirrors this by decrementing first.
    if (m_updateCount == 0)
        SetUpdateState(true);
    ++m_updateCount;
}

void TCVAnsiStrings::EndUpdate()
{
    // A surplus call is ignored, so the counter never becomes negative and later updates still
    // pair up.
    if (m_updateCount <= 0)
        return;
    --m_updateCount;
    if (m_updateCount == 0)
        SetUpdateState(false);
}

// ---------------------------------------------------------------------------
// TCVAnsiStringList

void TCVAnsiStringList::CheckIndex(int32_t index) const
{
    if (index < 0 || index >= int32_t(m_items.size()))
        IndexError(index);
}

QByteArray TCVAnsiStringList::Get(int32_t index) const
{
    CheckIndex(index);
    return m_items[size_t(index)].string;
}

int32_t TCVAnsiStringList::GetCapacity() const
{
    return m_capacity;
}

int32_t TCVAnsiStringList::GetCount() const
{
    return int32_t(m_items.size());
}

void* TCVAnsiStringList::GetObject(int32_t index) const
{
    CheckIndex(index);
    return m_items[size_t(index)].object;
}

void TCVAnsiStringList::Put(int32_t index, const QByteArray& s)
{
    // New text could belong at another position, so a sorted list refuses it even where the order
    // would hold.
    if (m_sorted)
        SortedListError();
    CheckIndex(index);
    Changing();
    m_items[size_t(index)].string = s;
    Changed();
}

void TCVAnsiStringList::PutObject(int32_t index, void* object)
{
    // Permitted on a sorted list, as objects take no part in the ordering.
    CheckIndex(index);
    Changing();
    m_items[size_t(index)].object = object;
    Changed();
}

// m_capacity is the capacity the list reports and grows by; the vector may hold more. Values below
// the entry count, and hence all negative ones, raise an error.
void TCVAnsiStringList::SetCapacity(int32_t capacity)
{
    if (capacity < GetCount())
        throw EStringListError("List capacity out of bounds (" + std::to_string(capacity) + ")");
    m_capacity = capacity;
    // reserve never reduces storage, so a smaller capacity first asks the vector to release its
    // surplus.
    if (size_t(capacity) < m_items.capacity())
        m_items.shrink_to_fit();
    m_items.reserve(size_t(capacity));
}

void TCVAnsiStringList::SetUpdateState(bool updating)
{
    if (updating)
        Changing();
    else
        Changed();
}

int TCVAnsiStringList::CompareStrings(const QByteArray& a, const QByteArray& b) const
{
    return m_caseSensitive ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

int32_t TCVAnsiStringList::Add(const QByteArray& s)
{
    return AddObject(s, nullptr);
}

// The duplicates setting matters only while the list is sorted; an unsorted list appends. Find
// sets index even on a miss: adding "b" to "a", "c" yields 1.
int32_t TCVAnsiStringList::AddObject(const QByteArray& s, void* object)
{
    int32_t index = GetCount();
    if (m_sorted && Find(s, index)) {
        switch (m_duplicates) {
        case dupIgnore:
            // Returns the existing entry's index and drops the object passed in; the stored one is
            // kept.
            return index;
        case dupError:
            throw EStringListError(std::string(kDuplicateString));
        case dupAccept:
            // Find gave the first equal entry, so the new one goes in front of its equals.
            break;
        }
    }
    InsertItem(index, s, object);
    return index;
}

void TCVAnsiStringList::Clear()
{
    // An empty list fires no events and keeps its reserved capacity.
    if (m_items.empty())
        return;
    Changing();
    m_items.clear();
    // Must follow the clearing, because SetCapacity rejects a value below the current count.
    SetCapacity(0);
    Changed();
}

void TCVAnsiStringList::Delete(int32_t index)
{
    CheckIndex(index);
    Changing();
    // Removal cannot disturb the order, so sorted lists allow it. The attached object is not
    // destroyed.
    m_items.erase(m_items.begin() + index);
    Changed();
}

void TCVAnsiStringList::Exchange(int32_t index1, int32_t index2)
{
    // Swapping two entries would break the order Find relies on.
    if (m_sorted && index1 != index2)
        SortedListError();
    // Both checks come before Changing, so a bad index raises its error without a change having
    // been announced.
    CheckIndex(index1);
    CheckIndex(index2);
    Changing();
    ExchangeItems(index1, index2);
    Changed();
}

int32_t TCVAnsiStringList::IndexOf(const QByteArray& s) const
{
    // Both routes return the first equal entry; the sorted one needs only a logarithmic number of
    // comparisons.
    if (!m_sorted)
        return TCVAnsiStrings::IndexOf(s);
    int32_t index = -1;
    return Find(s, index) ? index : -1;
}

void TCVAnsiStringList::Insert(int32_t index, const QByteArray& s)
{
    InsertObject(index, s, nullptr);
}

void TCVAnsiStringList::InsertObject(int32_t index, const QByteArray& s, void* object)
{
    // An insertion at a chosen place would break the order Find relies on.
    if (m_sorted)
        SortedListError();
    if (index < 0 || index > GetCount())
        IndexError(index);
    InsertItem(index, s, object);
}

void TCVAnsiStringList::Move(int32_t curIndex, int32_t newIndex)
{
    if (m_sorted && curIndex != newIndex)
        SortedListError();
    TCVAnsiStrings::Move(curIndex, newIndex);
}

void TCVAnsiStringList::Changed()
{
    if (UpdateCount() == 0 && OnChange)
        OnChange(this);
}

void TCVAnsiStringList::Changing()
{
    if (UpdateCount() == 0 && OnChanging)
        OnChanging(this);
}

// Checks neither range nor order; AddObject and InsertObject settle both before calling.
void TCVAnsiStringList::InsertItem(int32_t index, const QByteArray& s, void* object)
{
    Changing();
    if (GetCount() == m_capacity)
        Grow();
    m_items.insert(m_items.begin() + index, TItem{s, object});
    Changed();
}

// Valid only if the entries are ordered by the current CompareStrings. Searching "b" in a, b, b, c
// hits index 1, goes on to index 0, and ends with low at 1. An empty list gives false and index 0.
bool TCVAnsiStringList::Find(const QByteArray& s, int32_t& index) const
{
    // Lower-bound search: on a hit it keeps looking to the left, so the index is
    // the first of equal entries.
    bool found = false;
    int32_t low = 0;
    int32_t high = GetCount() - 1;
    while (low <= high) {
        // The unsigned sum cannot overflow for two non-negative 32-bit indexes.
        const int32_t mid = int32_t((uint32_t(low) + uint32_t(high)) >> 1);
        const int c = CompareStrings(m_items[size_t(mid)].string, s);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (c == 0)
                found = true;
        }
    }
    index = low;
    return found;
}

void TCVAnsiStringList::Sort()
{
    if (m_sorted)
        return;
    SortUnconditionally([](TCVAnsiStringList& list, int32_t i, int32_t j) {
        return list.CompareStrings(list.m_items[size_t(i)].string, list.m_items[size_t(j)].string);
    });
}

void TCVAnsiStringList::CustomSort(const TCVAnsiStringListSortCompare& compare)
{
    // A foreign order would break Find, so a sorted list ignores the request without raising an
    // error.
    if (m_sorted)
        return;
    SortUnconditionally(compare);
}

// Sorts whatever m_sorted says, and reports the whole sort as one change because ExchangeItems
// fires no events.
void TCVAnsiStringList::SortUnconditionally(const TCVAnsiStringListSortCompare& compare)
{
    if (GetCount() < 2)
        return;
    Changing();
    QuickSort(0, GetCount() - 1, compare);
    Changed();
}

void TCVAnsiStringList::SetSorted(bool sorted)
{
    if (sorted == m_sorted)
        return;
    // The flag is set afterwards because Sort does nothing on a list already marked sorted.
    // Existing duplicates stay, and switching off leaves the order as it is.
    if (sorted)
        Sort();
    m_sorted = sorted;
}

void TCVAnsiStringList::SetCaseSensitive(bool caseSensitive)
{
    if (caseSensitive == m_caseSensitive)
        return;
    // Must precede the sort, whose comparison reads this flag. Sort itself would return at once
    // here, hence the direct call to SortUnconditionally.
    m_caseSensitive = caseSensitive;
    // A sorted list must follow the new comparison, or Find would miss entries.
    if (m_sorted)
        SortUnconditionally([](TCVAnsiStringList& list, int32_t i, int32_t j) {
            return list.CompareStrings(list.m_items[size_t(i)].string, list.m_items[size_t(j)].string);
        });
}

// Small lists grow by fixed steps and large ones by a quarter, which keeps repeated additions
// cheap: from 0 the capacity runs 4, 8, 12, 28, 44, 60, 76, 95.
void TCVAnsiStringList::Grow()
{
    int32_t delta = 4;
    if (m_capacity > 64)
        delta = m_capacity / 4;
    else if (m_capacity > 8)
        delta = 16;
    SetCapacity(m_capacity + delta);
}

void TCVAnsiStringList::ExchangeItems(int32_t index1, int32_t index2)
{
    std::swap(m_items[size_t(index1)], m_items[size_t(index2)]);
}

// Needs left < right on entry, which the callers ensure. Equal entries may change their relative
// order.
void TCVAnsiStringList::QuickSort(int32_t left, int32_t right, const TCVAnsiStringListSortCompare& compare)
{
    // Hoare partition around the middle entry, whose position is followed
    // through the exchanges. The scans are bounded by the range, which changes
    // nothing for a consistent comparison and keeps an inconsistent caller's
    // routine from running off the list.
    int32_t i = 0;
    do {
        i = left;
        int32_t j = right;
        int32_t pivot = int32_t((uint32_t(left) + uint32_t(right)) >> 1);
        do {
            while (i < right && compare(*this, i, pivot) < 0)
                ++i;
            while (j > left && compare(*this, j, pivot) > 0)
                --j;
            if (i <= j) {
                if (i != j)
                    ExchangeItems(i, j);
                // The comparison takes indexes, not values, so pivot must move along when its
                // entry is exchanged. Sorting c, a, b starts with pivot 1; exchanging 0 and 1
                // gives a, c, b and moves pivot to 0.
                if (pivot == i)
                    pivot = j;
                else if (pivot == j)
                    pivot = i;
                ++i;
                --j;
            }
        } while (i <= j);
        // Only the left part is handled by recursion; the right part is taken by the next round of
        // the outer loop.
        if (left < j)
            QuickSort(left, j, compare);
        left = i;
    } while (i < right);
}

// ---------------------------------------------------------------------------
// Text files

TCVAnsiTextFileWriter::TCVAnsiTextFileWriter(const QString& fileName)
    : m_fileName(fileName), m_uncaughtAtCreation(std::uncaught_exceptions())
{
    // An absolute path gives a usable folder even for a bare file name; mkpath also succeeds when
    // the folder already exists.
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(folder))
        throw EFileError(QStringLiteral("Cannot create folder \"%1\"").arg(QDir::toNativeSeparators(folder)));
    m_file = std::make_unique<TCVSaveFile>(fileName);
    if (!m_file->open(QIODevice::WriteOnly))
        throw EFileError(FileErrorText("Cannot create file", fileName, m_file->errorString()));
}

TCVAnsiTextFileWriter::~TCVAnsiTextFileWriter()
{
    // Comparing with the count at creation, not with 0, lets a writer created and finished during
    // another exception's unwinding still commit. After Close, m_file is null and nothing happens
    // here.
    if (m_file && std::uncaught_exceptions() <= m_uncaughtAtCreation)
        m_file->Commit();
    // Otherwise the save file discards the temporary file and the target stays.
}

void TCVAnsiTextFileWriter::WriteLine(const QByteArray& text)
{
    if (!m_file)
        throw EFileError(FileErrorText("Cannot write to closed file", m_fileName, QString()));
    const QByteArray line = text + "\r\n";
    if (m_file->write(line) != line.size())
        throw EFileError(FileErrorText("Cannot write file", m_fileName, m_file->errorString()));
}

void TCVAnsiTextFileWriter::Close()
{
    if (!m_file)
        return;
    // Ownership moves out first, so even after a failed commit the writer counts as closed and the
    // destructor does not commit again. A second Close does nothing.
    const std::unique_ptr<TCVSaveFile> file = std::move(m_file);
    if (!file->Commit())
        throw EFileError(FileErrorText("Cannot create file", m_fileName, file->errorString()));
}

TCVAnsiTextFileReader::TCVAnsiTextFileReader(const QString& fileName)
{
    // The whole file is loaded here, so open and read errors surface on construction, not in
    // ReadLine.
    m_lines.LoadFromFile(fileName);
}

QByteArray TCVAnsiTextFileReader::ReadLine()
{
    // Get raises its error before the position advances, so a failed call leaves the reader where
    // it was.
    const QByteArray line = m_lines.Get(m_position);
    ++m_position;
    return line;
}
