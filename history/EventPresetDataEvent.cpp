/*
 * Turns preset content into a byte block and back. While an event file is written, FromPresetInfo
 * looks up the preset a record names, has WriteContent build the block and ContentKey its key, and
 * drops repeats. On reading, ReadData rebuilds the content, checking sizes before it allocates,
 * and passes it to the playback hook. ContentBytes and ReadData must agree on the field order of
 * each kind.
 */
#include "history/EventPresetDataEvent.h"

#include "foundation/HashLib.h"
#include "history/EventDataAccess.h"
#include "history/EventPresetInfoEvent.h"
#include "history/EventServices.h"

namespace {

// width x height x bytes per pixel, refused when negative or larger than
// what is left of the block.
uint32_t PixelBytes(int32_t width, int32_t height, uint32_t bytesPerPixel, const TCVEventDataReader& reader)
{
    // Signs are tested before the casts, because a width and height of -1 would otherwise multiply
    // to 1 and pass as a one-byte image.
    if (width < 0 || height < 0)
        throw ECVEventStreamError(std::string("Stream read error"));
    // In 64 bits the product cannot wrap: two positive int32_t values times 4 stay below 2^64.
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * bytesPerPixel;
    if (bytes > reader.Left() || bytes > kPresetContentLimit)
        throw ECVEventStreamError(std::string("Stream read error"));
    return uint32_t(bytes);
}

// count items of the given size, refused when more than the block holds.
uint32_t CheckedCount(int32_t count, uint32_t itemSize, const TCVEventDataReader& reader)
{
    // The bound is checked before the caller resizes its vector, so a damaged count cannot ask for
    // huge memory. With 96 bytes left, 2 segments of 48 pass and 3 are refused.
    if (count < 0 || uint64_t(count) * itemSize > reader.Left())
        throw ECVEventStreamError(std::string("Stream read error"));
    return uint32_t(count);
}

void AppendBytes(QByteArray& out, const void* data, size_t size)
{
    out.append(static_cast<const char*>(data), qsizetype(size));
}

template <class T>
void Append(QByteArray& out, T value)
{
    uint8_t bytes[sizeof(T)];
    TCVEventDataWriter writer(bytes, sizeof(T));
    writer.WriteValue(value);
    AppendBytes(out, bytes, sizeof(T));
}

// The content after the kind byte.
QByteArray ContentBytes(const TCVPresetContent& c)
{
    // ContentKey hashes this output for gradients and shapes, so a layout change here alters their
    // keys as well as the blocks.
    QByteArray out;
    switch (c.Kind) {
    case pkPaper:
    case pkCapturedTip:
        Append(out, c.Width);
        Append(out, c.Height);
        // No byte count is stored; ReadData works it out from width and height.
        out.append(c.Pixels);
        break;
    case pkGradient:
        Append(out, c.GradientType);
        Append(out, c.GradientParameter);
        Append(out, c.GradientKind);
        Append(out, int32_t(c.Segments.size()));
        for (const TCVPresetGradientSegment& s : c.Segments) {
            Append(out, s.Start);
            Append(out, s.Middle);
            Append(out, s.End);
            for (float v : s.LeftColor)
                Append(out, v);
            for (float v : s.RightColor)
                Append(out, v);
            Append(out, s.Blend);
        }
        break;
    case pkImageStamp:
        Append(out, c.Width);
        Append(out, c.Height);
        for (int32_t v : c.FrameLayout)
            Append(out, v);
        out.append(c.Pixels);
        break;
    case pkCustomShape:
        Append(out, int32_t(c.Points.size()));
        for (const auto& p : c.Points) {
            Append(out, p[0]);
            Append(out, p[1]);
        }
        break;
    default: break;
    }
    return out;
}

} // namespace

void TCVPresetDataEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    // Filled locally and moved into FContent at the end, so a read that throws leaves the previous
    // content in place.
    TCVPresetContent c;
    c.Kind = reader.ReadValue<uint8_t>();
    // Width and Height must be read before this is called. A 10 x 20 image takes 200 bytes as
    // paper and 800 as an image stamp.
    const auto readPixels = [&](uint32_t bytesPerPixel) {
        const uint32_t bytes = PixelBytes(c.Width, c.Height, bytesPerPixel, reader);
        c.Pixels.resize(qsizetype(bytes));
        reader.Read(c.Pixels.data(), bytes);
    };
    switch (c.Kind) {
    case pkPaper:
    case pkCapturedTip:
        c.Width = reader.ReadValue<int32_t>();
        c.Height = reader.ReadValue<int32_t>();
        readPixels(1);
        break;
    case pkGradient: {
        c.GradientType = reader.ReadValue<int32_t>();
        c.GradientParameter = reader.ReadValue<int32_t>();
        c.GradientKind = reader.ReadValue<int32_t>();
        // 48 bytes are three floats, two colours of four floats and one int32_t: 12 + 32 + 4.
        const uint32_t count = CheckedCount(reader.ReadValue<int32_t>(), 48, reader);
        c.Segments.resize(count);
        for (TCVPresetGradientSegment& s : c.Segments) {
            s.Start = reader.ReadValue<float>();
            s.Middle = reader.ReadValue<float>();
            s.End = reader.ReadValue<float>();
            for (float& v : s.LeftColor)
                v = reader.ReadValue<float>();
            for (float& v : s.RightColor)
                v = reader.ReadValue<float>();
            s.Blend = reader.ReadValue<int32_t>();
        }
        break;
    }
    case pkImageStamp:
        c.Width = reader.ReadValue<int32_t>();
        c.Height = reader.ReadValue<int32_t>();
        for (int32_t& v : c.FrameLayout)
            v = reader.ReadValue<int32_t>();
        readPixels(4);
        break;
    case pkCustomShape: {
        const uint32_t count = CheckedCount(reader.ReadValue<int32_t>(), 8, reader);
        c.Points.resize(count);
        for (auto& p : c.Points) {
            p[0] = reader.ReadValue<float>();
            p[1] = reader.ReadValue<float>();
        }
        break;
    }
    default: break;
    }
    FContent = std::move(c);
    // An unknown kind is still kept in FContent, with its other fields at their defaults, but is
    // not sent to playback.
    if (FContent.Kind >= pkPaper && FContent.Kind <= pkCustomShape && EventServices.SetPlaybackPreset)
        EventServices.SetPlaybackPreset(FContent);
}

QByteArray TCVPresetDataEvent::WriteContent(const TCVPresetContent& content)
{
    if (content.Kind < pkPaper || content.Kind > pkCustomShape)
        return {};
    // Gradients and shapes are exempt from the pixel test. A gradient without segments still gives
    // a block of 17 bytes: the kind, three values and a zero count.
    const bool pixelPreset = content.Kind != pkGradient && content.Kind != pkCustomShape;
    if (pixelPreset && content.Pixels.isEmpty())
        return {};
    QByteArray block(1, char(content.Kind));
    block.append(ContentBytes(content));
    return block;
}

uint32_t TCVPresetDataEvent::ContentKey(const TCVPresetContent& content)
{
    uint32_t key = 0;
    switch (content.Kind) {
    case pkPaper:
    case pkCapturedTip:
    case pkImageStamp:
        HashBuffer(content.Pixels.constData(), content.Pixels.size(), key);
        break;
    case pkGradient:
    case pkCustomShape: {
        const QByteArray bytes = ContentBytes(content);
        HashBuffer(bytes.constData(), bytes.size(), key);
        break;
    }
    default: break;
    }
    return key;
}

std::optional<TCVEventRecord> TCVPresetDataEvent::FromPresetInfo(const TCVEventRecordView& record,
                                                                 std::array<uint32_t, 5>& lastKeys)
{
    if (record.Kind != ekPresetInfo)
        return record.ToRecord();
    TCVPresetInfoEvent info;
    info.ReadData(reinterpret_cast<const uint8_t*>(record.Data.constData()), record.Size());
    uint8_t kind = 0;
    uint32_t id = 0;
    info.GetPreset(kind, id);
    // The range test must come before lastKeys is indexed, as kind 0 would give index -1.
    if (kind < pkPaper || kind > pkCustomShape || !EventServices.LookUpPresetContent)
        return std::nullopt;
    TCVPresetContent content;
    QByteArray block;
    uint32_t key = 0;
    if (EventServices.LookUpPresetContent(kind, id, content)) {
        // WriteContent and ContentKey both switch on Kind, so it is set here whatever the hook
        // left in it.
        content.Kind = kind;
        block = WriteContent(content);
        if (!block.isEmpty())
            key = ContentKey(content);
    }
    // The slot is replaced even when nothing is written. After a failed lookup it holds 0, so a
    // preset with key 7 that was written before the failure is written again after it.
    const uint32_t last = lastKeys[kind - 1];
    lastKeys[kind - 1] = key;
    if (block.isEmpty() || key == last)
        return std::nullopt;
    return TCVEventRecord {uint8_t(ekPresetData), block};
}
