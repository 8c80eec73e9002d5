#pragma once
// The brush settings record: one fixed 84-byte layout shared by the brush
// library, the paint core, tip requests and recorded brush events.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Little-endian, naturally aligned, no padding: every field sits at the
// offset the brush settings cache and the event files expect.
struct TCVBrushSettings {
    uint16_t Size;
    uint8_t MinSize;
    uint8_t SizeController;
    uint8_t SizeInvert;
    uint8_t Spare5;
    uint16_t Angle;
    uint8_t AngleController;
    uint8_t AngleInvert;
    uint8_t AngleRatio;
    uint8_t Look;
    uint8_t Spacing;
    uint8_t MinSpacing;
    uint8_t ContinuousDraw;
    uint8_t JitterRate;
    uint8_t JitterController;
    uint8_t JitterInvert;
    uint8_t AirbrushFlow;
    uint8_t AirbrushMinFlow;
    uint8_t FlowController;
    uint8_t FlowInvert;
    uint8_t ImpastoDrawTo;
    uint8_t ImpastoMethod;
    uint8_t ImpastoInvert;
    uint8_t ImpastoDepth;
    uint8_t ImpastoSmoothing;
    uint8_t ImpastoController;
    uint8_t ImpastoControllerInvert;
    uint8_t Resaturation;
    uint8_t Bleed;
    uint8_t CloneColor;
    uint8_t CloneColorMode;
    uint8_t ColorVariation;
    uint8_t ColorRange1;
    uint8_t ColorRange2;
    uint8_t ColorRange3;
    uint8_t ColorController;
    uint8_t ColorInvert;
    uint8_t CloneMode;
    uint8_t Feature;
    uint8_t FeatureController;
    uint8_t FeatureInvert;
    uint8_t Spare43;
    int32_t BrushType;
    int32_t Method;
    int32_t Submethod;
    int32_t Captured;
    uint8_t Profile;
    uint8_t Edges;
    uint16_t ImageStampFrame;
    uint8_t ImageStampController;
    uint8_t ImageStampInvert;
    uint8_t Opacity;
    uint8_t MinOpacity;
    uint8_t OpacityController;
    uint8_t OpacityInvert;
    uint8_t Grain;
    uint8_t GrainController;
    uint8_t GrainInvert;
    uint8_t AntiAlias;
    uint16_t BristleSize;
    uint16_t BristleClumpiness;
    uint8_t BristleProfile;
    uint8_t Spare79;
    uint16_t Dryout;
    uint8_t Spare82[2];
};

inline constexpr std::size_t kBrushSettingsSize = 84;
// The older brush event stored the record only through BristleSize.
inline constexpr std::size_t kOldBrushSettingsSize = 76;

