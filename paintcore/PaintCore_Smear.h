#pragma once
// The layer pixels (and relief) under the current dab as they were before
// the dab paints: the smear method reads them before each dab, the smear
// relief rule after each dab.
//
// Main thread only.

#include <cstdint>
#include <vector>

class TCVPaintCoreLink;
struct TCVDabArea;

struct TCVSmearBuffer {
    std::vector<uint8_t> Pixels;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BytesPerPixel = 0;

    void Clear()
    {
        Pixels.clear();
        Width = Height = 0;
    }
};

class TCVPaintCoreSmear {
public:
    explicit TCVPaintCoreSmear(TCVPaintCoreLink* core) : Core(core) {}

    // Stroke begin and end: both buffers are freed.
    void Begin();
    void End();
    // Copies the layer's pixels under the tip at the category's current
    // point, cut to the layer; nothing when that leaves no pixel.
    void Capture();
    // Capture after a dab whose pixels are still in the dab's buffers: the
    // area's pixels (and relief) overlay what the layer holds.
    void Capture(const TCVDabArea& area);

    TCVPaintCoreLink* Core;
    TCVSmearBuffer ColorBuffer;
    TCVSmearBuffer ReliefBuffer{{}, 0, 0, 3};
    int32_t MarginX = 0;
    int32_t MarginY = 0;
    // The captured rectangle's top left in layer pixels.
    int32_t Left = 0;
    int32_t Top = 0;
};
