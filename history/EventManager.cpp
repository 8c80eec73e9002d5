/*
 * Passes recorded events to the active document's holder and sets up the table of event classes
 * used for playback. The free RecordEvent forwards to the one manager, which asks ActiveHolderHook
 * for the holder at each call, so a change of document takes effect at once. LastEvent links
 * recording and playback: RecordEvent sets it, and PlayedEvent compares it with the registered
 * object of a kind.
 */
#include "history/EventManager.h"

#include "history/EventBrushDataEvent.h"
#include "history/EventBrushDataExEvent.h"
#include "history/EventBucketFillToolEvent.h"
#include "history/EventCanvasSizeEvent.h"
#include "history/EventCropToolEvent.h"
#include "history/EventDuplicateImageEvent.h"
#include "history/EventEditPresetEvent.h"
#include "history/EventFillLayerEvent.h"
#include "history/EventFillLayerExEvent.h"
#include "history/EventGradientToolEvent.h"
#include "history/EventGradientToolExEvent.h"
#include "history/EventHolder.h"
#include "history/EventImageRotationEvent.h"
#include "history/EventImageSizeEvent.h"
#include "history/EventImpastoEvent.h"
#include "history/EventKeyboardEvent.h"
#include "history/EventLassoSelectionToolEvent.h"
#include "history/EventLayerPropertiesEvent.h"
#include "history/EventLayerTaskEvent.h"
#include "history/EventLoadImageEvent.h"
#include "history/EventMagicWandSelectionToolEvent.h"
#include "history/EventMiscTaskEvent.h"
#include "history/EventMouseEvent.h"
#include "history/EventMoveToolEvent.h"
#include "history/EventNewImageEvent.h"
#include "history/EventNewLayerEvent.h"
#include "history/EventPaperColorEvent.h"
#include "history/EventPlugInEvent.h"
#include "history/EventPlugInExEvent.h"
#include "history/EventPresetDataEvent.h"
#include "history/EventPresetInfoEvent.h"
#include "history/EventSelectionPropertiesEvent.h"
#include "history/EventSelectionTaskEvent.h"
#include "history/EventShapeSelectionToolEvent.h"
#include "history/EventShapeToolEvent.h"
#include "history/EventStoreRestoreEvent.h"
#include "history/EventTextToolEvent.h"
#include "history/EventTransformToolEvent.h"
#include "history/EventUndoHistoryEvent.h"

#include <array>

TCVEventManager* EventManager = nullptr;

namespace {

// Gives each class a creator of the same signature, so that they fit into one array.
template <class T>
std::unique_ptr<TCVGenericEventObject> Make()
{
    return std::make_unique<T>();
}

} // namespace

TCVEventManager::~TCVEventManager()
{
    // LastEvent is a borrowed pointer, so it is cleared and not deleted.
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
    // Keeps the caller's pointer, not a copy, and does so whatever AddEvent did with the event.
    LastEvent = event;
}

void TCVEventManager::RegisterEventClasses()
{
    // A second call would append the whole table again, so one that finds classes registered does
    // nothing.
    if (FAccessor.RegisteredCount() != 0)
        return;
    // The order of the class table.
    const std::array<TCVEventObjectCreateFunction, 38> classes = {
        Make<TCVNewImageEvent>,
        Make<TCVMouseEvent>,
        Make<TCVBrushDataEvent>,
        Make<TCVConfStoreRestoreEvent>,
        Make<TCVNewLayerEvent>,
        Make<TCVPresetInfoEvent>,
        Make<TCVPresetDataEvent>,
        Make<TCVLayerPropertiesEvent>,
        Make<TCVLayerTaskEvent>,
        Make<TCVUndoHistoryEvent>,
        Make<TCVPaperColorEvent>,
        Make<TCVSelectionTaskEvent>,
        Make<TCVSelectionPropertiesEvent>,
        Make<TCVImpastoEvent>,
        Make<TCVEditPresetEvent>,
        Make<TCVMiscTaskEvent>,
        Make<TCVFillLayerEvent>,
        Make<TCVDuplicateImageEvent>,
        Make<TCVCanvasSizeEvent>,
        Make<TCVImageSizeEvent>,
        Make<TCVImageRotationEvent>,
        Make<TCVPlugInEvent>,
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
        Make<TCVPlugInExEvent>,
        Make<TCVGradientToolExEvent>,
        Make<TCVFillLayerExEvent>,
        Make<TCVBrushDataExEvent>,
        Make<TCVLoadImageEvent>,
    };
    // Registration follows the array from front to back, so moving an entry moves its place in the
    // table. The 38 must grow with a new class; set higher than the list, it would leave empty
    // creators at the end that are registered as well.
    for (TCVEventObjectCreateFunction create : classes)
        FAccessor.Register(create);
}

TCVEventHolder* TCVEventManager::ActiveHolder() const
{
    // An unset hook counts as no active document.
    return ActiveHolderHook ? ActiveHolderHook() : nullptr;
}

TCVGenericEventObject* TCVEventManager::PlayedEvent(int32_t kind) const
{
    // Compared, never dereferenced: LastEvent may name a recorder's object
    // that is gone.
    TCVGenericEventObject* object = FAccessor.FindByKind(kind);
    // A recorder's own object of the same kind has another address, so it gives nullptr here even
    // when it was the last event.
    return object != nullptr && object == LastEvent ? object : nullptr;
}

bool TCVEventManager::ActiveEventsLocked() const
{
    const TCVEventHolder* holder = ActiveHolder();
    // No holder counts as locked, so a caller that checks this first needs no separate test for a
    // missing document.
    return holder == nullptr || holder->Protection() != epFree;
}

bool TCVEventManager::ActiveStartsWithImage() const
{
    const TCVEventHolder* holder = ActiveHolder();
    // Here a missing holder answers false, unlike in ActiveEventsLocked.
    return holder != nullptr && holder->StartsWithImage();
}

void RecordEvent(TCVGenericEventObject* event)
{
    // Lets recorders call this before the manager is created; the event is then dropped.
    if (EventManager != nullptr)
        EventManager->RecordEvent(event);
}