static_assert(sizeof(TCVBrushSettings) == kBrushSettingsSize);
static_assert(offsetof(TCVBrushSettings, MinSize) == 2);
static_assert(offsetof(TCVBrushSettings, SizeController) == 3);
static_assert(offsetof(TCVBrushSettings, SizeInvert) == 4);
static_assert(offsetof(TCVBrushSettings, Spare5) == 5);
static_assert(offsetof(TCVBrushSettings, Angle) == 6);
static_assert(offsetof(TCVBrushSettings, AngleController) == 8);
static_assert(offsetof(TCVBrushSettings, AngleInvert) == 9);
static_assert(offsetof(TCVBrushSettings, AngleRatio) == 10);
static_assert(offsetof(TCVBrushSettings, Look) == 11);
static_assert(offsetof(TCVBrushSettings, Spacing) == 12);
static_assert(offsetof(TCVBrushSettings, MinSpacing) == 13);
static_assert(offsetof(TCVBrushSettings, ContinuousDraw) == 14);
static_assert(offsetof(TCVBrushSettings, JitterRate) == 15);
static_assert(offsetof(TCVBrushSettings, JitterController) == 16);
static_assert(offsetof(TCVBrushSettings, JitterInvert) == 17);
static_assert(offsetof(TCVBrushSettings, AirbrushFlow) == 18);
static_assert(offsetof(TCVBrushSettings, AirbrushMinFlow) == 19);
static_assert(offsetof(TCVBrushSettings, FlowController) == 20);
static_assert(offsetof(TCVBrushSettings, FlowInvert) == 21);
static_assert(offsetof(TCVBrushSettings, ImpastoDrawTo) == 22);
static_assert(offsetof(TCVBrushSettings, ImpastoMethod) == 23);
static_assert(offsetof(TCVBrushSettings, ImpastoInvert) == 24);
static_assert(offsetof(TCVBrushSettings, ImpastoDepth) == 25);
static_assert(offsetof(TCVBrushSettings, ImpastoSmoothing) == 26);
static_assert(offsetof(TCVBrushSettings, ImpastoController) == 27);
static_assert(offsetof(TCVBrushSettings, ImpastoControllerInvert) == 28);
static_assert(offsetof(TCVBrushSettings, Resaturation) == 29);
static_assert(offsetof(TCVBrushSettings, Bleed) == 30);
static_assert(offsetof(TCVBrushSettings, CloneColor) == 31);
static_assert(offsetof(TCVBrushSettings, CloneColorMode) == 32);
static_assert(offsetof(TCVBrushSettings, ColorVariation) == 33);
static_assert(offsetof(TCVBrushSettings, ColorRange1) == 34);
static_assert(offsetof(TCVBrushSettings, ColorRange2) == 35);
static_assert(offsetof(TCVBrushSettings, ColorRange3) == 36);
static_assert(offsetof(TCVBrushSettings, ColorController) == 37);
static_assert(offsetof(TCVBrushSettings, ColorInvert) == 38);
static_assert(offsetof(TCVBrushSettings, CloneMode) == 39);
static_assert(offsetof(TCVBrushSettings, Feature) == 40);
static_assert(offsetof(TCVBrushSettings, FeatureController) == 41);
static_assert(offsetof(TCVBrushSettings, FeatureInvert) == 42);
static_assert(offsetof(TCVBrushSettings, Spare43) == 43);
static_assert(offsetof(TCVBrushSettings, BrushType) == 44);
static_assert(offsetof(TCVBrushSettings, Method) == 48);
static_assert(offsetof(TCVBrushSettings, Submethod) == 52);
static_assert(offsetof(TCVBrushSettings, Captured) == 56);
static_assert(offsetof(TCVBrushSettings, Profile) == 60);
static_assert(offsetof(TCVBrushSettings, Edges) == 61);
static_assert(offsetof(TCVBrushSettings, ImageStampFrame) == 62);
static_assert(offsetof(TCVBrushSettings, ImageStampController) == 64);
static_assert(offsetof(TCVBrushSettings, ImageStampInvert) == 65);
static_assert(offsetof(TCVBrushSettings, Opacity) == 66);
static_assert(offsetof(TCVBrushSettings, MinOpacity) == 67);
static_assert(offsetof(TCVBrushSettings, OpacityController) == 68);
static_assert(offsetof(TCVBrushSettings, OpacityInvert) == 69);
static_assert(offsetof(TCVBrushSettings, Grain) == 70);
static_assert(offsetof(TCVBrushSettings, GrainController) == 71);
static_assert(offsetof(TCVBrushSettings, GrainInvert) == 72);
static_assert(offsetof(TCVBrushSettings, AntiAlias) == 73);
static_assert(offsetof(TCVBrushSettings, BristleSize) == 74);
static_assert(offsetof(TCVBrushSettings, BristleClumpiness) == 76);
static_assert(offsetof(TCVBrushSettings, BristleProfile) == 78);
static_assert(offsetof(TCVBrushSettings, Spare79) == 79);
static_assert(offsetof(TCVBrushSettings, Dryout) == 80);
static_assert(offsetof(TCVBrushSettings, Spare82) == 82);

// Fills every field with its default and zeroes the spare bytes, so a record
// written to disk byte for byte carries no stale memory.
void InitBrushSettings(TCVBrushSettings& settings);
// Copies all 84 bytes, spare bytes and ImageStampFrame included.
void CopyBrushSettings(const TCVBrushSettings& source, TCVBrushSettings& destination);

