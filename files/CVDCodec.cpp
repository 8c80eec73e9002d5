#include "files/CVDCodec.h"

#include "engine/FGE_Types.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

TCVDRLEDecoder::TCVDRLEDecoder(int32_t Bits) : FElementSize((Bits + 1) / 8)
{
    if (FElementSize < 1 || FElementSize > 4)
        throw ECVDCodecError(std::string("unsupported element width"));
}

namespace {

// One element of E bytes as an integer, for comparing and repeating.
template <int E>
inline uint32_t Element(const uint8_t* p)
{
    if constexpr (E == 3) {
        // Built from its bytes: a three-byte copy would go through memory.
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    } else {
        uint32_t v = 0;
        std::memcpy(&v, p, E);
        return v;
    }
}

// Packet bytes: at most 512, but left to the library's copy, which beats
// the string instructions the compiler picks for a known bound.
[[gnu::noinline]] void CopyBytes(uint8_t* Dest, const uint8_t* Source, size_t Bytes)
{
    std::memcpy(Dest, Source, Bytes);
}

// A copy of a packet's bytes: short ones (most literals of painted rows are a
// few pixels) in two overlapping moves, neither reading nor writing past
// either end.
inline void CopyPacket(uint8_t* Dest, const uint8_t* Source, size_t Bytes)
{
    if (Bytes > 32) {
        CopyBytes(Dest, Source, Bytes);
    } else if (Bytes >= 16) {
        std::memcpy(Dest, Source, 16);
        std::memcpy(Dest + Bytes - 16, Source + Bytes - 16, 16);
    } else if (Bytes >= 8) {
        std::memcpy(Dest, Source, 8);
        std::memcpy(Dest + Bytes - 8, Source + Bytes - 8, 8);
    } else if (Bytes >= 4) {
        std::memcpy(Dest, Source, 4);
        std::memcpy(Dest + Bytes - 4, Source + Bytes - 4, 4);
    } else {
        for (size_t i = 0; i < Bytes; ++i)
            Dest[i] = Source[i];
    }
}

template <int E>
void DecodeRowOf(const uint8_t*& Source, uint8_t* Dest, int64_t Count, int64_t SourceSize)
{
    const uint8_t* s = Source;
    const uint8_t* end = Source + std::max<int64_t>(SourceSize, 0);
    int64_t written = 0;
    while (written < Count) {
        if (s >= end)
            throw ECVDCodecError(std::string("row packets end early"));
        const uint8_t b = *s++;
        const int64_t n = (b & 127) + 1;
        if (n > Count - written)
            throw ECVDCodecError(std::string("row packets run past the row"));
        uint8_t* d = Dest + written * E;
        if (b >= 128) {
            if (end - s < E)
                throw ECVDCodecError(std::string("row packets end early"));
            if constexpr (E == 1) {
                std::memset(d, *s, static_cast<size_t>(n));
            } else if constexpr (E == 3) {
                const uint8_t b0 = s[0], b1 = s[1], b2 = s[2];
                for (int64_t i = 0; i < n; ++i) {
                    d[3 * i] = b0;
                    d[3 * i + 1] = b1;
                    d[3 * i + 2] = b2;
                }
            } else {
                const uint32_t v = Element<E>(s);
                for (int64_t i = 0; i < n; ++i)
                    std::memcpy(d + i * E, &v, E);
            }
            s += E;
        } else {
            const size_t bytes = static_cast<size_t>(n) * E;
            if (static_cast<size_t>(end - s) < bytes)
                throw ECVDCodecError(std::string("row packets end early"));
            CopyPacket(d, s, bytes);
            s += bytes;
        }
        written += n;
    }
    Source = s;
}

// Bit k of Bits set where element k + 1 equals element k, for k < Count - 1.
template <int E>
void MarkRepeats(const uint8_t* Source, int64_t Count, std::vector<uint64_t>& Bits)
{
    const int64_t pairs = std::max<int64_t>(Count - 1, 0);
    Bits.assign(static_cast<size_t>(pairs / 64 + 1), 0);
    int64_t k = 0;
#if defined(__SSE2__)
    if constexpr (E == 4) {
        // Four pairs a compare.
        for (; k + 64 <= pairs; k += 64) {
            uint64_t m = 0;
            for (int j = 0; j < 64; j += 4) {
                const uint8_t* p = Source + (k + j) * 4;
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4));
                m |= uint64_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, b)))) << j;
            }
            Bits[static_cast<size_t>(k / 64)] = m;
        }
    } else if constexpr (E == 1) {
        for (; k + 64 <= pairs; k += 64) {
            uint64_t m = 0;
            for (int j = 0; j < 64; j += 16) {
                const uint8_t* p = Source + k + j;
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
                m |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)))) << j;
            }
            Bits[static_cast<size_t>(k / 64)] = m;
        }
    }
