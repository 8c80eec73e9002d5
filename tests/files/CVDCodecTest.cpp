/*
 * Tests the run-length codec for rows of 1 to 4 byte elements in both directions. Fixed rows pin
 * the exact packets, and random rows are compared with a plain reference encoder and then decoded
 * back. Both checks are needed, because a row can be split into different packets that decode to
 * the same data. The remaining tests give the decoder hand-written packets, including ones that do
 * not fit the row or the input.
 */
#include "files/CVDCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encode(int32_t bits, const Bytes& source)
{
    TCVDRLEDecoder codec(bits);
    const int64_t count = int64_t(source.size()) / codec.ElementSize();
    // The worst case is one-byte elements that each get their own header, which takes two bytes
    // per source byte. The vector is cut to the written size afterwards.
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

// The packet choice written out step by step, one element compared with
// another at a time: what files written by earlier versions contain.
Bytes ReferenceEncode(int e, const Bytes& source)
{
    const int64_t count = int64_t(source.size()) / e;
    const auto same = [&](int64_t a, int64_t b) {
        return std::memcmp(source.data() + a * e, source.data() + b * e, size_t(e)) == 0;
    };
    Bytes out;
    int64_t pos = 0, r = count;
    while (r > 0) {
        int64_t literal = 1;
        if (r > 1) {
            // Without an equal pair the literal stops one short of the end, so the last element
            // gets a packet of its own: A B C becomes 01 A B, 00 C.
            literal = r - 1;
            for (int64_t i = 1; i < r; ++i)
                if (same(pos + i, pos + i - 1)) {
                    // The literal ends before the first element of the pair, which then opens the
                    // run. For B C D D the pair is found at i = 3, giving a literal of 2. A pair
                    // right at the start gives 0 and selects the run branch.
                    literal = i - 1;
                    break;
                }
        }
        int64_t run = 1;
        while (run < r && run < 128 && same(pos + run, pos))
            ++run;
        // The header holds the length minus one in seven bits, so 128 is the longest packet: 0x7F
        // for a literal, 0xFF for a run.
        literal = std::min<int64_t>(literal, 128);
        if (literal > 0) {
            out.push_back(uint8_t(literal - 1));
            out.insert(out.end(), source.begin() + pos * e, source.begin() + (pos + literal) * e);
            pos += literal;
            r -= literal;
        } else {
            // This branch is reached only when the first two elements are equal, so a run is at
            // least 2 long and its header at least 0x81.
            out.push_back(uint8_t(run - 1 + 128));
            out.insert(out.end(), source.begin() + pos * e, source.begin() + (pos + 1) * e);
            pos += run;
            r -= run;
        }
    }
    return out;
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
        // DecodeRow moves the source pointer forward, so it must end exactly behind the last
        // packet, with no byte left over.
        EXPECT_EQ(source, c.packets.data() + c.packets.size());
    }
}

// Rows of every element width mixing runs of all lengths (across the 128
// cap), literals of all lengths, equal neighbours that differ only in one
// byte, and rows of one and two elements: the packets are the reference's
// byte for byte and decode back.
TEST(CVDCodecTest, EncoderMatchesTheReferenceOnMixedRows)
{
    // A fixed seed gives the same rows in every run, so a failing trial can be repeated from its
    // bits and trial number.
    std::mt19937 random(11);
    for (const int bits : {8, 16, 24, 32}) {
        const int e = (bits + 1) / 8;
        for (int trial = 0; trial < 300; ++trial) {
            SCOPED_TRACE(testing::Message() << "bits " << bits << " trial " << trial);
            // The first 20 trials cycle through rows of 1, 2 and 3 elements, where the rule for
            // the last element matters most.
            const int count = trial < 20 ? 1 + trial % 3 : 1 + int(random() % 700);
            Bytes source;
            Bytes element(size_t(e), 0);
            while (int(source.size()) < count * e) {
                const int kind = int(random() % 4);
                // Kind 0 repeats one element up to 300 times to cross the 128 cap. Kind 1 draws a
                // new element each time, kind 2 changes one byte per step, and kind 3 makes short
                // runs of up to 12.
                const int length = kind == 0 ? 1 + int(random() % 300) : 1 + int(random() % 12);
                for (int i = 0; i < length; ++i) {
                    if (i == 0 || kind == 1) {
                        for (auto& b : element)
                            b = uint8_t(random() % 3);  // few values: chance repeats
                    } else if (kind == 2) {
                        // Neighbours then differ in a single byte, so an encoder that compares
                        // only part of an element would see a false run.
                        element[size_t(random() % e)] ^= 1;  // one byte apart
                    }
                    source.insert(source.end(), element.begin(), element.end());
                }
            }
            // The last stretch may overshoot the row, so the surplus is cut off at a whole
            // element.
            source.resize(size_t(count) * e);
            const Bytes packets = Encode(bits, source);
            ASSERT_EQ(packets, ReferenceEncode(e, source));
            TCVDRLEDecoder codec(bits);
            Bytes decoded(source.size());
            const uint8_t* p = packets.data();
            codec.DecodeRow(p, decoded.data(), count, int64_t(packets.size()));
            ASSERT_EQ(decoded, source);
        }
    }
}

TEST(CVDCodecTest, DecoderTakesRunsOfOneAndStopsAtTheCount)
{
    TCVDRLEDecoder codec(8);
    // 0x80 is a run of one, which the encoder does not write but the decoder must accept. A, B and
    // the two Cs fill the four elements, so the last packet stays unread and the pointer stops
    // after 6 bytes.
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
    // The first two cases hold more elements than the row takes: 0x83 is a run of 4 for a count of
    // 3. The others run out of input, either inside a packet or before the row is full, and must
    // also throw rather than return a partly filled row.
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
    // 15 bits take two whole bytes, the same as 16; plain division by 8 would give 1.
    EXPECT_EQ(TCVDRLEDecoder(15).ElementSize(), 2);
    EXPECT_EQ(TCVDRLEDecoder(16).ElementSize(), 2);
    EXPECT_EQ(TCVDRLEDecoder(24).ElementSize(), 3);
    EXPECT_EQ(TCVDRLEDecoder(32).ElementSize(), 4);
}

}  // namespace
