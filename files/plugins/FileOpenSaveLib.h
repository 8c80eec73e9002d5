#pragma once

// Opening and saving documents through the plug-in list: a file is opened by
// the first file loader whose extensions hold the file's extension and saved
// by the first file saver that does; the native format is served by the
// internal items 0 and 1.

#include "files/plugins/PluginInterface.h"

#include <QString>

#include <cstdint>

class TCVDocumentWindowAccess;

// The part of the name after its last dot, upper-cased one unit at a time,
// dots removed; empty when the last dot lies before the last "/".
QString FileExtensionKey(const QString& fileName);
// The first item of the kind (0 loader, 1 saver) whose extension list holds
// the key; -1 when none.
int32_t FindFileFormatPlugin(const QString& extensionKey, uint8_t kind);

// True when the file was opened or was open already (its window comes to the front).
bool OpenImageFile(const QString& fileName);
// True when the window's document was written under the name (its extension
// lower- or upper-cased by the option UseLowerFileExt).
bool SaveImageFile(TCVDocumentWindowAccess* window, const QString& fileName);

// The entries of the internal items: they read the file name from the plug-in
// manager and return 0 on success, -1 on failure; their arguments are unused.
int32_t LoadNativeDocumentEntry(const char* id, int32_t command, const CVPluginHostRecord* host);
int32_t SaveNativeDocumentEntry(const char* id, int32_t command, const CVPluginHostRecord* host);
int32_t LoadNativeDocument();
