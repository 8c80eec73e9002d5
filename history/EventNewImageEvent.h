#pragma once
// A new image made through File > New, with the values of its dialog.

#include "foundation/ColorConversionLib.h"
#include "history/EventGenericEvent.h"

#include <QString>

// The background code of a record and the background type a document
// window takes: 0 a background layer in the paper colour (type 2), 1 a
// transparent layer (type 3), 2 no first layer (type 1). A code above 2
// reads as 0; a type without a code writes 0.
uint8_t BackgroundTypeToCode(int32_t type);
int32_t BackgroundCodeToType(uint8_t code);

class TCVNewImageEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 526;

    TCVNewImageEvent() : TCVGenericEventObject(ekNewImage) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    // File > New; its dialog takes the values of the event being replayed.
    void Execute() override;

    QString Name;
    int32_t Width = 300;
    int32_t Height = 300;
    int32_t Resolution = 72;
    // The document window's background type (2, 3 or 1).
    int32_t BackgroundType = 2;
    TRGBTriple PaperColor {255, 255, 255};
};
