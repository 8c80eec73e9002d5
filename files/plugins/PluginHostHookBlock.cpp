/*
 * Lets resident plug-ins swap the program's and the engine's fast routines and puts the originals
 * back later. A static table ties each kind number to one global function pointer. The four
 * operations check their kind range and go through Set or Get; Set saves the host's pointer before
 * the first replacement, and RestorePluginHostRoutines writes the saved pointers back. One mutex
 * guards the saved state, while the pointers themselves are read and written atomically, so code
 * calling through them needs no lock.
 */
#include "files/plugins/PluginHostHookBlock.h"

#include "engine/FGE_Types.h"
#include "files/plugins/PluginBlockHolder.h"
#include "files/plugins/PluginLoader.h"
#include "files/plugins/PluginManager.h"
#include "foundation/FastRoutines.h"

#include <atomic>
#include <mutex>

namespace {

template<class F>
CVPluginRoutine Routine(F* f)
{
    return reinterpret_cast<CVPluginRoutine>(f);
}

// One replaceable pointer: read and written whole (other threads call
// through it at any time), and its value before the first replacement.
struct THookSlot
{
    int32_t Kind;
    // Plain function pointers, made from lambdas without captures; each pair has its own global
    // pointer built in.
    CVPluginRoutine (*Load)();
    void (*Store)(CVPluginRoutine routine);
    // Meaningful only while Replaced is true.
    CVPluginRoutine Original = nullptr;
    bool Replaced = false;
};

// A macro because the lambdas must name the global pointer itself. Store casts the untyped routine
// back to that pointer's own type, so a plug-in's routine must have exactly that signature.
#define CV_HOOK_SLOT(kind, pointer)                                                                              \
    THookSlot                                                                                                    \
    {                                                                                                            \
        kind, [] { return reinterpret_cast<CVPluginRoutine>(std::atomic_ref(pointer).load()); },                \
            [](CVPluginRoutine routine) {                                                                        \
                std::atomic_ref(pointer).store(reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(routine)); \
            }                                                                                                    \
    }

// Kinds 0 to 14 are the program's, 50 to 58 the engine's. The same limits stand in the four
// operations below, so a new kind outside them could not be reached.
THookSlot g_Slots[] = {
    CV_HOOK_SLOT(0, FastMove),       CV_HOOK_SLOT(1, FastFillChar),    CV_HOOK_SLOT(2, FastCeil),
    CV_HOOK_SLOT(3, FastFloor),      CV_HOOK_SLOT(4, FastMaxInt),      CV_HOOK_SLOT(5, FastMaxSingle),
    CV_HOOK_SLOT(6, FastMinInt),     CV_HOOK_SLOT(7, FastMinSingle),   CV_HOOK_SLOT(8, FastSqrt),
    CV_HOOK_SLOT(9, FastRadToDeg),   CV_HOOK_SLOT(10, FastHypot),      CV_HOOK_SLOT(11, FastFMod),
    CV_HOOK_SLOT(12, FastPower),     CV_HOOK_SLOT(13, FastArcCos),     CV_HOOK_SLOT(14, FastArcTan2),
    CV_HOOK_SLOT(50, EngineMove),    CV_HOOK_SLOT(51, EngineFill32),   CV_HOOK_SLOT(52, EngineMaxInt),
    CV_HOOK_SLOT(53, EngineMaxSingle), CV_HOOK_SLOT(54, EngineMinInt), CV_HOOK_SLOT(55, EngineMinSingle),
    CV_HOOK_SLOT(56, EngineFloor),   CV_HOOK_SLOT(57, EngineCeil),     CV_HOOK_SLOT(58, EngineLightDot),
};

#undef CV_HOOK_SLOT

std::mutex& SlotLock()
{
    // Guards Original and Replaced; Get reads only the current pointer and so does without it.
    static std::mutex lock;
    return lock;
}

THookSlot* SlotOf(int32_t kind)
{
    for (THookSlot& slot : g_Slots)
        if (slot.Kind == kind)
            return &slot;
    return nullptr;
}

// Only a resident plug-in, while it handles the start-up notifications,
// may replace a routine: its library then stays loaded until the routines
// are put back.
bool CallerMayReplace()
{
    const TCVPluginLoaderStaticData& data = PluginLoaderStaticData;
    // The calling command is tested before the plug-in is looked up, so calls at other times are
    // refused whatever the plug-in's flags are.
    if (PluginManager == nullptr || data.CallingId.isEmpty()
        || (data.CallingCommand != CV_COMMAND_LOADED && data.CallingCommand != CV_COMMAND_STARTUP_FINISHED))
        return false;
    const TCVPluginItem* item = PluginManager->Plugins().GetItem(PluginManager->Plugins().IndexOfId(data.CallingId));
    return item != nullptr && item->IsResident() && item->Module != nullptr;
}

int32_t Set(int32_t kind, CVPluginRoutine routine, int32_t first, int32_t last)
{
    if (routine == nullptr)
        return CV_STATUS_BAD_ARGUMENT;
    // The range keeps the two operation pairs apart: kind 52 has a slot, but asked for through
    // SetRoutine (0 to 14) it is unsupported.
    THookSlot* slot = kind >= first && kind <= last ? SlotOf(kind) : nullptr;
    if (slot == nullptr)
        return CV_STATUS_UNSUPPORTED;
    if (!CallerMayReplace())
        return CV_STATUS_HOST_ERROR;
    std::lock_guard guard(SlotLock());
    // Only the first replacement saves the pointer. If plug-in A and then B replace kind 0,
    // Original still holds the host's routine; saving again would make the restore bring back A's,
    // whose library may be gone.
    if (!slot->Replaced) {
        slot->Original = slot->Load();
        slot->Replaced = true;
    }
    slot->Store(routine);
    return CV_STATUS_OK;
}

CVPluginRoutine Get(int32_t kind, int32_t first, int32_t last)
{
    THookSlot* slot = kind >= first && kind <= last ? SlotOf(kind) : nullptr;
    // Gives the routine in force now, which may be another plug-in's replacement. A plug-in that
    // wants to call the previous routine must fetch it before setting its own.
    return slot != nullptr ? slot->Load() : nullptr;
}

int32_t SetRoutine(int32_t kind, CVPluginRoutine routine)
{
    return Set(kind, routine, 0, 14);
}

CVPluginRoutine GetRoutine(int32_t kind)
{
    return Get(kind, 0, 14);
}

int32_t SetEngineRoutine(int32_t kind, CVPluginRoutine routine)
{
    return Set(kind, routine, 50, 58);
}

CVPluginRoutine GetEngineRoutine(int32_t kind)
{
    return Get(kind, 50, 58);
}

} // namespace

void RestorePluginHostRoutines()
{
    std::lock_guard guard(SlotLock());
    // Slots never replaced are skipped, as their Original is null and storing it would break the
    // next call. Clearing Replaced lets a later Set save the pointer afresh.
    for (THookSlot& slot : g_Slots)
        if (slot.Replaced) {
            slot.Store(slot.Original);
            slot.Replaced = false;
            slot.Original = nullptr;
        }
}

CVPluginBlockHeader* BuildHostHookBlock()
{
    // Slots 1 and 2 serve the program's routines, 3 and 4 the engine's.
    CVPluginBlockHeader* table = NewPluginBlockTable(4);
    SetPluginBlockOperation(table, CV_HOOK_SET_ROUTINE, Routine(&SetRoutine));
    SetPluginBlockOperation(table, CV_HOOK_GET_ROUTINE, Routine(&GetRoutine));
    SetPluginBlockOperation(table, CV_HOOK_SET_ENGINE_ROUTINE, Routine(&SetEngineRoutine));
    SetPluginBlockOperation(table, CV_HOOK_GET_ENGINE_ROUTINE, Routine(&GetEngineRoutine));
    return table;
}
