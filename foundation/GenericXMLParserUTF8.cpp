/*
 * Keeps named sections of key and value pairs in memory and stores them in a line-based, XML-like
 * text file. Loading skips to the root line and hands each later line to ParseLine, which decides
 * whether it is an item, a section line or nothing. Saving builds each section and item line in
 * plain form, runs it through the same ParseLine, and falls back to a percent-escaped form when
 * the content would not come back unchanged. The root name must therefore be set before either
 * step. Write methods change only m_sections, and the file changes when SaveToFile runs.
 */
#include "foundation/GenericXMLParserUTF8.h"

#include "foundation/CVAnsiStrings.h"
#include "foundation/CVExceptions.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace {

const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const QByteArray kTab = "\t";

void RemoveFirst(QByteArray& line, const char* token)
{
    const qsizetype at = line.indexOf(token);
    if (at >= 0)
        line.remove(at, qsizetype(qstrlen(token)));
}

// The markup a line may carry, removed in this order, each at its first
// occurrence only.
QByteArray StripLine(QByteArray line)
{
    // At most three tabs go, wherever they stand. A tab inside a value is lost too, which is one
    // reason a plain line can fail its trial reading and be escaped.
    for (int i = 0; i < 3; ++i) {
        const qsizetype tab = line.indexOf('\t');
        if (tab < 0)
            break;
        line.remove(tab, 1);
    }
    RemoveFirst(line, "<?xml");
    const qsizetype commentStart = line.indexOf("<!--");
    if (commentStart >= 0) {
        // The search starts behind the opening mark so that its dashes cannot serve as the closing
        // ones. A comment not closed on the same line stays in the text.
        const qsizetype commentEnd = line.indexOf("-->", commentStart + 4);
        if (commentEnd >= 0)
            line.remove(commentStart, commentEnd + 3 - commentStart);
    }
    // The longer marks must go before the single characters: removing "<" first would turn
    // "</Name>" into "/Name", and ">" first would leave the "?" of "?>".
    RemoveFirst(line, "?>");
    RemoveFirst(line, "</");
    RemoveFirst(line, "<");
    RemoveFirst(line, ">");
    return line;
}

// The bytes that trimming, StripLine or the quote search could take away or misread, plus "%"
// itself. Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable. "=" needs no escape
// because ParseLine finds the end of the key by the quote.
bool MustEscape(uint8_t byte)
{
    return byte <= 0x20 || byte == '"' || byte == '%' || byte == '<' || byte == '>' || byte == 0x7F;
}

QByteArray PercentEncode(const QByteArray& text)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray result;
    result.reserve(text.size());
    for (const char c : text) {
        const uint8_t byte = uint8_t(c);
        if (MustEscape(byte)) {
            result += '%';
            // High half first: a space, 0x20, becomes "%20".
            result += hex[byte >> 4];
            result += hex[byte & 15];
        } else {
            result += c;
        }
    }
    return result;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A "%" without two hex digits stays as it is.
