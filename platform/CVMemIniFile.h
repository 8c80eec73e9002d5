#pragma once

// An INI file held in memory: sections of "name=value" lines, read once and
// written back whole. Section and value names are compared case-insensitively
// and keep their text as written, backslashes included. The text is UTF-8;
// lines end with a line feed; every section is followed by one empty line.
//
// Reading follows the usual INI rules: lines are trimmed, empty lines and
// lines starting with ";" are skipped, "[name]" starts a section, a line with
// "=" is a value (name and value trimmed), any other line inside a section is
// kept as it is. Lines before the first section are dropped.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class TCVMemIniFile
{
public:
    explicit TCVMemIniFile(QString fileName);

    const QString& FileName() const { return m_FileName; }

    // Reads the file; a missing file gives an empty one. On a damaged file
    // (too large, not UTF-8, containing NUL characters) the contents stay
    // empty, false is returned and errorText tells why.
    bool Load(QString* errorText = nullptr);
    // Parses text as the file's contents (replacing what is held).
    bool SetText(const QByteArray& utf8, QString* errorText = nullptr);
    // The file's text as UpdateFile writes it.
    QByteArray Text() const;
    // Writes the file through a temporary file renamed over it.
    bool UpdateFile(QString* errorText = nullptr);
    bool Modified() const { return m_Modified; }

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& name) const;
    QString ReadString(const QString& section, const QString& name, const QString& def) const;
    // Decimal with an optional sign, or hexadecimal after "$" or "0x";
    // anything else (or a number beyond 32 bits) gives the default.
    int32_t ReadInteger(const QString& section, const QString& name, int32_t def) const;
    // The integer reading, non-zero meaning true.
    bool ReadBool(const QString& section, const QString& name, bool def) const;

    // A text holding a line break or a NUL character cannot be kept in one
    // line; such a write is refused (false) and the old value stays.
    bool WriteString(const QString& section, const QString& name, const QString& value);
    bool WriteInteger(const QString& section, const QString& name, int32_t value);
    bool WriteBool(const QString& section, const QString& name, bool value);

    bool DeleteKey(const QString& section, const QString& name);
    void EraseSection(const QString& section);
    QStringList Sections() const;

private:
    struct TLine
    {
        QString Name;   // empty for a line without "="
        QString Value;  // or the whole line
        bool IsValue = true;
    };
    struct TSection
    {
        QString Name;
        std::vector<TLine> Lines;
    };

    const TSection* Find(const QString& section) const;
    TSection* Find(const QString& section);
    static const TLine* FindLine(const TSection& s, const QString& name);

    QString m_FileName;
    std::vector<TSection> m_Sections;
    bool m_Modified = false;
};
