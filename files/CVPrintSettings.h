#pragma once
// The print settings of a document window: where and how large the image
// lands on the paper and what else is printed. Stored with the document.

#include <cstdint>

// Option flags.
inline constexpr uint16_t kPrintCentered = 1;
inline constexpr uint16_t kPrintCustomScale = 2;
inline constexpr uint16_t kPrintFlag4 = 4;  // carried along, no effect
inline constexpr uint16_t kPrintShowFrame = 8;
inline constexpr uint16_t kPrintExtendedOptions = 16;
inline constexpr uint16_t kPrintCutMarks = 32;
inline constexpr uint16_t kPrintCaption = 64;
inline constexpr uint16_t kPrintNegative = 128;
inline constexpr uint16_t kPrintFitToPaper = 256;
// The flags a stored document keeps.
inline constexpr uint16_t kPrintStoredFlags = 0x1FF;

struct TCVPrintSettings {
    // 0 until the defaults or stored values were put in.
    uint8_t Set = 0;
    // Millimetres on the paper (used when not centred).
    int32_t Top = 0;
    int32_t Left = 0;
    // Percent of the natural print size (with kPrintCustomScale).
    int32_t Scale = 0;
    uint16_t Flags = 0;
    // The paper background: blue, green, red.
    uint8_t BackgroundBlue = 0;
    uint8_t BackgroundGreen = 0;
    uint8_t BackgroundRed = 0;
    friend bool operator==(const TCVPrintSettings&, const TCVPrintSettings&) = default;
};

// Set, top and left 0, scale 100, centred with custom scale, white background.
void InitPrintSettings(TCVPrintSettings& Settings);