QByteArray PercentDecode(const QByteArray& text)
{
    QByteArray result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Needs two more bytes after the "%", so the one ending "100%" is copied as it is.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                result += char(high * 16 + low);
                i += 2;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

// What one line of the section part of a file means.
struct TParsedLine
{
    // Skip is the default and covers lines that strip to nothing as well as the root name.
    enum TKind { Skip, Item, Other } kind = Skip;
    QByteArray name; // Other: the section name it would open
    QByteArray key;  // Item
    QByteArray value;
};

// Reads a single line without knowing whether a section is open; LoadFromFile tracks that.
// SectionLines and ItemLine call it to test what they are about to write, so a change here also
// changes which lines are saved escaped.
TParsedLine ParseLine(const QByteArray& line, const QByteArray& rootLower)
{
    TParsedLine result;
    const QByteArray trimmed = TrimAnsi(line);
    // The lower-case copy serves only this comparison, so the closing root line is recognised in
    // any letter case. The names and values below come from the original text.
    const QByteArray lower = StripLine(AnsiLowerCaseAscii(trimmed));
    if (lower.isEmpty() || lower == rootLower)
        return result;
    const QByteArray kept = StripLine(trimmed);
    // Any line holding both characters is an item, so a section name with "=" and a quote must be
    // written escaped.
    if (kept.contains('=') && kept.contains('"')) {
        result.kind = TParsedLine::Item;
        const qsizetype open = kept.indexOf('"');
        const qsizetype close = kept.indexOf('"', open + 1);
        // Drops the one character before the quote, taken to be the "=": in key="v" the quote is
        // at 4 and the key is the first 3 characters. A quote at the very start gives an empty
        // key.
        result.key = kept.left(std::max<qsizetype>(open - 1, 0));
        // A line cut short after the opening quote keeps the rest as its value.
        result.value = close < 0 ? kept.mid(open + 1) : kept.mid(open + 1, close - open - 1);
        // A "%" right after the closing quote marks an escaped item. Without the mark nothing is
        // decoded, so a plain value such as "50%25" keeps its text.
        if (close >= 0 && close + 1 < kept.size() && kept[close + 1] == '%') {
            result.key = PercentDecode(result.key);
            result.value = PercentDecode(result.value);
        }
        return result;
    }
    result.kind = TParsedLine::Other;
    // Decodes from the trimmed line, not from the stripped one, because the "%<" mark is needed to
    // tell an escaped name from a plain one.
    result.name = trimmed.startsWith("%<") ? PercentDecode(trimmed.mid(2)) : kept;
    return result;
}

// The reader splits lines at CR and LF, so a plain line must hold neither.
bool ContainsLineBreak(const QByteArray& text)
{
    return text.contains('\r') || text.contains('\n');
}

struct TSectionLines
{
    QByteArray open;
    QByteArray close;
};

// The plain lines when the reader gives the name back from them (and closes
// the section at the closing line), else the escaped ones.
TSectionLines SectionLines(const QByteArray& name, const QByteArray& rootLower)
{
    // The opening line has no ">"; the section's last item line carries it.
    TSectionLines plain{kTab + '<' + name, kTab + "</" + name + '>'};
    const TParsedLine open = ParseLine(plain.open, rootLower);
    const TParsedLine close = ParseLine(plain.close, rootLower);
    // A section named like the root reads back as Skip and an empty name does too, so both are
    // escaped. Of the closing line only the kind matters, since the loader ignores its name.
    if (!ContainsLineBreak(name) && open.kind == TParsedLine::Other && open.name == name
        && close.kind == TParsedLine::Other)
        return plain;
    const QByteArray encoded = PercentEncode(name);
    // The "%" keeps both lines from stripping to nothing or to the root name, so they are read as
    // section lines whatever the name is.
    return {kTab + "%<" + encoded, kTab + "</%" + encoded + '>'};
}

// The plain line when the reader gives key and value back from it, else the
// escaped one.
QByteArray ItemLine(const TXMLItemUTF8& item, bool last, const QByteArray& rootLower)
{
    const QByteArray ending = last ? QByteArray("\">") : QByteArray("\"");
    // With the value a>b, StripLine removes that ">" as the first one in the line and gives back
    // "ab", so the comparison below fails and the escaped form is used.
    const QByteArray plain = kTab + kTab + item.Key + "=\"" + item.Value + ending;
    const TParsedLine parsed = ParseLine(plain, rootLower);
    if (!ContainsLineBreak(plain) && parsed.kind == TParsedLine::Item && parsed.key == item.Key
        && parsed.value == item.Value)
        return plain;
    return kTab + kTab + PercentEncode(item.Key) + "=\"" + PercentEncode(item.Value) + "\"%" + (last ? ">" : "");
}

// Optional sign and decimal digits only, within the 32-bit range.
bool StrictToInt32(const QString& text, int32_t& value)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    if (i == text.size())
        return false;
    // Checked by hand because toLongLong would also accept blanks around the number.
    for (qsizetype j = i; j < text.size(); ++j) {
        if (text[j] < u'0' || text[j] > u'9')
            return false;
    }
    bool ok = false;
    // Read as 64 bits so that numbers just outside the 32-bit range can be seen and refused. On
    // failure value is left as it was.
    const qlonglong number = text.toLongLong(&ok, 10);
    if (!ok || number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
        return false;
    value = int32_t(number);
    return true;
}

QString EncodeColor(uint32_t color)
{
    // Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: 0xFF8000 gives "R:255
    // G:128 B:0". The top byte is not stored.
    return QStringLiteral("R:%1 G:%2 B:%3").arg((color >> 16) & 0xFF).arg((color >> 8) & 0xFF).arg(color & 0xFF);
}

// Without leading and trailing characters up to the space.
QString TrimText(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size() - 1;
    while (first <= last && text[first].unicode() <= 32)
        ++first;
    while (last >= first && text[last].unicode() <= 32)
        --last;
    return text.mid(first, last - first + 1);
}

// Copy(text, index, count) with 1-based index: empty for a count below 1 or an
// index past the end.
QString CopyText(const QString& text, qsizetype index, qsizetype count)
{
    if (index < 1)
        index = 1;
    if (count < 1 || index > text.size())
        return QString();
    return text.mid(index - 1, count);
}

} // namespace

