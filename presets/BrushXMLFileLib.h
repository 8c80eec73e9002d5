#pragma once

// Reading, writing and renaming one brush-variant file: the variant's name
// and every field of its brush settings record under readable keys, numbers
// clamped to their ranges, code values and registry positions stored by name.

#include "paintcore/PaintCore_Settings.h"
#include "presets/BrushXMLFileParser.h"

#include <QString>

// Reads the file into name and settings. When the file holds no sections or
// no variant name, nothing changes and the answer is true. A value that is no
// integer ends the read with false: the fields read before it keep their new
// values, the others their previous ones. keys: the registry keys to match
// category, method and submethod against (nullptr: the paint core's).
bool ReadBrushVariantXml(const QString& path, QString& name, TCVBrushSettings& settings,
                         const TCVBrushKeys* keys = nullptr);

// Writes a new file (the old one is not read) with the name and every key of
// the settings in the writer's order, creating the folders of the path; the
// old file is replaced only once the new one is complete. False on failure.
bool WriteBrushVariantXml(const QString& path, const QString& name, const TCVBrushSettings& settings,
                          const TCVBrushKeys* keys = nullptr);

// Sets the variant name inside an existing file, keeping every other item.
// False when the file does not exist or cannot be written.
bool RenameBrushVariantXml(const QString& path, const QString& newName);
