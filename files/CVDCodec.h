#pragma once
// The row codec of the layered document files: packets of equal pixels
// ("runs") and of differing pixels ("literals"), one element a pixel.
//
// A packet starts with a control byte b: b >= 128 is a run, the one element
// that follows stands for b - 127 pixels; b < 128 is a literal of b + 1
// elements. The encoder's choice of packets is fixed (files written twice
// are byte-identical), the decoder accepts any valid packet sequence,
// including runs of one.

#include "foundation/CVExceptions.h"

#include <cstdint>

// Packets that do not fit the buffers they are decoded from or into.
class ECVDCodecError : public ECVException {
public:
    using ECVException::ECVException;
};

class TCVDDecoder {
public:
    virtual ~TCVDDecoder() = default;

    // Decodes packets from Source until Count elements are in Dest and moves
    // Source past the packets used. Source holds SourceSize bytes, Dest room
    // for Count elements. Raises ECVDCodecError when the packets need more
    // bytes than Source holds or produce more than Count elements.
    virtual void DecodeRow(const uint8_t*& Source, uint8_t* Dest, int64_t Count, int64_t SourceSize) = 0;
    // Encodes Count elements of Source into Dest and gives the packet bytes in
    // OutSize. Dest must hold twice the raw size of the elements.
    virtual void EncodeRow(const uint8_t* Source, uint8_t* Dest, int64_t& OutSize, int64_t Count) = 0;
};

class TCVDRLEDecoder : public TCVDDecoder {
public:
    // Element width in bits: 8, 15, 16, 24 or 32.
    explicit TCVDRLEDecoder(int32_t Bits);

    int32_t ElementSize() const { return FElementSize; }

    void DecodeRow(const uint8_t*& Source, uint8_t* Dest, int64_t Count, int64_t SourceSize) override;
    void EncodeRow(const uint8_t* Source, uint8_t* Dest, int64_t& OutSize, int64_t Count) override;

private:
    int32_t FElementSize;
};

// The element width in bits of the codec for an engine colour type: 8 for
// grey, 24 for RGB and relief, 32 for BGRA; 0 for others.
int32_t CodecBitsForFormat(uint8_t Format);
