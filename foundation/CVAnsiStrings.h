#pragma once

// 8-bit strings (UTF-8 or Windows-1252 bytes in a QByteArray): search, compare
// and replace routines, the abstract string list TCVAnsiStrings and its
// concrete, optionally sorted TCVAnsiStringList.
//
// "Locale" comparisons decode both texts as Windows-1252 (the code page the
// 8-bit texts of the program use) and compare them with
// QString::localeAwareCompare, i.e. with the user's collation. The
// case-insensitive form upper-cases both decoded texts first (QString::toUpper),
// which is how the case-insensitive collation of the platform behaves for the
// characters of that code page.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class TCVSaveFile;

// Position (1-based) of the first occurrence of subStr in text; 0 when there is
// none or when either text is empty.
int32_t BytePos(const QByteArray& subStr, const QByteArray& text);

// As BytePos, with the match confirmed by the locale comparison. The texts are
// single-byte Windows-1252, so no match can start inside a double-byte character.
int32_t AnsiPos(const QByteArray& subStr, const QByteArray& text);

// Locale comparisons: negative, 0 or positive.
int AnsiCompareText(const QByteArray& a, const QByteArray& b);
int AnsiCompareStr(const QByteArray& a, const QByteArray& b);

// Compares the common length byte by byte (as unsigned), then the lengths.
int CompareBytes(const QByteArray& a, const QByteArray& b);

// Upper case through the Windows-1252 character table: a byte changes only when
// its upper-case form exists in the code page (so "ß" and "µ" stay).
QByteArray AnsiUpperCase(const QByteArray& text);

enum : uint32_t {
    rfReplaceAll = 1, // every occurrence, else only the first
    rfIgnoreCase = 2, // search in the upper-cased texts
};
QByteArray AnsiStringReplace(const QByteArray& text, const QByteArray& oldPattern,
                             const QByteArray& newPattern, uint32_t flags);

// Only a-z / A-Z change; every other byte stays as it is.
QByteArray AnsiUpperCaseAscii(const QByteArray& text);
QByteArray AnsiLowerCaseAscii(const QByteArray& text);

// Without leading and trailing bytes of value 32 or less.
QByteArray TrimAnsi(const QByteArray& text);

QByteArray WideToUtf8Text(const QString& text);
QString Utf8ToWideText(const QByteArray& text);

// Characters without a Windows-1252 form become "?".
QByteArray WideToWin1252(const QString& text);

// 1-based position of the character, 0 when absent.
int32_t PosOfChar(const QByteArray& text, char character);

// n copies of the character; empty for n <= 0.
QByteArray RepeatChar(char character, int32_t n);

// An ordered sequence of 8-bit strings, each with an attached object reference
// that the list does not own.
class TCVAnsiStrings
{
public:
    TCVAnsiStrings() = default;
    virtual ~TCVAnsiStrings() = default;
    TCVAnsiStrings(const TCVAnsiStrings&) = delete;
    TCVAnsiStrings& operator=(const TCVAnsiStrings&) = delete;

    // Copies the entries, their objects and the settings (line break,
    // name/value separator, delimiter, quote character) of source.
    virtual void Assign(const TCVAnsiStrings& source);

    virtual QByteArray Get(int32_t index) const = 0;
    virtual int32_t GetCapacity() const;
    virtual int32_t GetCount() const = 0;
    virtual void* GetObject(int32_t index) const;
    virtual QByteArray GetTextStr() const;
    virtual void Put(int32_t index, const QByteArray& s);
    virtual void PutObject(int32_t index, void* object);
    virtual void SetCapacity(int32_t capacity);
    virtual void SetTextStr(const QByteArray& text);
    virtual void SetUpdateState(bool updating);
    virtual int CompareStrings(const QByteArray& a, const QByteArray& b) const;
    virtual int32_t Add(const QByteArray& s);
    virtual int32_t AddObject(const QByteArray& s, void* object);
    virtual void AddStrings(const TCVAnsiStrings& strings);
    virtual void Clear() = 0;
    virtual void Delete(int32_t index) = 0;
    virtual void Exchange(int32_t index1, int32_t index2);
    virtual QByteArray GetText() const; // zero-terminated copy of the text
    virtual int32_t IndexOf(const QByteArray& s) const;
    virtual int32_t IndexOfName(const QByteArray& name) const;
    virtual int32_t IndexOfObject(void* object) const;
    virtual void Insert(int32_t index, const QByteArray& s) = 0;
    virtual void InsertObject(int32_t index, const QByteArray& s, void* object);
    virtual void LoadFromFile(const QString& fileName);
    virtual void LoadFromStream(QIODevice& stream);
    virtual void Move(int32_t curIndex, int32_t newIndex);
    virtual void SaveToFile(const QString& fileName) const;
    virtual void SaveToStream(QIODevice& stream) const;
    virtual void SetText(const char* text); // up to the first zero byte

    int32_t Count() const { return GetCount(); }
    int32_t Capacity() const { return GetCapacity(); }
    QByteArray Strings(int32_t index) const { return Get(index); }
    void SetStrings(int32_t index, const QByteArray& s) { Put(index, s); }
    void* Objects(int32_t index) const { return GetObject(index); }
    void SetObjects(int32_t index, void* object) { PutObject(index, object); }
    QByteArray Text() const { return GetTextStr(); }