#endif
    for (; k < pairs; k += 64) {
        const int64_t n = std::min<int64_t>(64, pairs - k);
        uint64_t m = 0;
        const uint8_t* p = Source + k * E;
        for (int64_t j = 0; j < n; ++j)
            m |= uint64_t(Element<E>(p + j * E) == Element<E>(p + (j + 1) * E)) << j;
        Bits[static_cast<size_t>(k / 64)] = m;
    }
}

// The number of set bits from bit k on, counting at most Cap.
inline int64_t SetBitsFrom(const std::vector<uint64_t>& Bits, int64_t k, int64_t Cap)
{
    int64_t n = 0;
    while (n < Cap) {
        const size_t word = static_cast<size_t>((k + n) >> 6);
        if (word >= Bits.size())
            break;
        const int shift = int((k + n) & 63);
        const uint64_t clear = ~(Bits[word] >> shift);
        const int64_t ones = clear ? std::countr_zero(clear) : 64;
        const int64_t avail = 64 - shift;
        n += std::min(ones, avail);
        if (ones < avail)
            break;
    }
    return std::min(n, Cap);
}

// The distance from bit k to the first set bit at or after it, or Cap when
// there is none closer.
inline int64_t DistanceToSetBit(const std::vector<uint64_t>& Bits, int64_t k, int64_t Cap)
{
    int64_t n = 0;
    while (n < Cap) {
        const size_t word = static_cast<size_t>((k + n) >> 6);
        if (word >= Bits.size())
            break;
        const int shift = int((k + n) & 63);
        const uint64_t w = Bits[word] >> shift;
        if (w)
            return std::min<int64_t>(n + std::countr_zero(w), Cap);
        n += 64 - shift;
    }
    return Cap;
}

// At each position the encoder writes either a run (the element repeats its
// successor: as many equal elements as follow, up to 128) or a literal
// (everything before the first element that repeats its predecessor; without
// a repeat, all but the last element of the row; at most 128 elements). The
// last element of a row stands alone. The repeats are marked first, so that
// packets are found a word of pairs at a time.
template <int E>
int64_t EncodeRowOf(const uint8_t* Source, uint8_t* Dest, int64_t Count)
{
    thread_local std::vector<uint64_t> repeatBits;
    MarkRepeats<E>(Source, Count, repeatBits);
    uint8_t* d = Dest;
    int64_t pos = 0;
    while (pos < Count) {
        const int64_t r = Count - pos;
        // Both packets are measured and one is chosen without a branch: in
        // painted rows short runs and short literals alternate at random.
        // A run: the pairs (pos, pos + 1) ... that are equal, at most 128
        // elements. A literal: up to the first repeat at a pair k > pos
        // (element k starts the next run), at most 128 elements, and one
        // element at the end of the row.
        const int64_t repeats = SetBitsFrom(repeatBits, pos, 127);
        const int64_t literal =
            std::max<int64_t>(1, std::min(DistanceToSetBit(repeatBits, pos + 1, 128) + 1, std::min<int64_t>(r - 1, 128)));
        const bool run = repeats > 0;
        const int64_t elements = run ? repeats + 1 : literal;
        *d++ = static_cast<uint8_t>(run ? repeats + 128 : literal - 1);
        const size_t bytes = static_cast<size_t>(run ? 1 : literal) * E;
        CopyPacket(d, Source + pos * E, bytes);
        d += bytes;
        pos += elements;
    }
    return d - Dest;
}

}  // namespace

void TCVDRLEDecoder::DecodeRow(const uint8_t*& Source, uint8_t* Dest, int64_t Count, int64_t SourceSize)
{
    switch (FElementSize) {
    case 1: DecodeRowOf<1>(Source, Dest, Count, SourceSize); break;
    case 2: DecodeRowOf<2>(Source, Dest, Count, SourceSize); break;
    case 3: DecodeRowOf<3>(Source, Dest, Count, SourceSize); break;
    default: DecodeRowOf<4>(Source, Dest, Count, SourceSize); break;
    }
}

void TCVDRLEDecoder::EncodeRow(const uint8_t* Source, uint8_t* Dest, int64_t& OutSize, int64_t Count)
{
    switch (FElementSize) {
    case 1: OutSize = EncodeRowOf<1>(Source, Dest, Count); break;
    case 2: OutSize = EncodeRowOf<2>(Source, Dest, Count); break;
    case 3: OutSize = EncodeRowOf<3>(Source, Dest, Count); break;
    default: OutSize = EncodeRowOf<4>(Source, Dest, Count); break;
    }
}

int32_t CodecBitsForFormat(uint8_t Format)
{
    switch (Format) {
    case pfGray: return 8;
    case pfRGB:
    case pfRelief: return 24;
    case pfRGBA: return 32;
    default: return 0;
    }
}
