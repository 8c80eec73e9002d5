#include "files/CVDCodec.h"

#include "engine/FGE_Types.h"

#include <algorithm>
#include <cstring>

TCVDRLEDecoder::TCVDRLEDecoder(int32_t Bits) : FElementSize((Bits + 1) / 8)
{
    if (FElementSize < 1 || FElementSize > 4)
        throw ECVDCodecError(std::string("unsupported element width"));
}

void TCVDRLEDecoder::DecodeRow(const uint8_t*& Source, uint8_t* Dest, int64_t Count, int64_t SourceSize)
{
    const size_t e = static_cast<size_t>(FElementSize);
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
        if (b >= 128) {
            if (static_cast<size_t>(end - s) < e)
                throw ECVDCodecError(std::string("row packets end early"));
            uint8_t* d = Dest + written * e;
            if (e == 1) {
                std::memset(d, *s, static_cast<size_t>(n));
            } else {
                for (int64_t i = 0; i < n; ++i)
                    std::memcpy(d + i * e, s, e);
            }
            s += e;
        } else {
            const size_t bytes = static_cast<size_t>(n) * e;
            if (static_cast<size_t>(end - s) < bytes)
                throw ECVDCodecError(std::string("row packets end early"));
            std::memcpy(Dest + written * e, s, bytes);
            s += bytes;
        }
        written += n;
    }
    Source = s;
}

void TCVDRLEDecoder::EncodeRow(const uint8_t* Source, uint8_t* Dest, int64_t& OutSize, int64_t Count)
{
    const size_t e = static_cast<size_t>(FElementSize);
    const auto same = [&](int64_t a, int64_t b) { return std::memcmp(Source + a * e, Source + b * e, e) == 0; };
    uint8_t* d = Dest;
    int64_t pos = 0;
    int64_t r = Count;
    while (r > 0) {
        // Literal: everything before the first element that repeats its
        // predecessor; without a repeat, all but the last element.
        // A repeat further than 129 elements away gives the same capped
        // literal as none at all, so the search stops there.
        int64_t literal = 1;
        if (r > 1) {
            literal = r - 1;
            const int64_t last = std::min<int64_t>(r, 130);
            for (int64_t i = 1; i < last; ++i) {
                if (same(pos + i, pos + i - 1)) {
                    literal = i - 1;
                    break;
                }
            }
        }
        int64_t run = 1;
        while (run < r && run < 128 && same(pos + run, pos))
            ++run;
        literal = std::min<int64_t>(literal, 128);
        run = std::min<int64_t>(run, 128);
        if (literal > 0) {
            *d++ = static_cast<uint8_t>(literal - 1);
            std::memcpy(d, Source + pos * e, static_cast<size_t>(literal) * e);
            d += literal * e;
            pos += literal;
            r -= literal;
        }
        if (run > 1) {
            *d++ = static_cast<uint8_t>(run - 1 + 128);
            std::memcpy(d, Source + pos * e, e);
            d += e;
            pos += run;
            r -= run;
        }
    }
    OutSize = d - Dest;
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