TGenericXMLParserUTF8::TGenericXMLParserUTF8(const QString& fileName, bool load) : m_fileName(fileName)
{
    Initialize(load);
}

// Sets the file name only; the definition and the loading wait for a call to Initialize.
TGenericXMLParserUTF8::TGenericXMLParserUTF8(const QString& fileName, TDeferInit) : m_fileName(fileName)
{
}

void TGenericXMLParserUTF8::Initialize(bool load)
{
    // Must come first, as LoadFromFile searches for the root name set here.
    InitDefinition();
    if (load)
        LoadFromFile();
}

void TGenericXMLParserUTF8::InitDefinition()
{
    m_commentLine = "<!-- Generic XML Definition -->";
    // Without brackets, since the loader compares it with lines already stripped of them.
    m_rootName = "Generic-Definition";
}

void TGenericXMLParserUTF8::Destroy(bool save)
{
    // Saving has to come before the clearing, or the file would be written without any sections.
    if (save)
        SaveToFile();
    m_sections.clear();
}

void TGenericXMLParserUTF8::LoadFromFile()
{
    if (!QFileInfo::exists(m_fileName))
        return;
    TCVAnsiTextFileReader reader(m_fileName);
    const QByteArray rootLower = AnsiLowerCaseAscii(m_rootName);

    // The first line (the declaration) is never looked at; nothing before the
    // root line counts.
    if (reader.Eof())
        return;
    reader.ReadLine();
    bool rootFound = false;
    // Without a root line the whole file is ignored and the sections in memory stay as they are.
    while (!rootFound && !reader.Eof())
        rootFound = StripLine(AnsiLowerCaseAscii(reader.ReadLine())) == rootLower;
    if (!rootFound)
        return;

    // Collected apart and appended after the last line, so an exception while reading leaves
    // m_sections untouched. Loading does not replace: sections already present stay in front, and
    // lookups find them first.
    std::vector<TXMLEntryUTF8> read;
    bool sectionOpen = false;
    while (!reader.Eof()) {
        TParsedLine line = ParseLine(reader.ReadLine(), rootLower);
        switch (line.kind) {
        case TParsedLine::Skip:
            break;
        case TParsedLine::Other:
            // Opens a section, or closes the open one whatever it says.
            if (!sectionOpen)
                read.push_back(TXMLEntryUTF8{std::move(line.name), {}});
            // Section lines simply alternate between opening and closing. If a closing line is
            // missing, the next section's opening line is taken for it.
            sectionOpen = !sectionOpen;
            break;
        case TParsedLine::Item:
            // Items outside a section are dropped; the test also keeps back() from being called on
            // an empty list.
            if (sectionOpen)
                read.back().Items.push_back(TXMLItemUTF8{std::move(line.key), std::move(line.value)});
            break;
        }
    }
    m_sections.insert(m_sections.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
}

void TGenericXMLParserUTF8::SaveToFile() const
{
    const QByteArray rootLower = AnsiLowerCaseAscii(m_rootName);
    TCVAnsiTextFileWriter writer(m_fileName);
    // Must be the first line, because the loader discards the first line unread.
    writer.WriteLine(kDeclaration);
    writer.WriteLine(m_commentLine);
    writer.WriteLine('<' + m_rootName + '>');
    for (const TXMLEntryUTF8& section : m_sections) {
        const TSectionLines lines = SectionLines(section.Name, rootLower);
        writer.WriteLine(lines.open);
        for (size_t i = 0; i < section.Items.size(); ++i)
            writer.WriteLine(ItemLine(section.Items[i], i + 1 == section.Items.size(), rootLower));
        writer.WriteLine(lines.close);
    }
    writer.WriteLine("</" + m_rootName + '>');
    writer.Close();
}

// Replaces the value of an existing key or appends the key, and the section if needed, at the end,
// so the file keeps the order of first writing. Names are matched byte for byte here, while the
// read methods compare them in lower case.
void TGenericXMLParserUTF8::WriteString(const QString& section, const QString& key, const QString& text)
{
    const QByteArray sectionName = WideToUtf8Text(section);
    const QByteArray keyName = WideToUtf8Text(key);
    auto entry = std::find_if(m_sections.begin(), m_sections.end(),
                              [&](const TXMLEntryUTF8& e) { return e.Name == sectionName; });
    if (entry == m_sections.end()) {
        m_sections.push_back(TXMLEntryUTF8{sectionName, {}});
        // push_back may move the elements, so the iterator has to be taken again.
        entry = m_sections.end() - 1;
    }
    auto item = std::find_if(entry->Items.begin(), entry->Items.end(),
                             [&](const TXMLItemUTF8& i) { return i.Key == keyName; });
    if (item != entry->Items.end())
        item->Value = WideToUtf8Text(text);
    else
        entry->Items.push_back(TXMLItemUTF8{keyName, WideToUtf8Text(text)});
}

void TGenericXMLParserUTF8::WriteInteger(const QString& section, const QString& key, int32_t value)
{
    WriteString(section, key, QString::number(value));
}

void TGenericXMLParserUTF8::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TGenericXMLParserUTF8::WriteColor(const QString& section, const QString& key, uint32_t color)
{
    WriteString(section, key, EncodeColor(color));
}

// The result points into m_sections and holds only until sections are added or removed. Of several
// matches the first wins.
const TXMLEntryUTF8* TGenericXMLParserUTF8::FindSectionFolded(const QByteArray& name) const
{
    const QByteArray folded = AnsiLowerCaseAscii(name);
    for (const TXMLEntryUTF8& entry : m_sections) {
        if (AnsiLowerCaseAscii(entry.Name) == folded)
            return &entry;
    }
    return nullptr;
}

// The default stands in for a missing section or key only; a key stored with an empty value counts
// as found.
QString TGenericXMLParserUTF8::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const TXMLEntryUTF8* entry = FindSectionFolded(WideToUtf8Text(section));
    if (!entry)
        return defaultValue;
    const QByteArray folded = AnsiLowerCaseAscii(WideToUtf8Text(key));
    for (const TXMLItemUTF8& item : entry->Items) {
        if (AnsiLowerCaseAscii(item.Key) == folded)
            return Utf8ToWideText(item.Value);
    }
    return defaultValue;
}

