#pragma once

// The session file "Current Session.xml": the active tool and every tool's
// settings, the last new-document settings, the paper library's settings and
// the active presets. The unit and background keywords are those of the
// new-document size presets (presets/ImageSizePresetManager.h).

#include "foundation/GenericXMLParserUTF8.h"
#include "presets/ImageSizePresetManager.h"

#include <QString>

#include <cstdint>

class TSessionParser : public TGenericXMLParserUTF8
{
public:
    TSessionParser(const QString& fileName, bool load);
    void InitDefinition() override;
};

// Writes the session of the global session manager, tool manager and preset
// libraries; false (and the old file untouched) when anything fails.
bool SaveSessionFile(const QString& path);
// Reads a session file and applies it. False when the file does not exist,
// and false when it cannot be read or holds a value that is not what its key
// needs: then nothing is applied (the tools get their settings back) and the
// reason is logged.
bool LoadSessionFile(const QString& path);
