/*
 * Stores a crop rectangle as four 32-bit edges, 16 bytes in all, and hands it to the crop service
 * on replay. The edges are read back in the order they were written.
 */
#include "history/EventCropToolEvent.h"

#include "history/EventDataAccess.h"
#include "history/ToolEventServices.h"

void TCVCropToolEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    writer.WriteValue(Rect.Left);
    writer.WriteValue(Rect.Top);
    writer.WriteValue(Rect.Right);
    writer.WriteValue(Rect.Bottom);
}

void TCVCropToolEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    TFGERect rect;
    rect.Left = reader.ReadValue<int32_t>();
    rect.Top = reader.ReadValue<int32_t>();
    rect.Right = reader.ReadValue<int32_t>();
    rect.Bottom = reader.ReadValue<int32_t>();
    // Assigned after all four reads, so a short block leaves Rect unchanged.
    Rect = rect;
}

void TCVCropToolEvent::Execute()
{
    if (ToolEventServices.CropDocumentToRect)
        ToolEventServices.CropDocumentToRect(Rect);
}