int32_t TGenericXMLParserUTF8::ReadInteger(const QString& section, const QString& key, int32_t defaultValue) const
{
    // The default takes the same way through text, so a missing key returns it unchanged. A stored
    // text that is no number, even an empty one, raises EConvertError, whereas ReadColor falls
    // back to its default.
    const QString text = ReadString(section, key, QString::number(defaultValue));
    int32_t value = 0;
    if (!StrictToInt32(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

bool TGenericXMLParserUTF8::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    // Any text other than exactly "0" is true, an empty one included.
    return ReadString(section, key, defaultValue ? QStringLiteral("1") : QStringLiteral("0")) != u"0";
}

uint32_t TGenericXMLParserUTF8::ReadColor(const QString& section, const QString& key, uint32_t defaultColor) const
{
    const QString text = ReadString(section, key, EncodeColor(defaultColor)).toUpper();
    const qsizetype r = text.indexOf(u'R') + 1; // 1-based, 0 when absent
    const qsizetype g = text.indexOf(u'G') + 1;
    const qsizetype b = text.indexOf(u'B') + 1;
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    // In "R:255 G:128 B:0" the letters stand at 1, 7 and 13. Red starts at 3 with 7 - 1 - 3 = 3
    // characters, the 3 covering letter, colon and the space before G. When G or B is missing, a
    // count turns negative, CopyText gives an empty text and the default is returned.
    if (!StrictToInt32(TrimText(CopyText(text, r + 2, g - r - 3)), red)
        || !StrictToInt32(TrimText(CopyText(text, g + 2, b - g - 3)), green)
        || !StrictToInt32(TrimText(CopyText(text, b + 2, text.size())), blue))
        return defaultColor;
    // Each component is kept in one byte.
    return (uint32_t(uint8_t(red)) << 16) | (uint32_t(uint8_t(green)) << 8) | uint32_t(uint8_t(blue));
}

// Removes the first section whose name matches in lower case, with its items; without a match
// nothing happens. If another section of that name follows, later reads find that one.
void TGenericXMLParserUTF8::DeleteSection(const QString& section)
{
    const QByteArray folded = AnsiLowerCaseAscii(WideToUtf8Text(section));
    const auto entry = std::find_if(m_sections.begin(), m_sections.end(),
                                    [&](const TXMLEntryUTF8& e) { return AnsiLowerCaseAscii(e.Name) == folded; });
    if (entry != m_sections.end())
        m_sections.erase(entry);
}
