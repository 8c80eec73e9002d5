#pragma once
// The content of a preset (paper, captured tip, gradient, image stamp or
// custom shape) carried inside an event file, so that a recording plays back
// with the presets it was made with. The program writes these records only
// into event files (the file writer turns preset-info records into them).

#include "history/EventGenericEvent.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// One gradient segment as the record stores it (48 bytes).
struct TCVPresetGradientSegment
{
    float Start = 0.0f;
    float Middle = 0.0f;
    float End = 0.0f;
    std::array<float, 4> LeftColor {};
    std::array<float, 4> RightColor {};
    int32_t Blend = 0;
    friend bool operator==(const TCVPresetGradientSegment&, const TCVPresetGradientSegment&) = default;
};

// A preset's content as plain data.
struct TCVPresetContent
{
    uint8_t Kind = 0; // pkPaper .. pkCustomShape
    // Paper, captured tip, image stamp.
    int32_t Width = 0;
    int32_t Height = 0;
    // Image stamp: the sheet buffer's three frame-layout values.
    std::array<int32_t, 3> FrameLayout {};
    // 8-bit pixels (paper, tip) or 4 bytes a pixel (image stamp).
    QByteArray Pixels;
    // Gradient.
    int32_t GradientType = 0;
    int32_t GradientParameter = 0;
    int32_t GradientKind = 0;
    std::vector<TCVPresetGradientSegment> Segments;
    // Custom shape: x, y pairs.
    std::vector<std::array<float, 2>> Points;
    friend bool operator==(const TCVPresetContent&, const TCVPresetContent&) = default;
};

// The most bytes one preset's content may have in a record.
inline constexpr uint64_t kPresetContentLimit = uint64_t(1) << 30;

class TCVPresetDataEvent : public TCVGenericEventObject
{
public:
    TCVPresetDataEvent() : TCVGenericEventObject(ekPresetData) {}

    // Writes nothing: the file writer builds the block (WriteContent).
    uint32_t DataSize() const override { return 0; }
    // The kind byte and the content; every size is checked against what the
    // block holds. The content then goes to the playback data.
    void ReadData(const uint8_t* block, uint32_t size) override;

    const TCVPresetContent& Content() const { return FContent; }

    // The block of a preset: the kind byte, then the content. Empty for a
    // kind outside 1 to 5 or a paper, tip or stamp without pixels.
    static QByteArray WriteContent(const TCVPresetContent& content);
    // The key by which the file writer notices a preset it wrote already:
    // the hash of the pixels (paper, tip, stamp), of the points (shape) or of
    // the gradient's values.
    static uint32_t ContentKey(const TCVPresetContent& content);
    // For the event-file writer: a record of another kind comes back as it
    // is; a preset-info record becomes the preset-data record of its preset
    // when that preset's key differs from the last one written for its kind
    // (lastKeys[kind - 1] is then updated), else nothing is written.
    static std::optional<TCVEventRecord> FromPresetInfo(const TCVEventRecordView& record,
                                                        std::array<uint32_t, 5>& lastKeys);

private:
    TCVPresetContent FContent;
};
