/*
 * Holds the values of an image-size change in a 14-byte record: three 4-byte integers, then one
 * byte each for the rescale flag and the quality. Writing and reading must keep the same field
 * order.
 */
#include "history/EventImageSizeEvent.h"

#include "history/DocumentEventServices.h"
#include "history/EventDataAccess.h"

#include <algorithm>

void TCVImageSizeEvent::SetSize(int32_t width, int32_t height)
{
    // Only the upper end is limited: 30000 becomes 24999, while -1 stays -1.
    Width = std::min(width, kImageSizeEventMaxSide);
    Height = std::min(height, kImageSizeEventMaxSide);
}

void TCVImageSizeEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    writer.WriteValue(Width);
    writer.WriteValue(Height);
    writer.WriteValue(Resolution);
    writer.WriteValue(uint8_t(Resample ? 1 : 0));
    writer.WriteValue(Quality);
}

void TCVImageSizeEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    const int32_t width = reader.ReadValue<int32_t>();
    const int32_t height = reader.ReadValue<int32_t>();
    const int32_t resolution = reader.ReadValue<int32_t>();
    const uint8_t resample = reader.ReadValue<uint8_t>();
    const uint8_t quality = reader.ReadValue<uint8_t>();
    Width = width;
    Height = height;
    Resolution = resolution;
    // Any nonzero byte counts as set, though WriteData stores just 0 or 1.
    Resample = resample != 0;
    Quality = quality;
}

void TCVImageSizeEvent::Execute()
{
    // The hook takes no arguments; the values stay in this event for the dialog to pick up.
    if (DocumentEventServices.ReplayImageSize)
        DocumentEventServices.ReplayImageSize();
}
