/*
 * Stores the magic wand's options as five single bytes and hands them to the tool on replay.
 * Values are normalised twice, when captured and again before replay, because ReadData takes the
 * bytes of a record as they come.
 */
#include "history/EventMagicWandSelectionToolEvent.h"

#include "history/EventDataAccess.h"
#include "history/ToolEventServices.h"

void TCVMagicWandSelectionToolEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    writer.WriteValue(Mode);
    writer.WriteValue(Tolerance);
    writer.WriteValue(AntiAlias);
    writer.WriteValue(Continuous);
    writer.WriteValue(AllLayers);
}

// Reads in the order WriteData writes; a change of order in one needs the same change in the
// other.
void TCVMagicWandSelectionToolEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    const auto modev = reader.ReadValue<uint8_t>();
    const auto tolerancev = reader.ReadValue<uint8_t>();
    const auto antialiasv = reader.ReadValue<uint8_t>();
    const auto continuousv = reader.ReadValue<uint8_t>();
    const auto alllayersv = reader.ReadValue<uint8_t>();
    Mode = modev;
    Tolerance = tolerancev;
    AntiAlias = antialiasv;
    Continuous = continuousv;
    AllLayers = alllayersv;
}

// The copy constructor relies on this too, so an option left out here would fall back to its
// default in the copy that Normalized returns.
void TCVMagicWandSelectionToolEvent::CopyValues(const TCVMagicWandSelectionToolEvent& other)
{
    Mode = other.Mode;
    Tolerance = other.Tolerance;
    AntiAlias = other.AntiAlias;
    Continuous = other.Continuous;
    AllLayers = other.AllLayers;
}

void TCVMagicWandSelectionToolEvent::CaptureToolOptions(const TCVMagicWandSelectionToolEvent& options)
{
    CopyValues(options);
    // Tolerance is not adjusted, here or in Normalized: its whole byte range passes through.
    Mode = EventMode(Mode);
    AntiAlias = EventFlag(AntiAlias);
    Continuous = EventFlag(Continuous);
    AllLayers = EventFlag(AllLayers);
}

TCVMagicWandSelectionToolEvent TCVMagicWandSelectionToolEvent::Normalized() const
{
    TCVMagicWandSelectionToolEvent e(*this);
    e.Mode = EventMode(e.Mode);
    e.AntiAlias = EventFlag(e.AntiAlias);
    e.Continuous = EventFlag(e.Continuous);
    e.AllLayers = EventFlag(e.AllLayers);
    return e;
}

void TCVMagicWandSelectionToolEvent::Execute()
{
    // Without the hook the record has no effect.
    if (ToolEventServices.ReplayMagicWandSelectionToolOptions)
        ToolEventServices.ReplayMagicWandSelectionToolOptions(Normalized());
}