    // Name/value entries "name=value" (with the current separator).
    QByteArray Names(int32_t index) const;
    QByteArray Values(const QByteArray& name) const;
    // Replaces the entry's value, adds an entry, or deletes it for an empty value.
    void SetValues(const QByteArray& name, const QByteArray& value);

    QByteArray LineBreak() const { return m_lineBreak; }
    void SetLineBreak(const QByteArray& lineBreak) { m_lineBreak = lineBreak; }
    char NameValueSeparator() const { return m_nameValueSeparator; }
    void SetNameValueSeparator(char separator) { m_nameValueSeparator = separator; }
    char Delimiter() const { return m_delimiter; }
    void SetDelimiter(char delimiter) { m_delimiter = delimiter; }
    char QuoteChar() const { return m_quoteChar; }
    void SetQuoteChar(char quoteChar) { m_quoteChar = quoteChar; }

    void BeginUpdate();
    void EndUpdate();

protected:
    int32_t UpdateCount() const { return m_updateCount; }
    [[noreturn]] static void IndexError(int32_t index);

private:
    QByteArray m_lineBreak = "\r\n";
    char m_nameValueSeparator = '=';
    char m_delimiter = ',';
    char m_quoteChar = '"';
    int32_t m_updateCount = 0;
};

// How a sorted list treats a string that is already present.
enum TDuplicates : uint8_t { dupIgnore, dupAccept, dupError };

class TCVAnsiStringList;
using TCVAnsiStringListSortCompare = std::function<int(TCVAnsiStringList& list, int32_t index1, int32_t index2)>;

class TCVAnsiStringList : public TCVAnsiStrings
{
public:
    TCVAnsiStringList() = default;

    // Fired around every change, unless updates are nested (BeginUpdate).
    std::function<void(TCVAnsiStringList* sender)> OnChange;
    std::function<void(TCVAnsiStringList* sender)> OnChanging;

    QByteArray Get(int32_t index) const override;
    int32_t GetCapacity() const override;
    int32_t GetCount() const override;
    void* GetObject(int32_t index) const override;
    void Put(int32_t index, const QByteArray& s) override;
    void PutObject(int32_t index, void* object) override;
    void SetCapacity(int32_t capacity) override;
    void SetUpdateState(bool updating) override;
    int CompareStrings(const QByteArray& a, const QByteArray& b) const override;
    int32_t Add(const QByteArray& s) override;
    int32_t AddObject(const QByteArray& s, void* object) override;
    void Clear() override;
    void Delete(int32_t index) override;
    void Exchange(int32_t index1, int32_t index2) override;
    int32_t IndexOf(const QByteArray& s) const override;
    void Insert(int32_t index, const QByteArray& s) override;
    void InsertObject(int32_t index, const QByteArray& s, void* object) override;
    void Move(int32_t curIndex, int32_t newIndex) override;

    virtual void Changed();
    virtual void Changing();
    virtual void InsertItem(int32_t index, const QByteArray& s, void* object);
    // Binary search of a sorted list; index is the first equal entry when found,
    // else the place where s belongs.
    virtual bool Find(const QByteArray& s, int32_t& index) const;
    virtual void Sort();
    virtual void CustomSort(const TCVAnsiStringListSortCompare& compare);

    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return m_duplicates; }
    void SetDuplicates(TDuplicates duplicates) { m_duplicates = duplicates; }
    bool CaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool caseSensitive);

private:
    struct TItem
    {
        QByteArray string;
        void* object = nullptr;
    };

    void CheckIndex(int32_t index) const;
    void Grow();
    void ExchangeItems(int32_t index1, int32_t index2);
    void QuickSort(int32_t left, int32_t right, const TCVAnsiStringListSortCompare& compare);
    void SortUnconditionally(const TCVAnsiStringListSortCompare& compare);

    std::vector<TItem> m_items;
    int32_t m_capacity = 0;
    bool m_sorted = false;
    TDuplicates m_duplicates = dupIgnore;
    bool m_caseSensitive = false;
};

// Writes lines of 8-bit text, each followed by CR LF. The file's folder is
// created with all missing parents. The text goes to a temporary file beside
// the target, which replaces the target only when the writer is closed, so an
// interrupted write never destroys the old file.
class TCVAnsiTextFileWriter
{
public:
    explicit TCVAnsiTextFileWriter(const QString& fileName);
    // Closes the file. When the writer is destroyed by an exception passing
    // through, the partial text is discarded and the old file kept; call Close()
    // to learn about a failing commit.
    ~TCVAnsiTextFileWriter();
    TCVAnsiTextFileWriter(const TCVAnsiTextFileWriter&) = delete;
    TCVAnsiTextFileWriter& operator=(const TCVAnsiTextFileWriter&) = delete;

    void WriteLine(const QByteArray& text);
    void Close();

private:
    std::unique_ptr<TCVSaveFile> m_file;
    QString m_fileName;
    int m_uncaughtAtCreation;
};

// Reads a whole text file into lines (split at CR, LF or CR LF) and hands them
// out one by one.
class TCVAnsiTextFileReader
{
public:
    explicit TCVAnsiTextFileReader(const QString& fileName);

    // The line at the position, then advances; past the last line it raises
    // the list's index error, so test Eof() first.
    QByteArray ReadLine();
    bool Eof() const { return m_position >= m_lines.Count(); }

private:
    TCVAnsiStringList m_lines;
    int32_t m_position = 0;
};
