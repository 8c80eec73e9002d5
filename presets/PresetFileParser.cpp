#include "presets/PresetFileParser.h"

TPresetFileParser::TPresetFileParser(const QString& fileName, const QByteArray& commentLine,
                                     const QByteArray& rootName, bool load)
    : TGenericXMLParserUTF8(fileName, TDeferInit {}), m_Comment(commentLine), m_Root(rootName)
{
    Initialize(load);
}

void TPresetFileParser::InitDefinition()
{
    SetCommentLine(m_Comment);
    SetRootName(m_Root);
}
