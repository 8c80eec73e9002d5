/*
 * Holds one unowned session pointer; storing null makes the header's flag helpers return false.
 */
#include "paintcore/PaintCore_SessionLink.h"

namespace {
TCVPaintCoreSession* InstalledSession = nullptr;
}

TCVPaintCoreSession* PaintCoreSession() { return InstalledSession; }
void SetPaintCoreSession(TCVPaintCoreSession* session) { InstalledSession = session; }
