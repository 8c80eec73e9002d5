#pragma once

// The program's line-oriented settings files (session, update information,
// presets, brush variants): an XML-looking UTF-8 text of sections holding
// key="value" items, one element or item per line. It reads exactly the layout
// it writes; it is not an XML parser.
//
// The layout has no quoting. An item, key or section name that the plain
// layout could not carry (a double quote, "<", ">", a control character, or a
// name the reader would skip or trim) is written in an escaped form instead:
//  - an item line gets a "%" right after its closing double quote, and its key
//    and value are percent-encoded;
//  - a section's opening line starts with "%<" instead of "<", and its name is
//    percent-encoded.
// Files written without these marks (all files of earlier versions) read
// exactly as before: the plain writer never puts anything but ">" behind the
// closing quote and always starts an opening line with "<".

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// One key/value item, as UTF-8 bytes.
struct TXMLItemUTF8
{
    QByteArray Key;
    QByteArray Value;

    bool operator==(const TXMLItemUTF8&) const = default;
};

// One section with its items in file order.
struct TXMLEntryUTF8
{
    QByteArray Name;
    std::vector<TXMLItemUTF8> Items;

    bool operator==(const TXMLEntryUTF8&) const = default;
};

class TGenericXMLParserUTF8
{
public:
    // Sets the definition (InitDefinition) and, when load is set, reads the file.
    TGenericXMLParserUTF8(const QString& fileName, bool load);
    virtual ~TGenericXMLParserUTF8() = default;
    TGenericXMLParserUTF8(const TGenericXMLParserUTF8&) = delete;
    TGenericXMLParserUTF8& operator=(const TGenericXMLParserUTF8&) = delete;

    // Sets the comment line and the root name; subclasses set their own.
    virtual void InitDefinition();

    // Ends the parser's work: saves the file first when save is set (file
    // errors reach the caller), then frees every section.
    void Destroy(bool save);

    // Appends the file's sections; nothing when the file does not exist.
    void LoadFromFile();
    // Writes the whole file, creating its folder; the old file is replaced only
    // once the new one is complete.
    void SaveToFile() const;

    void WriteString(const QString& section, const QString& key, const QString& text);
    void WriteInteger(const QString& section, const QString& key, int32_t value);
    void WriteBool(const QString& section, const QString& key, bool value);
    // color: red in bits 16-23, green in 8-15, blue in 0-7.
    void WriteColor(const QString& section, const QString& key, uint32_t color);

    // Section and key are matched with ASCII letters folded, first match wins.
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Raises EConvertError when the stored text is not a decimal integer.
    int32_t ReadInteger(const QString& section, const QString& key, int32_t defaultValue) const;
    // True for everything but exactly "0".
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    // The default colour when a component is not a number.
    uint32_t ReadColor(const QString& section, const QString& key, uint32_t defaultColor) const;

    void DeleteSection(const QString& section);

    QString FileName() const { return m_fileName; }
    std::vector<TXMLEntryUTF8>& Sections() { return m_sections; }
    const std::vector<TXMLEntryUTF8>& Sections() const { return m_sections; }
    QByteArray CommentLine() const { return m_commentLine; }
    QByteArray RootName() const { return m_rootName; }

protected:
    // For subclasses: a virtual call in a base constructor would not reach the
    // subclass, so a subclass constructs the base with TDeferInit and calls
    // Initialize(load) at the end of its own constructor.
    struct TDeferInit
    {
    };
    TGenericXMLParserUTF8(const QString& fileName, TDeferInit);
    void Initialize(bool load);

    void SetCommentLine(const QByteArray& commentLine) { m_commentLine = commentLine; }
    void SetRootName(const QByteArray& rootName) { m_rootName = rootName; }

private:
    const TXMLEntryUTF8* FindSectionFolded(const QByteArray& name) const;

    QString m_fileName;
    std::vector<TXMLEntryUTF8> m_sections;
    QByteArray m_commentLine;
    QByteArray m_rootName;
};
