// Feeds arbitrary bytes to the data reader of every event class. A block a
// class takes must write back to a block that reads again to the same bytes;
// a block it refuses must leave the object as it was.

#include "history/EventDataAccess.h"
#include "history/EventManager.h"
#include "history/EventPresetDataEvent.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

QByteArray Written(const TCVGenericEventObject& event)
{
    return event.MakeRecord().Data;
}

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TCVEventManager* manager = [] {
        auto* m = new TCVEventManager();
        m->RegisterEventClasses();
        m->Accessor().CreateAll();
        return m;
    }();
    // The first byte picks the kind; the rest is the block.
    if (size == 0)
        return 0;
    const uint8_t kind = data[0];
    const uint8_t* block = data + 1;
    const uint32_t length = uint32_t(size - 1);
    TCVGenericEventObject* event = manager->Accessor().FindByKind(kind);
    if (event == nullptr)
        return 0;
    if (kind == ekPresetData) {
        auto* preset = static_cast<TCVPresetDataEvent*>(event);
        const QByteArray before = TCVPresetDataEvent::WriteContent(preset->Content());
        try {
            preset->ReadData(block, length);
        } catch (const ECVEventStreamError&) {
            Check(TCVPresetDataEvent::WriteContent(preset->Content()) == before);
            return 0;
        }
        const QByteArray content = TCVPresetDataEvent::WriteContent(preset->Content());
        if (!content.isEmpty()) {
            TCVPresetDataEvent again;
            again.ReadData(reinterpret_cast<const uint8_t*>(content.constData()), uint32_t(content.size()));
            Check(TCVPresetDataEvent::WriteContent(again.Content()) == content);
        }
        return 0;
    }
    const QByteArray before = Written(*event);
    try {
        event->ReadData(block, length);
    } catch (const ECVEventStreamError&) {
        Check(Written(*event) == before);
        return 0;
    }
    const QByteArray once = Written(*event);
    Check(once.size() == qsizetype(event->DataSize()));
    event->ReadData(reinterpret_cast<const uint8_t*>(once.constData()), uint32_t(once.size()));
    Check(Written(*event) == once);
    return 0;
}
