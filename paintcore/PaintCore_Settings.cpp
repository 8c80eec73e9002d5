/*
 * Fills, serialises and validates the brush settings record. One field walk drives writing,
 * decoding and reading, so all three agree on order and width, with byte offsets added up from the
 * field sizes. ReadBrushSettings starts from the defaults, loads what the length covers and then
 * clamps against the registry, while DecodeBrushSettings only loads. The functions at the end
 * match names without regard to ASCII case.
 */
#include "paintcore/PaintCore_Settings.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

// Calls f(field) for every field in stored order; the spare bytes count as fields.
template <class Record, class F>
void ForEachField(Record& s, F&& f)
{
    // The order must follow the struct's declaration, because callers derive each offset by adding
    // up the sizes before it; a field left out or moved would misplace values in stored records.
    f(s.Size); f(s.MinSize); f(s.SizeController); f(s.SizeInvert); f(s.Spare5);
    f(s.Angle); f(s.AngleController); f(s.AngleInvert); f(s.AngleRatio); f(s.Look);
    f(s.Spacing); f(s.MinSpacing); f(s.ContinuousDraw); f(s.JitterRate);
    f(s.JitterController); f(s.JitterInvert); f(s.AirbrushFlow); f(s.AirbrushMinFlow);
    f(s.FlowController); f(s.FlowInvert); f(s.ImpastoDrawTo); f(s.ImpastoMethod);
    f(s.ImpastoInvert); f(s.ImpastoDepth); f(s.ImpastoSmoothing); f(s.ImpastoController);
    f(s.ImpastoControllerInvert); f(s.Resaturation); f(s.Bleed); f(s.CloneColor);
    f(s.CloneColorMode); f(s.ColorVariation); f(s.ColorRange1); f(s.ColorRange2);
    f(s.ColorRange3); f(s.ColorController); f(s.ColorInvert); f(s.CloneMode); f(s.Feature);
    f(s.FeatureController); f(s.FeatureInvert); f(s.Spare43); f(s.BrushType); f(s.Method);
    f(s.Submethod); f(s.Captured); f(s.Profile); f(s.Edges); f(s.ImageStampFrame);
    f(s.ImageStampController); f(s.ImageStampInvert); f(s.Opacity); f(s.MinOpacity);
    f(s.OpacityController); f(s.OpacityInvert); f(s.Grain); f(s.GrainController);
    f(s.GrainInvert); f(s.AntiAlias); f(s.BristleSize); f(s.BristleClumpiness);
    f(s.BristleProfile); f(s.Spare79); f(s.Dryout); f(s.Spare82[0]); f(s.Spare82[1]);
}

template <class T>
void StoreLE(uint8_t* p, T value)
{
    using U = std::make_unsigned_t<T>;
    // Shifting the unsigned value puts the low byte first on any host: 300 is stored as 44, 1.
    U u = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        p[i] = static_cast<uint8_t>(u >> (8 * i));
}

template <class T>
T LoadLE(const uint8_t* p)
{
    using U = std::make_unsigned_t<T>;
    U u = 0;
    // The shift promotes narrow types to int, hence the cast back to U. Bytes 44, 1 give 44 + 256
    // = 300.
    for (std::size_t i = 0; i < sizeof(T); ++i)
        u = static_cast<U>(u | (U(p[i]) << (8 * i)));
    return static_cast<T>(u);
}

// Returns true when the field was already within lo..hi, so a caller can gather the results of
// many fields into one flag.
template <class T>
bool ClampField(T& field, T lo, T hi)
{
    T v = std::clamp(field, lo, hi);
    bool same = v == field;
    field = v;
    return same;
}

int32_t ClampIndex(int32_t& field, int32_t count)
{
    // With a count of 5, 7 becomes 4 and -1 becomes 0. A count of zero needs its own case, because
    // std::clamp is undefined when the upper bound lies below the lower one.
    int32_t v = count <= 0 ? 0 : std::clamp(field, 0, count - 1);
    bool same = v == field;
    field = v;
    return same;
}

}  // namespace

void InitBrushSettings(TCVBrushSettings& s)
{
    // Fields not assigned below stay zero. Those with a minimum above zero, such as Spacing, Edges
    // and BristleSize, need an explicit default, or ValidateBrushSettings would change a fresh
    // record.
    std::memset(&s, 0, sizeof s);
    s.Size = 20;
    s.SizeController = csPressure;
    s.AngleRatio = 100;
    s.Spacing = 50;
    s.MinSpacing = 1;
    s.AirbrushFlow = 50;
    s.ImpastoDepth = 50;
    s.Resaturation = 100;
    s.CloneColorMode = 1;
    s.Feature = 1;
    s.Edges = 1;
    s.Opacity = 100;
    s.OpacityController = csPressure;
    s.Grain = 100;
    s.AntiAlias = 1;
    s.BristleSize = 2;
    s.BristleProfile = 1;
    s.Dryout = 3000;
}

void CopyBrushSettings(const TCVBrushSettings& source, TCVBrushSettings& destination)
{
    // memmove also permits source and destination to be the same record, which memcpy does not.
    std::memmove(&destination, &source, sizeof source);
}

void WriteBrushSettings(const TCVBrushSettings& settings, uint8_t (&bytes)[kBrushSettingsSize])
{
    std::size_t at = 0;
    // The field sizes add up to kBrushSettingsSize, so the walk ends exactly at the end of the
    // array.
    ForEachField(settings, [&](const auto& field) {
        StoreLE(bytes + at, field);
        at += sizeof field;
    });
}

