/*
 * Records the name given to a saved selection and makes it available again during replay. Execute
 * only triggers the palette's command and passes no name; the name is fetched through
 * PlayedSelectionPropertiesName while the event is the played one.
 */
#include "history/EventSelectionPropertiesEvent.h"

#include "history/DocumentEventServices.h"
#include "history/EventDataAccess.h"
#include "history/EventManager.h"

void TCVSelectionPropertiesEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    writer.WriteWideText(Name, 255);
}

void TCVSelectionPropertiesEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    Name = reader.ReadWideText(255);
}

void TCVSelectionPropertiesEvent::Execute()
{
    const TCVSelectionEventServices& s = SelectionEventServices;
    if (s.SelectionPaletteExists && s.SelectionPaletteExists() && s.MenuSelectionPropertiesClick)
        s.MenuSelectionPropertiesClick();
}

void RecordSelectionProperties(const QString& name)
{
    // The event lives on the stack, so the pointer handed to RecordEvent is valid only during that
    // call.
    TCVSelectionPropertiesEvent event;
    event.Name = name;
    RecordEvent(&event);
}

std::optional<QString> PlayedSelectionPropertiesName()
{
    // The cast relies on PlayedEvent returning an event of the kind asked for.
    const auto* event = EventManager != nullptr ? static_cast<const TCVSelectionPropertiesEvent*>(
                                                      EventManager->PlayedEvent(ekSelectionProperties))
                                                : nullptr;
    if (event == nullptr)
        return std::nullopt;
    return event->Name;
}
