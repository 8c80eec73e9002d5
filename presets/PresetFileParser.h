#pragma once

// The settings-file reader and writer of the preset files (new-document sizes,
// perspective grids, palette layouts): the generic line-oriented UTF-8 format
// with the file's own comment line and root element.

#include "foundation/GenericXMLParserUTF8.h"

class TPresetFileParser : public TGenericXMLParserUTF8
{
public:
    // commentLine is the whole line, "<!-- ... -->"; rootName without markup.
    TPresetFileParser(const QString& fileName, const QByteArray& commentLine, const QByteArray& rootName, bool load);

    void InitDefinition() override;

private:
    QByteArray m_Comment;
    QByteArray m_Root;
};
