/*
 * Supplies the comment line and root name of one settings file to the generic UTF-8 parser and
 * appends sections to it.
 */
#include "presets/PresetFileParser.h"

TPresetFileParser::TPresetFileParser(const QString& fileName, const QByteArray& commentLine,
                                     const QByteArray& rootName, bool load)
    : TGenericXMLParserUTF8(fileName, TDeferInit {}), m_Comment(commentLine), m_Root(rootName)
{
    // InitDefinition reads m_Comment and m_Root, which are not yet built while the base
    // constructor runs.
    Initialize(load);
}

void TPresetFileParser::InitDefinition()
{
    SetCommentLine(m_Comment);
    SetRootName(m_Root);
}

void TPresetFileParser::AppendSection(const QString& name, const std::vector<std::pair<const char*, QString>>& items)
{
    TXMLEntryUTF8 section;
    section.Name = name.toUtf8();
    for (const auto& [key, value] : items)
        section.Items.push_back(TXMLItemUTF8 {QByteArray(key), value.toUtf8()});
    Sections().push_back(std::move(section));
}
