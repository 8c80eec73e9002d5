#pragma once

// The session file "Current Session.xml": the active tool and every tool's
// settings, the last new-document settings, the paper library's settings and
// the active presets; and the keywords the file (and the new-document size
// presets) use for the unit and the background of a new document.

#include "foundation/GenericXMLParserUTF8.h"

#include <QString>

#include <cstdint>

class TSessionParser : public TGenericXMLParserUTF8
{
public:
    TSessionParser(const QString& fileName, bool load);
    void InitDefinition() override;
};

// Unit of the new-image dialog: 0 pixel, 1 inch, 2 cm, 3 mm, 4 default
// (read only). Written: "INCH", "CM", "MM", any other unit "PIXEL". Read
// ignoring case: "INCH", "CM", "MM", "DEFAULT", anything else 0.
int32_t UnitFromKeyword(const QString& keyword);
QString UnitToKeyword(int32_t unit);
// Background of the new-image dialog: 0 paper colour, 1 transparent.
int32_t BackgroundFromKeyword(const QString& keyword);
QString BackgroundToKeyword(int32_t background);

// Writes the session of the global session manager, tool manager and preset
// libraries; false (and the old file untouched) when anything fails.
bool SaveSessionFile(const QString& path);
// Reads a session file and applies it. False when the file does not exist,
// and false when it cannot be read or holds a value that is not what its key
// needs: then nothing is applied (the tools get their settings back) and the
// reason is logged.
bool LoadSessionFile(const QString& path);
