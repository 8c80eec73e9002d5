/*
 * Parses INI text into a list of sections with their lines, answers reads and writes from that
 * list, and turns it back into text for saving. Load reads the file and hands its bytes to
 * SetText; UpdateFile saves what Text produces. Lookups go through Find and FindLine, and the
 * typed readers and writers are built on ReadString and WriteString. Changes stay in memory,
 * marked by m_Modified, until UpdateFile is called.
 */
#include "platform/CVMemIniFile.h"

#include "platform/CVSaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cctype>

namespace {

// Checked before the file is read, so that an oversized file is not pulled into memory.
constexpr qint64 MaxIniFileSize = 16 * 1024 * 1024;

bool SameName(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

// A line feed inside a text would start a new line at the next reading, and a NUL would make
// SetText reject the entire file.
bool FitsOnOneLine(const QString& text)
{
    for (QChar c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.unicode() == 0)
            return false;
    return true;
}

void SetError(QString* errorText, const QString& text)
{
    if (errorText)
        *errorText = text;
}

} // namespace

TCVMemIniFile::TCVMemIniFile(QString fileName) : m_FileName(std::move(fileName)) {}

bool TCVMemIniFile::Load(QString* errorText)
{
    // Cleared before anything can fail, so a failed load leaves no sections of an earlier one.
    m_Sections.clear();
    m_Modified = false;
    if (!QFileInfo::exists(m_FileName))
        return true;
    QFile file(m_FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        SetError(errorText, QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2")
                                .arg(m_FileName, file.errorString()));
        return false;
    }
    if (file.size() > MaxIniFileSize) {
        SetError(errorText, QStringLiteral("Die Datei \"%1\" ist zu groß.").arg(m_FileName));
        return false;
    }
    const QByteArray data = file.readAll();
    // readAll reports no error of its own, so a short read is noticed by comparing the sizes.
    if (data.size() != file.size()) {
        SetError(errorText, QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(m_FileName));
        return false;
    }
    return SetText(data, errorText);
}

// Parses into a local list and replaces m_Sections at the end, so text that cannot be decoded
// leaves the held contents as they were.
bool TCVMemIniFile::SetText(const QByteArray& utf8, QString* errorText)
{
    QByteArray data = utf8;
    // The byte order mark is dropped here, and Text does not write it back.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    // Stateless makes a character cut off at the end of the data count as an error instead of
    // being kept for a further call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens in the conversion to QString, so hasError means something only after
    // this line.
    const QString text = decoder.decode(data);
    if (decoder.hasError() || text.contains(QChar(0))) {
        SetError(errorText, QStringLiteral("Die Datei \"%1\" ist beschädigt (kein gültiger UTF-8-Text).")
                                .arg(m_FileName));
        return false;
    }

    std::vector<TSection> sections;
    // Points into sections. Adding a section can move the elements, so the pointer is set again
    // right after each push_back.
    TSection* current = nullptr;
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Trimming also takes away the carriage return of files with CR LF line ends.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            // A heading that appears again, in whatever case, continues the first section of that
            // name, so section names stay unique in the parsed list.
            current = nullptr;
            for (TSection& s : sections)
                if (SameName(s.Name, name))
                    current = &s;
            if (!current) {
                sections.push_back(TSection{name, {}});
                current = &sections.back();
            }
            continue;
        }
        if (!current)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Splits at the first "=": "a = b = c" gives the name "a" and the value "b = c". A line
        // beginning with "=" has no name and is kept whole as a plain line.
        if (eq > 0)
            current->Lines.push_back(TLine{line.left(eq).trimmed(), line.mid(eq + 1).trimmed(), true});
        else
            current->Lines.push_back(TLine{QString(), line, false});
    }
    m_Sections = std::move(sections);
    m_Modified = false;
    return true;
}

// Comments and empty lines were skipped in reading and so do not come back. A section A with the
// value x=1 gives "[A]", "x=1" and an empty line.
QByteArray TCVMemIniFile::Text() const
{
    QString out;
    for (const TSection& s : m_Sections) {
        out += QLatin1Char('[') + s.Name + QStringLiteral("]\n");
        for (const TLine& l : s.Lines)
            out += (l.IsValue ? l.Name + QLatin1Char('=') + l.Value : l.Value) + QLatin1Char('\n');
        out += QLatin1Char('\n');
    }
    return out.toUtf8();
}

