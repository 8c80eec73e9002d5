#include "files/CVDCodec.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encode(int32_t bits, const Bytes& source)
{
    TCVDRLEDecoder codec(bits);
    const int64_t count = int64_t(source.size()) / codec.ElementSize();
    Bytes out(source.size() * 2 + 2);
    int64_t size = 0;
    codec.EncodeRow(source.data(), out.data(), size, count);
    out.resize(size_t(size));
    return out;
}

Bytes Repeat(uint8_t value, int n) { return Bytes(size_t(n), value); }

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes Ascending(int n)
{
    Bytes b;
    for (int i = 0; i < n; ++i)
        b.push_back(uint8_t(i));
    return b;
}

TEST(CVDCodecTest, EncoderPicksThePacketsOfTheFormat)
{
    const uint8_t A = 'A', B = 'B', C = 'C', D = 'D';
    const struct {
        const char* name;
        int32_t bits;
        Bytes source;
        Bytes packets;
    } cases[] = {
        {"runs and literals", 8, {A, A, A, B, C, D, D}, {0x82, A, 0x01, B, C, 0x81, D}},
        {"two different", 8, {A, B}, {0x00, A, 0x00, B}},
        {"single", 8, {A}, {0x00, A}},
        {"last element of a row without repeats stands alone", 8, {A, B, C}, {0x01, A, B, 0x00, C}},
        {"five equal BGRA pixels", 32, Concat({{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}}),
         {0x84, 1, 2, 3, 4}},
        {"RGB literal then run", 24, {1, 2, 3, 4, 5, 6, 4, 5, 6}, {0x00, 1, 2, 3, 0x81, 4, 5, 6}},
        {"run split at 128", 8, Repeat(7, 130), {0xFF, 7, 0x81, 7}},
        {"run of 129 leaves one", 8, Repeat(7, 129), {0xFF, 7, 0x00, 7}},
        {"literal split at 128", 8, Ascending(130),
         Concat({{0x7F}, Ascending(128), {0x00, 128, 0x00, 129}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Encode(c.bits, c.source), c.packets);
        // And the packets decode back.
        TCVDRLEDecoder codec(c.bits);
        Bytes decoded(c.source.size());
        const uint8_t* source = c.packets.data();
        codec.DecodeRow(source, decoded.data(), int64_t(c.source.size()) / codec.ElementSize(),
                        int64_t(c.packets.size()));
        EXPECT_EQ(decoded, c.source);
        EXPECT_EQ(source, c.packets.data() + c.packets.size());
    }
}

TEST(CVDCodecTest, DecoderTakesRunsOfOneAndStopsAtTheCount)
{
    TCVDRLEDecoder codec(8);
    const Bytes packets = {0x80, 'A', 0x00, 'B', 0x81, 'C', 0x00, 'Z'};
    Bytes out(4);
    const uint8_t* source = packets.data();
    codec.DecodeRow(source, out.data(), 4, int64_t(packets.size()));
    EXPECT_EQ(out, (Bytes{'A', 'B', 'C', 'C'}));
    // The caller learns where the next row's packets start.
    EXPECT_EQ(source - packets.data(), 6);
}

TEST(CVDCodecTest, DecoderNeverLeavesItsBuffers)
{
    const struct {
        const char* name;
        int32_t bits;
        Bytes packets;
        int64_t count;
    } cases[] = {
        {"run past the row", 8, {0x83, 'A'}, 3},
        {"literal past the row", 8, {0x03, 1, 2, 3, 4}, 3},
        {"literal short of bytes", 8, {0x03, 1, 2}, 4},
        {"run without its element", 32, {0x81, 1, 2, 3}, 2},
        {"packets end before the row", 8, {0x00, 1}, 2},
        {"nothing at all", 24, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCVDRLEDecoder codec(c.bits);
        std::vector<uint8_t> out(size_t(c.count * codec.ElementSize()));
        const uint8_t* source = c.packets.data();
        EXPECT_THROW(codec.DecodeRow(source, out.data(), c.count, int64_t(c.packets.size())), ECVDCodecError);
    }
}

TEST(CVDCodecTest, ElementWidthsFollowTheBits)
{
    EXPECT_EQ(TCVDRLEDecoder(8).ElementSize(), 1);
    EXPECT_EQ(TCVDRLEDecoder(15).ElementSize(), 2);
    EXPECT_EQ(TCVDRLEDecoder(16).ElementSize(), 2);
    EXPECT_EQ(TCVDRLEDecoder(24).ElementSize(), 3);
    EXPECT_EQ(TCVDRLEDecoder(32).ElementSize(), 4);
}

}  // namespace
