/*
 * Stores two plain pointers without synchronisation or ownership: setting one deletes nothing, and
 * storing null withdraws what was installed.
 */
#include "paintcore/PaintCore_ProgramLink.h"

namespace {
TCVPaintCoreDocuments* InstalledDocuments = nullptr;
TCVPaintCoreColorSources* InstalledColorSources = nullptr;
}  // namespace

TCVPaintCoreDocuments* PaintCoreDocuments() { return InstalledDocuments; }
void SetPaintCoreDocuments(TCVPaintCoreDocuments* documents) { InstalledDocuments = documents; }
TCVPaintCoreColorSources* PaintCoreColorSources() { return InstalledColorSources; }
void SetPaintCoreColorSources(TCVPaintCoreColorSources* sources) { InstalledColorSources = sources; }
