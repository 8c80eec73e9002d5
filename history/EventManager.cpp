#include "history/EventManager.h"

#include "history/EventBrushDataEvent.h"
#include "history/EventBrushDataExEvent.h"
#include "history/EventBucketFillToolEvent.h"
#include "history/EventCropToolEvent.h"
#include "history/EventEditPresetEvent.h"
#include "history/EventGradientToolEvent.h"
#include "history/EventGradientToolExEvent.h"
#include "history/EventHolder.h"
#include "history/EventImpastoEvent.h"
#include "history/EventKeyboardEvent.h"
#include "history/EventLassoSelectionToolEvent.h"
#include "history/EventMagicWandSelectionToolEvent.h"
#include "history/EventMouseEvent.h"
#include "history/EventMoveToolEvent.h"
#include "history/EventPaperColorEvent.h"
#include "history/EventPresetDataEvent.h"
#include "history/EventPresetInfoEvent.h"
#include "history/EventShapeSelectionToolEvent.h"
#include "history/EventShapeToolEvent.h"
#include "history/EventStoreRestoreEvent.h"
#include "history/EventTextToolEvent.h"
#include "history/EventTransformToolEvent.h"
#include "history/EventUndoHistoryEvent.h"

#include <array>

TCVEventManager* EventManager = nullptr;

namespace {

template <class T>
std::unique_ptr<TCVGenericEventObject> Make()
{
    return std::make_unique<T>();
}

} // namespace

TCVEventManager::~TCVEventManager()
{
    LastEvent = nullptr;
}

void TCVEventManager::RecordEvent(TCVGenericEventObject* event)
{
    if (!Recording)
        return;
    TCVEventHolder* holder = ActiveHolder();
    if (holder == nullptr)
        return;
    holder->AddEvent(event);
    LastEvent = event;
}

void TCVEventManager::RegisterEventClasses()
{
    if (FAccessor.RegisteredCount() != 0)
        return;
    // The order of the class table; the classes of the tool, document, layer,
    // selection and plug-in events register here as they are added.
    const std::array<TCVEventObjectCreateFunction, 38> classes = {
        nullptr,                      // new image
        Make<TCVMouseEvent>,
        Make<TCVBrushDataEvent>,
        Make<TCVConfStoreRestoreEvent>,
        nullptr,                      // new layer
        Make<TCVPresetInfoEvent>,
        Make<TCVPresetDataEvent>,
        nullptr,                      // layer properties
        nullptr,                      // layer task
        Make<TCVUndoHistoryEvent>,
        Make<TCVPaperColorEvent>,
        nullptr,                      // selection task
        nullptr,                      // selection properties
        Make<TCVImpastoEvent>,
        Make<TCVEditPresetEvent>,
        nullptr,                      // misc task
        nullptr,                      // fill layer
        nullptr,                      // duplicate image
        nullptr,                      // canvas size
        nullptr,                      // image size
        nullptr,                      // image rotation
        nullptr,                      // plug-in
        Make<TCVKeyboardEvent>,
        Make<TCVShapeSelectionToolEvent>,
        Make<TCVMoveToolEvent>,
        Make<TCVGradientToolEvent>,
        Make<TCVShapeToolEvent>,
        Make<TCVTextToolEvent>,
        Make<TCVLassoSelectionToolEvent>,
        Make<TCVBucketFillToolEvent>,
        Make<TCVMagicWandSelectionToolEvent>,
        Make<TCVCropToolEvent>,
        Make<TCVTransformToolEvent>,
        nullptr,                      // plug-in (extended)
        Make<TCVGradientToolExEvent>,
        nullptr,                      // fill layer (extended)
        Make<TCVBrushDataExEvent>,
        nullptr,                      // load image
    };
    for (TCVEventObjectCreateFunction create : classes)
        FAccessor.Register(create);
}

TCVEventHolder* TCVEventManager::ActiveHolder() const
{
    return ActiveHolderHook ? ActiveHolderHook() : nullptr;
}

bool TCVEventManager::ActiveEventsLocked() const
{
    const TCVEventHolder* holder = ActiveHolder();
    return holder == nullptr || holder->Protection() != epFree;
}

bool TCVEventManager::ActiveStartsWithImage() const
{
    const TCVEventHolder* holder = ActiveHolder();
    return holder != nullptr && holder->StartsWithImage();
}

void RecordEvent(TCVGenericEventObject* event)
{
    if (EventManager != nullptr)
        EventManager->RecordEvent(event);
}
