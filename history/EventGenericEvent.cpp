#include "history/EventGenericEvent.h"

#include "history/EventManager.h"

TCVGenericEventObject::~TCVGenericEventObject()
{
    // A recorder may free its object right after recording it: the manager
    // must not keep pointing at it.
    if (EventManager != nullptr && EventManager->LastEvent == this)
        EventManager->LastEvent = nullptr;
}

void TCVGenericEventObject::WriteData(uint8_t*) const {}
void TCVGenericEventObject::ReadData(const uint8_t*, uint32_t) {}
uint32_t TCVGenericEventObject::DataSize() const { return 0; }
void TCVGenericEventObject::Execute() {}
bool TCVGenericEventObject::ShouldRecord() { return true; }

TCVEventRecord TCVGenericEventObject::MakeRecord() const
{
    TCVEventRecord record;
    record.Kind = uint8_t(FKind);
    const uint32_t size = DataSize();
    if (size != 0) {
        record.Data = QByteArray(qsizetype(size), '\0');
        WriteData(reinterpret_cast<uint8_t*>(record.Data.data()));
    }
    return record;
}
