#include "files/plugins/PluginLayerBlock.h"

#include "engine/CVLayers.h"
#include "files/plugins/PluginBlockHolder.h"
#include "files/plugins/PluginDocumentBlock.h"
#include "files/plugins/PluginManager.h"
#include "files/plugins/PluginServices.h"
#include "history/DocumentWindowAccess.h"
#include "operations/PaintFormHelper.h"

#include <algorithm>

namespace {

struct TLayerRef
{
    int32_t DocumentId;
    int32_t LayerId;  // -1: no layer
};

template<class F>
CVPluginRoutine Routine(F* f)
{
    return reinterpret_cast<CVPluginRoutine>(f);
}


const CVChar16* GetName(const void* handle)
{
    return GuardedPluginCall("Plugin_Layer_GetName", static_cast<const CVChar16*>(nullptr), [&]() -> const CVChar16* {
        TCVLayer* layer = PluginHandleLayer(handle);
        return layer != nullptr ? PluginReturnText(layer->Name()) : nullptr;
    });
}

int32_t GetStyle(const void* handle)
{
    return GuardedPluginCall("Plugin_Layer_GetStyle", int32_t(-1), [&] {
        TCVLayer* layer = PluginHandleLayer(handle);
        if (layer == nullptr)
            return int32_t(-2);
        if (layer->Kind() == kLayerKindGroup)
            return int32_t(2);
        if (layer->Kind() == kLayerKindText)
            return int32_t(3);
        return layer->Bitmap() != nullptr && layer->Bitmap()->Format() == pfRGB ? int32_t(0) : int32_t(1);
    });
}

void* NewLayerHandle(int32_t documentId, TCVLayer* layer)
{
    TCVPluginObjectCollector& collector = PluginManager->ObjectCollector();
    CVPluginHandleHeader* record =
        collector.AddTaggedBlock(kLayerHandleTag, NewPluginHandleRecord(CV_LAYER_HANDLE_OPERATIONS));
    record->Object =
        collector.AddObject(std::make_unique<TLayerRef>(TLayerRef {documentId, layer != nullptr ? layer->Id() : -1}));
    auto* operationSlots = reinterpret_cast<CVPluginRoutine*>(record + 1);
    operationSlots[CV_LAYER_HANDLE_GET_NAME - 1] = Routine(&GetName);
    operationSlots[CV_LAYER_HANDLE_GET_STYLE - 1] = Routine(&GetStyle);
    return record;
}

void* Get(const void* document, int32_t index)
{
    return GuardedPluginCall("Plugin_Layer_Get", static_cast<void*>(nullptr), [&]() -> void* {
        TCVDocumentWindowAccess* window = PluginHandleWindow(document);
        TCVDocumentContext* context = PluginWindowContext(window);
        if (context == nullptr || GetLayerCount(context) == 0)
            return nullptr;
        return NewLayerHandle(window->DocumentId(),
                              GetLayer(context, std::clamp(index, 0, GetLayerCount(context) - 1)));
    });
}

void* GetActive(const void* document)
{
    return GuardedPluginCall("Plugin_Layer_GetActive", static_cast<void*>(nullptr), [&]() -> void* {
        TCVDocumentWindowAccess* window = PluginHandleWindow(document);
        TCVDocumentContext* context = PluginWindowContext(window);
        if (context == nullptr)
            return nullptr;
        return NewLayerHandle(window->DocumentId(), GetActiveLayer(context));
    });
}

int32_t GetCount(const void* document)
{
    return GuardedPluginCall("Plugin_Layer_GetCount", int32_t(-1), [&] {
        TCVDocumentContext* context = PluginWindowContext(PluginHandleWindow(document));
        return context != nullptr ? GetLayerCount(context) : int32_t(-2);
    });
}

} // namespace

TCVLayer* PluginHandleLayer(const void* handle, int32_t* documentId)
{
    if (handle == nullptr || PluginManager == nullptr
        || !PluginManager->ObjectCollector().HoldsBlock(static_cast<const CVPluginHandleHeader*>(handle),
                                                        kLayerHandleTag))
        return nullptr;
    const auto* ref = static_cast<const TLayerRef*>(static_cast<const CVPluginHandleHeader*>(handle)->Object);
    if (documentId != nullptr)
        *documentId = ref->DocumentId;
    TCVDocumentContext* context = PluginWindowContext(FindPluginDocumentWindow(ref->DocumentId));
    if (context == nullptr || ref->LayerId < 0)
        return nullptr;
    for (int32_t i = 0; i < GetLayerCount(context); ++i)
        if (TCVLayer* layer = GetLayer(context, i); layer != nullptr && layer->Id() == ref->LayerId)
            return layer;
    return nullptr;
}

CVPluginBlockHeader* BuildLayerBlock()
{
    CVPluginBlockHeader* table = NewPluginBlockTable(5);
    SetPluginBlockOperation(table, CV_LAYER_GET, Routine(&Get));
    SetPluginBlockOperation(table, CV_LAYER_GET_ACTIVE, Routine(&GetActive));
    SetPluginBlockOperation(table, CV_LAYER_GET_COUNT, Routine(&GetCount));
    return table;
}
