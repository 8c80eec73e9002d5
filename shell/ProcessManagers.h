#pragma once

// The process-wide managers, created in one fixed order before the main
// window and freed in exactly the reverse order after it; the program's own
// module initialisation as one explicit sequence. (The default colour set is
// the colour-set library's own table.)

#include "foundation/ColorConversionLib.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

// One manager of the fixed order. Create makes the global instance, Destroy
// clears the global and frees the object. A slot whose subsystem is not part
// of the program yet has neither (it is wired when that subsystem lands).
struct TProcessManagerSlot
{
    const char* Name;
    std::function<void()> Create;
    std::function<void()> Destroy;
};

inline constexpr int32_t ProcessManagerCount = 26;
// Position of the paint core in the order: only its global is cleared here;
// start-up creates it and the main window's close handler frees it.
inline constexpr int32_t PaintCoreManagerSlot = 18;

// The slots in creation order: options, plug-in string buffers, system-report
// recorder, language, new-document size presets, preset preview cache,
// papers, image stamps, captured tips, gradients, input devices, tools,
// session, plug-ins, colours, colour set, keyboard shortcuts, DDE server,
// paint core, brush library, event recorder, progress bar, clipboard,
// perspective-grid presets, custom shapes, tablet cursors.
std::array<TProcessManagerSlot, ProcessManagerCount>& ProcessManagerSlots();

// Creates the managers in slot order. When one fails, those already made
// are freed in reverse order and the error goes on to the caller.
void CreateProcessManagers();
// Frees the managers that were created, in reverse order.
void DestroyProcessManagers();

// The program's module initialisations in their order (fast routines, engine
// tables, message manager, environment, managers), and
// their finalisations in the reverse order (managers freed, a temporary
// profile deleted, message manager freed).
void InitializeProgramModules();
// The same, for the program file at programFilePath (its folder is the
// program folder).
void InitializeProgramModules(const QString& programFilePath);
void FinalizeProgramModules();