// The 84 bytes of a record, field by field, little-endian.
void WriteBrushSettings(const TCVBrushSettings& settings, uint8_t (&bytes)[kBrushSettingsSize]);
// The inverse of WriteBrushSettings, without any check: callers that take
// the record from outside validate it (ValidateBrushSettings) before use.
void DecodeBrushSettings(const uint8_t (&bytes)[kBrushSettingsSize], TCVBrushSettings& settings);

// What the paint core has registered; the brush settings index into it.
class TCVBrushRegistry {
public:
    virtual ~TCVBrushRegistry() = default;
    virtual int32_t CategoryCount() const = 0;
    virtual int32_t MethodCount() const = 0;
    virtual int32_t SubmethodCount(int32_t method) const = 0;
    // Index of the category or method whose key, upper-cased, equals key; -1 when none.
    virtual int32_t CategoryIndexOfKey(std::string_view key) const = 0;
    virtual int32_t MethodIndexOfKey(std::string_view key) const = 0;
};

// Makes a record that came from outside (a file, an event, a cache) safe to
// use: every field is clamped into its range, and category, method and
// submethod into what the registry holds (0 when it holds none). Returns
// true when nothing had to change. ImageStampFrame and Captured are ids that
// their consumers look up, and the spare bytes are left as they are.
bool ValidateBrushSettings(TCVBrushSettings& settings, const TCVBrushRegistry& registry);

// Reads a stored record of 84 bytes, or of the older 76 bytes whose missing
// fields (BristleClumpiness, BristleProfile, Dryout) keep their defaults, and
// validates it against the registry: a record from outside is never used
// unchecked. False, with the record set to the defaults, for any other length.
bool ReadBrushSettings(const uint8_t* bytes, std::size_t length, const TCVBrushRegistry& registry,
                       TCVBrushSettings& settings);

// --- code tables ------------------------------------------------------------

enum TCVControllerSource : uint8_t {
    csNone,
    csPressure,
    csRandom,
    csDirection,
    csSequential,
    csSpeed,
    csGrow,
    csShrink
};
inline constexpr int kControllerSourceCount = 8;

// Names of the controller sources in brush-variant files.
inline constexpr std::array<std::string_view, kControllerSourceCount> ControllerSourceNames = {
    "None", "Pressure", "Random", "Direction", "Sequential", "Speed", "Grow", "Shrink"};
// The code of a controller source name, compared without regard to case;
// "SEQUENCE" is the older spelling of "Sequential". -1 when unknown.
int ControllerSourceFromName(std::string_view name);

inline constexpr std::array<std::string_view, 3> CloneModeNames = {
    "SourceAreaOnly", "RepeatEdgePixels", "RepeatSourcePixels"};
inline constexpr std::array<std::string_view, 4> ColorVariationNames = {"HSL", "RGB", "ColorSet",
                                                                        "Gradient"};
inline constexpr std::array<std::string_view, 3> LookNames = {"Circle", "Square", "Diamond"};
inline constexpr std::array<std::string_view, 3> ImpastoDrawToNames = {"Color", "Depth",
                                                                       "Color-Depth"};
inline constexpr std::array<std::string_view, 3> ImpastoMethodNames = {"Uniform", "Delete", "Paper"};

// Dab profiles: the English words of brush files and the brush editor's
// German captions (translated where shown).
inline constexpr int kProfileCount = 5;
inline constexpr std::array<std::string_view, kProfileCount> ProfileNames = {
    "Medium Profile", "Dull Profile", "Linear Profile", "Watercolor Profile", "1-Pixel Edge"};
inline constexpr std::array<std::string_view, kProfileCount> ProfileCaptions = {
    "Spitzes Profil", "Mattes Profil", "Lineares Profil", "Aquarellprofil", "1-Pixel-Rand"};

// The index of name in a code table, compared without regard to case; -1 when absent.
template <std::size_t N>
int CodeFromName(const std::array<std::string_view, N>& table, std::string_view name);

bool SameTextAscii(std::string_view a, std::string_view b);

template <std::size_t N>
int CodeFromName(const std::array<std::string_view, N>& table, std::string_view name)
{
    for (std::size_t i = 0; i < N; ++i)
        if (SameTextAscii(table[i], name))
            return static_cast<int>(i);
    return -1;
}
