#pragma once

// The settings-file reader and writer of the preset files (new-document sizes,
// perspective grids, palette layouts): the generic line-oriented UTF-8 format
// with the file's own comment line and root element.

#include "foundation/GenericXMLParserUTF8.h"

#include <utility>
#include <vector>

class TPresetFileParser : public TGenericXMLParserUTF8
{
public:
    // commentLine is the whole line, "<!-- ... -->"; rootName without markup.
    TPresetFileParser(const QString& fileName, const QByteArray& commentLine, const QByteArray& rootName, bool load);

    void InitDefinition() override;

    // Appends a section of its own with the items in order, also when a
    // section of the same name (or one differing only in case) exists.
    void AppendSection(const QString& name, const std::vector<std::pair<const char*, QString>>& items);

private:
    QByteArray m_Comment;
    QByteArray m_Root;
};
