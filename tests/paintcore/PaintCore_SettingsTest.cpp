/*
 * Checks the brush settings record through its life: filling in defaults, writing to bytes,
 * reading back, copying, and limiting values to their ranges. Records are mostly compared with
 * memcmp, so spare bytes count as much as named fields. Reading also validates, which is why both
 * the read and the validation tests pass in a registry that supplies the number of categories,
 * methods and submethods. The last test covers the lookup from names to codes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "paintcore/PaintCore_Settings.h"

namespace {

// Small fixed counts make the index limits predictable: the highest valid category is 6 and the
// highest method is 2. Both key lookups report not found.
class FakeRegistry : public TCVBrushRegistry {
public:
    int32_t CategoryCount() const override { return 7; }
    int32_t MethodCount() const override { return 3; }
    // Method 2 has more submethods than the others, so a result shows which method's count was
    // used as the limit.
    int32_t SubmethodCount(int32_t method) const override { return method == 2 ? 5 : 2; }
    int32_t CategoryIndexOfKey(std::string_view) const override { return -1; }
    int32_t MethodIndexOfKey(std::string_view) const override { return -1; }
};

}  // namespace

TEST(BrushSettings, DefaultsAndZeroedSpares)
{
    TCVBrushSettings s;
    // The nonzero fill exposes any byte that InitBrushSettings fails to set, since the expected
    // record starts from zeros.
    std::memset(&s, 0xA5, sizeof s);
    InitBrushSettings(s);
    TCVBrushSettings expected;
    std::memset(&expected, 0, sizeof expected);
    expected.Size = 20;
    expected.SizeController = 1;
    expected.OpacityController = 1;
    expected.Spacing = 50;
    expected.MinSpacing = 1;
    expected.AirbrushFlow = 50;
    expected.ImpastoDepth = 50;
    expected.Resaturation = 100;
    expected.CloneColorMode = 1;
    expected.Feature = 1;
    expected.Edges = 1;
    expected.Opacity = 100;
    expected.Grain = 100;
    expected.AntiAlias = 1;
    expected.AngleRatio = 100;
    expected.BristleSize = 2;
    expected.BristleProfile = 1;
    expected.Dryout = 3000;
    EXPECT_EQ(0, std::memcmp(&s, &expected, sizeof s));
}

TEST(BrushSettings, StoredBytesRoundTripAndCopyIsWhole)
{
    TCVBrushSettings s;
    InitBrushSettings(s);
    // 0x1A4 is 420, which needs two bytes (0xA4, then 0x01) and so shows the low byte comes first.
    // It is also below the limit of 500, so validation on reading keeps it.
    s.Size = 0x1A4;
    s.BrushType = 5;
    s.Captured = 0x01020304;
    s.ImageStampFrame = 0xBEEF;
    // Nonzero spares prove that writing, reading and copying carry them along instead of clearing
    // them.
    s.Spare43 = 7;
    s.Spare82[1] = 9;
    s.Dryout = 1500;

    uint8_t bytes[kBrushSettingsSize];
    WriteBrushSettings(s, bytes);
    EXPECT_EQ(0xA4, bytes[0]);
    EXPECT_EQ(0x01, bytes[1]);
    EXPECT_EQ(5, bytes[44]);
    EXPECT_EQ(0, bytes[47]);
    EXPECT_EQ(0x04, bytes[56]);
    EXPECT_EQ(0xEF, bytes[62]);
    EXPECT_EQ(7, bytes[43]);
    EXPECT_EQ(9, bytes[83]);
    EXPECT_EQ(0, std::memcmp(bytes, &s, sizeof s));  // the stored layout is the in-memory one

    FakeRegistry registry;
    TCVBrushSettings read;
    ASSERT_TRUE(ReadBrushSettings(bytes, sizeof bytes, registry, read));
    EXPECT_EQ(0, std::memcmp(&read, &s, sizeof s));

    // A record from outside comes back validated, whatever its bytes say.
    std::memset(bytes, 0xFF, sizeof bytes);
    for (std::size_t length : {kBrushSettingsSize, kOldBrushSettingsSize}) {
        ASSERT_TRUE(ReadBrushSettings(bytes, length, registry, read));
        TCVBrushSettings validated = read;
        // True means nothing needed correcting, so a record that was just read must already be
        // within its ranges.
        EXPECT_TRUE(ValidateBrushSettings(validated, registry)) << length;
        EXPECT_EQ(500, read.Size);
        EXPECT_EQ(0, read.BrushType);  // -1 is no category: the first one
        EXPECT_EQ(7, read.OpacityController);
    }

    TCVBrushSettings copy;
    std::memset(&copy, 0, sizeof copy);
    CopyBrushSettings(s, copy);
    EXPECT_EQ(0, std::memcmp(&copy, &s, sizeof s));
}

TEST(BrushSettings, OlderRecordKeepsDefaultsOfMissingFields)
{
    TCVBrushSettings s;
    InitBrushSettings(s);
    s.BristleClumpiness = 33;
    s.BristleProfile = 4;
    s.Dryout = 10;
    s.BristleSize = 40;
    uint8_t bytes[kBrushSettingsSize];
    WriteBrushSettings(s, bytes);

    FakeRegistry registry;
    TCVBrushSettings read;
    // The buffer holds the full record, but the shorter length hides its tail: BristleSize 40 is
    // read, while 33, 4 and 10 are ignored in favour of the defaults 0, 1 and 3000.
    ASSERT_TRUE(ReadBrushSettings(bytes, kOldBrushSettingsSize, registry, read));
    EXPECT_EQ(40, read.BristleSize);
    EXPECT_EQ(0, read.BristleClumpiness);
    EXPECT_EQ(1, read.BristleProfile);
    EXPECT_EQ(3000, read.Dryout);

    // A length of 50 is refused, and the size afterwards is the default 20, the same value the
    // preceding read gave.
    EXPECT_FALSE(ReadBrushSettings(bytes, 50, registry, read));
    EXPECT_EQ(20, read.Size);
}

TEST(BrushSettings, ValidationClampsFieldsAndRegisteredIndexes)
{
    FakeRegistry registry;
    TCVBrushSettings s;
    InitBrushSettings(s);
    EXPECT_TRUE(ValidateBrushSettings(s, registry));

    // All bits set pushes the fields checked below to their upper limits. The three indexes are
    // then set separately to cover too high (99 becomes 6), valid (2 stays) and negative (-4
    // becomes 0).
    std::memset(&s, 0xFF, sizeof s);
    s.BrushType = 99;
    s.Method = 2;
    s.Submethod = -4;
    EXPECT_FALSE(ValidateBrushSettings(s, registry));
    EXPECT_EQ(500, s.Size);
    EXPECT_EQ(100, s.MinSize);
    EXPECT_EQ(7, s.SizeController);
    EXPECT_EQ(1, s.SizeInvert);
    EXPECT_EQ(360, s.Angle);
    EXPECT_EQ(2, s.Look);
    EXPECT_EQ(200, s.Spacing);
    EXPECT_EQ(20, s.MinSpacing);
    EXPECT_EQ(3, s.ColorVariation);
    EXPECT_EQ(20, s.Feature);
    EXPECT_EQ(6, s.BrushType);
    EXPECT_EQ(2, s.Method);
    EXPECT_EQ(0, s.Submethod);
    EXPECT_EQ(4, s.Profile);
    EXPECT_EQ(10, s.Edges);
    EXPECT_EQ(100, s.Opacity);
    EXPECT_EQ(50, s.BristleSize);
    EXPECT_EQ(3000, s.Dryout);

    // Zeros test the lower limits. Method must be limited before Submethod: 5 becomes 2, whose
    // five submethods allow 4, whereas the count for method 5 is only 2.
    std::memset(&s, 0, sizeof s);
    s.Method = 5;
    s.Submethod = 4;
    ValidateBrushSettings(s, registry);
    EXPECT_EQ(1, s.Size);
    EXPECT_EQ(1, s.AngleRatio);
    EXPECT_EQ(1, s.Opacity);
    EXPECT_EQ(2, s.BristleSize);
    EXPECT_EQ(1, s.Dryout);
    EXPECT_EQ(2, s.Method);
    EXPECT_EQ(4, s.Submethod);
}

TEST(BrushSettings, CodeNames)
{
    // Two different names share one code, and an unknown name gives -1.
    EXPECT_EQ(csSequential, ControllerSourceFromName("SEQUENCE"));
    EXPECT_EQ(csSequential, ControllerSourceFromName("sequential"));
    EXPECT_EQ(csShrink, ControllerSourceFromName("Shrink"));
    EXPECT_EQ(-1, ControllerSourceFromName("Tilt"));
    EXPECT_EQ(3, CodeFromName(ProfileNames, "watercolor profile"));
    EXPECT_EQ(2, CodeFromName(CloneModeNames, "RepeatSourcePixels"));
}
