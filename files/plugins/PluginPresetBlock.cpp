/*
 * Lets plug-ins ask for the active preset of a library and for the number of presets in it, by
 * passing the question to host callbacks that may be unset. A kind outside 1 to 5 or an unset
 * callback gives null or a count of 0.
 */
#include "files/plugins/PluginPresetBlock.h"

#include "files/plugins/PluginBlockHolder.h"
#include "files/plugins/PluginManager.h"
#include "files/plugins/PluginServices.h"

#include <algorithm>

namespace {

template<class F>
CVPluginRoutine Routine(F* f)
{
    return reinterpret_cast<CVPluginRoutine>(f);
}

// Fills operation 1, so that a call through that slot reaches a function and gets 0 whatever the
// arguments.
int32_t Nothing(int32_t, int32_t)
{
    return 0;
}

const CVPluginPreset* GetActive(int32_t kind)
{
    return GuardedPluginCall("Plugin_Preset_GetActive", static_cast<const CVPluginPreset*>(nullptr),
                             [&]() -> const CVPluginPreset* {
                                 if (kind < 1 || kind > 5 || PluginManager == nullptr || !PluginServices.ActivePreset)
                                     return nullptr;
                                 TCVPluginPresetItem item;
                                 if (!PluginServices.ActivePreset(kind, item))
                                     return nullptr;
                                 auto record = std::make_unique<CVPluginPreset>();
                                 record->Kind = kind;
                                 record->Index = item.Index;
                                 record->Name = PluginReturnText(item.Name);
                                 record->Data = item.Data;
                                 // The record carries the data pointer, not a copy of the bytes.
                                 // Without data the size is forced to 0, so a reader that goes by
                                 // Size reads nothing.
                                 record->Size = item.Data != nullptr ? item.Size : 0;
                                 // The collector takes ownership, which lets the record outlive
                                 // this call.
                                 return PluginManager->ObjectCollector().AddObject(std::move(record));
                             });
}

int32_t GetCount(int32_t kind)
{
    return GuardedPluginCall("Plugin_Preset_GetCount", int32_t(0), [&] {
        if (kind < 1 || kind > 5 || !PluginServices.PresetCount)
            return int32_t(0);
        // A negative count from the callback is reported as 0.
        return std::max(PluginServices.PresetCount(kind), int32_t(0));
    });
}

} // namespace

CVPluginBlockHeader* BuildPresetBlock()
{
    CVPluginBlockHeader* table = NewPluginBlockTable(3);
    SetPluginBlockOperation(table, 1, Routine(&Nothing));
    SetPluginBlockOperation(table, CV_PRESET_GET_ACTIVE, Routine(&GetActive));
    SetPluginBlockOperation(table, CV_PRESET_GET_COUNT, Routine(&GetCount));
    return table;
}
