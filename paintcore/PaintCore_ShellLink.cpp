/*
 * Keeps the unowned shell pointer in an atomic, because the drawing thread loads it as well.
 */
#include "paintcore/PaintCore_ShellLink.h"

#include <atomic>

namespace {
std::atomic<TCVPaintCoreShell*> InstalledShell{nullptr};
}  // namespace

TCVPaintCoreShell* PaintCoreShell() { return InstalledShell.load(std::memory_order_acquire); }
void SetPaintCoreShell(TCVPaintCoreShell* shell) { InstalledShell.store(shell, std::memory_order_release); }