void DecodeBrushSettings(const uint8_t (&bytes)[kBrushSettingsSize], TCVBrushSettings& settings)
{
    std::size_t at = 0;
    ForEachField(settings, [&](auto& field) {
        using T = std::remove_reference_t<decltype(field)>;
        field = LoadLE<T>(bytes + at);
        at += sizeof(T);
    });
}

bool ReadBrushSettings(const uint8_t* bytes, std::size_t length, const TCVBrushRegistry& registry,
                       TCVBrushSettings& settings)
{
    // This runs before the length check, so a rejected record still leaves usable defaults, and a
    // short one keeps them in the fields it lacks.
    InitBrushSettings(settings);
    if (bytes == nullptr || (length != kBrushSettingsSize && length != kOldBrushSettingsSize))
        return false;
    std::size_t at = 0;
    ForEachField(settings, [&](auto& field) {
        using T = std::remove_reference_t<decltype(field)>;
        // With 76 bytes, BristleSize at 74 ends at 76 and is loaded, while BristleClumpiness would
        // end at 78 and is skipped. The offset advances either way, so later fields are skipped
        // too.
        if (at + sizeof(T) <= length)
            field = LoadLE<T>(bytes + at);
        at += sizeof(T);
    });
    // The result is dropped: true from this function means that the length was accepted, not that
    // every value was in range.
    ValidateBrushSettings(settings, registry);
    return true;
}

bool ValidateBrushSettings(TCVBrushSettings& s, const TCVBrushRegistry& registry)
{
    bool ok = true;
    // The clamp is a call on the right of &=, which does not short-circuit, so every field is
    // corrected even after an earlier one has failed. Writing ok = ok && ... would stop clamping
    // at the first bad field.
    auto ctl = [&](uint8_t& f) { ok &= ClampField<uint8_t>(f, 0, kControllerSourceCount - 1); };
    auto flag = [&](uint8_t& f) { ok &= ClampField<uint8_t>(f, 0, 1); };
    auto range = [&](uint8_t& f, uint8_t lo, uint8_t hi) { ok &= ClampField<uint8_t>(f, lo, hi); };

    ok &= ClampField<uint16_t>(s.Size, 1, 500);
    range(s.MinSize, 0, 100);
    ctl(s.SizeController);
    flag(s.SizeInvert);
    ok &= ClampField<uint16_t>(s.Angle, 0, 360);
    ctl(s.AngleController);
    flag(s.AngleInvert);
    range(s.AngleRatio, 1, 100);
    range(s.Look, 0, 2);
    range(s.Spacing, 1, 200);
    range(s.MinSpacing, 1, 20);
    flag(s.ContinuousDraw);
    range(s.JitterRate, 0, 50);
    ctl(s.JitterController);
    flag(s.JitterInvert);
    range(s.AirbrushFlow, 1, 100);
    range(s.AirbrushMinFlow, 0, 100);
    ctl(s.FlowController);
    flag(s.FlowInvert);
    range(s.ImpastoDrawTo, 0, 2);
    range(s.ImpastoMethod, 0, 2);
    flag(s.ImpastoInvert);
    range(s.ImpastoDepth, 0, 100);
    range(s.ImpastoSmoothing, 0, 100);
    ctl(s.ImpastoController);
    flag(s.ImpastoControllerInvert);
    range(s.Resaturation, 0, 100);
    range(s.Bleed, 0, 100);
    flag(s.CloneColor);
    range(s.CloneColorMode, 0, 2);
    range(s.ColorVariation, 0, 3);
    range(s.ColorRange1, 0, 100);
    range(s.ColorRange2, 0, 100);
    range(s.ColorRange3, 0, 100);
    ctl(s.ColorController);
    flag(s.ColorInvert);
    range(s.CloneMode, 0, 2);
    range(s.Feature, 0, 20);
    ctl(s.FeatureController);
    flag(s.FeatureInvert);
    ok &= ClampIndex(s.BrushType, registry.CategoryCount());
    ok &= ClampIndex(s.Method, registry.MethodCount());
    // Method has to be clamped first, since its value selects which submethod count applies.
    ok &= ClampIndex(s.Submethod, registry.SubmethodCount(s.Method));
    range(s.Profile, 0, kProfileCount - 1);
    range(s.Edges, 1, 10);
    ctl(s.ImageStampController);
    flag(s.ImageStampInvert);
    range(s.Opacity, 1, 100);
    range(s.MinOpacity, 0, 100);
    ctl(s.OpacityController);
    flag(s.OpacityInvert);
    range(s.Grain, 0, 100);
    ctl(s.GrainController);
    flag(s.GrainInvert);
    flag(s.AntiAlias);
    ok &= ClampField<uint16_t>(s.BristleSize, 2, 50);
    ok &= ClampField<uint16_t>(s.BristleClumpiness, 0, 50);
    range(s.BristleProfile, 0, kProfileCount - 1);
    ok &= ClampField<uint16_t>(s.Dryout, 1, 3000);
    return ok;
}

bool SameTextAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only a to z are folded, by subtracting 32 ('q' 113 becomes 'Q' 81). Other bytes must
        // match exactly, and the locale has no influence.
        auto up = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; };
        if (up(a[i]) != up(b[i]))
            return false;
    }
    return true;
}

int ControllerSourceFromName(std::string_view name)
{
    // The older spelling is not in the table, so it has to be caught before the lookup, which
    // would return -1.
    if (SameTextAscii(name, "SEQUENCE"))
        return csSequential;
    return CodeFromName(ControllerSourceNames, name);
}