bool TCVMemIniFile::UpdateFile(QString* errorText)
{
    QString why;
    // Writes whether or not m_Modified is set. After a failure the flag keeps its state, so a
    // caller can still see that changes are unsaved.
    if (!SaveFileWhole(m_FileName, Text(), &why)) {
        SetError(errorText, QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2").arg(m_FileName, why));
        return false;
    }
    m_Modified = false;
    return true;
}

// The pointer leads into m_Sections and must not be kept across adding or erasing sections.
const TCVMemIniFile::TSection* TCVMemIniFile::Find(const QString& section) const
{
    for (const TSection& s : m_Sections)
        if (SameName(s.Name, section))
            return &s;
    return nullptr;
}

TCVMemIniFile::TSection* TCVMemIniFile::Find(const QString& section)
{
    // as_const picks the const overload; without it this method would call itself endlessly.
    // Casting const away is allowed because this object is not const here.
    return const_cast<TSection*>(std::as_const(*this).Find(section));
}

const TCVMemIniFile::TLine* TCVMemIniFile::FindLine(const TSection& s, const QString& name)
{
    // Plain lines are passed over, and of several values with the same name the first one counts.
    for (const TLine& l : s.Lines)
        if (l.IsValue && SameName(l.Name, name))
            return &l;
    return nullptr;
}

bool TCVMemIniFile::SectionExists(const QString& section) const { return Find(section) != nullptr; }

bool TCVMemIniFile::ValueExists(const QString& section, const QString& name) const
{
    const TSection* s = Find(section);
    return s && FindLine(*s, name);
}

QString TCVMemIniFile::ReadString(const QString& section, const QString& name, const QString& def) const
{
    const TSection* s = Find(section);
    const TLine* l = s ? FindLine(*s, name) : nullptr;
    // A value that is present but empty gives the empty text, not the default.
    return l ? l->Value : def;
}

int32_t TCVMemIniFile::ReadInteger(const QString& section, const QString& name, int32_t def) const
{
    // A missing value arrives as empty text and falls to the default at the end-of-text check
    // below, like "-", "$" and "0x", which have no digits.
    const QString text = ReadString(section, name, QString());
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    int base = 10;
    if (i < text.size() && text[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (text.mid(i, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0) {
        base = 16;
        i += 2;
    }
    if (i >= text.size())
        return def;
    // Decimal numbers must fit in 32 signed bits; hexadecimal ones may use
    // all 32 bits, as in "$FFFFFFFF".
    const int64_t limit = base == 16 ? int64_t(UINT32_MAX) : int64_t(INT32_MAX) + (negative ? 1 : 0);
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = QStringView(text).mid(i, 1).toInt(nullptr, base);
        // isxdigit is defined only for values of unsigned char, so other characters are sorted out
        // first. The digit computed above is used only once this test has passed.
        const bool valid = base == 16 ? text[i].unicode() < 128 && isxdigit(text[i].unicode()) != 0
                                      : text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9');
        if (!valid)
            return def;
        value = value * base + digit;
        // Tested after each digit, so value is at most the limit before the next multiplication
        // and cannot overflow 64 bits.
        if (value > limit)
            return def;
    }
    if (negative)
        value = -value;
    // Keeps the low 32 bits: "$FFFFFFFF" is 4294967295 and becomes -1, and "-$10" becomes -16.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

bool TCVMemIniFile::ReadBool(const QString& section, const QString& name, bool def) const
{
    // Text that is no number, such as "true", gives the default as well.
    return ReadInteger(section, name, def ? 1 : 0) != 0;
}

bool TCVMemIniFile::WriteString(const QString& section, const QString& name, const QString& value)
{
    // An "=" in the name would shift the split at the next reading. The test comes before the
    // section is created, so a refused write changes nothing.
    if (!FitsOnOneLine(value) || !FitsOnOneLine(section) || !FitsOnOneLine(name)
        || name.contains(QLatin1Char('=')) || name.trimmed().isEmpty())
        return false;
    TSection* s = Find(section);
    if (!s) {
        m_Sections.push_back(TSection{section, {}});
        s = &m_Sections.back();
    }
    for (TLine& l : s->Lines) {
        if (l.IsValue && SameName(l.Name, name)) {
            // Writing the same text again does not count as a change.
            if (l.Value != value) {
                l.Value = value;
                m_Modified = true;
            }
            return true;
        }
    }
    s->Lines.push_back(TLine{name, value, true});
    m_Modified = true;
    return true;
}

bool TCVMemIniFile::WriteInteger(const QString& section, const QString& name, int32_t value)
{
    return WriteString(section, name, QString::number(value));
}

bool TCVMemIniFile::WriteBool(const QString& section, const QString& name, bool value)
{
    return WriteString(section, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// The section stays even when its last line goes. Returns right after the erase, because the
// iterator is no longer valid then.
bool TCVMemIniFile::DeleteKey(const QString& section, const QString& name)
{
    TSection* s = Find(section);
    if (!s)
        return false;
    for (auto it = s->Lines.begin(); it != s->Lines.end(); ++it) {
        if (it->IsValue && SameName(it->Name, name)) {
            s->Lines.erase(it);
            m_Modified = true;
            return true;
        }
    }
    return false;
}

// An unknown section is no change and leaves m_Modified alone.
void TCVMemIniFile::EraseSection(const QString& section)
{
    for (auto it = m_Sections.begin(); it != m_Sections.end(); ++it) {
        if (SameName(it->Name, section)) {
            m_Sections.erase(it);
            m_Modified = true;
            return;
        }
    }
}

QStringList TCVMemIniFile::Sections() const
{
    QStringList out;
    for (const TSection& s : m_Sections)
        out << s.Name;
    return out;
}
