#pragma once
// The two cursors through which every event object writes its fields into its
// record's data block and reads them back. A cursor never moves past the
// block's size: an operation that would is refused with a stream error before
// anything is copied, and the position stays where it was.

#include "foundation/CVExceptions.h"
#include "foundation/ColorConversionLib.h"

#include <QString>

#include <cstdint>
#include <cstring>
#include <type_traits>

// "Stream read error" / "Stream write error": a field that does not fit the
// block that holds it.
class ECVEventStreamError : public ECVException
{
public:
    using ECVException::ECVException;
};

class TCVEventDataWriter
{
public:
    TCVEventDataWriter(uint8_t* block, uint32_t limit) : FCurrent(block), FLimit(limit) {}

    void Write(const void* source, uint32_t count);
    // Advances without writing: the bytes keep what the block held.
    void Skip(uint32_t count);
    // A wide text of n: n UTF-16 units, little-endian, holding at most n - 1
    // characters of the text and zero units up to the end.
    void WriteWideText(const QString& text, uint32_t n);
    // An 8-bit text of n in Windows-1252, at most n - 1 characters, zero-filled.
    void WriteAnsiText(const QString& text, uint32_t n);
    // A colour as three bytes: blue, green, red.
    void WriteColor(const TRGBTriple& colour)
    {
        const uint8_t bytes[3] = {colour.Blue, colour.Green, colour.Red};
        Write(bytes, 3);
    }

    // Little-endian integers and IEEE single floats.
    template <class T>
    void WriteValue(T value)
    {
        static_assert(std::is_arithmetic_v<T>);
        uint8_t bytes[sizeof(T)];
        if constexpr (std::is_floating_point_v<T>) {
            static_assert(sizeof(T) == 4);
            uint32_t bits;
            std::memcpy(&bits, &value, 4);
            StoreLE(bytes, bits);
        } else {
            StoreLE(bytes, value);
        }
        Write(bytes, sizeof(T));
    }

    uint32_t Position() const { return FPosition; }
    uint32_t Limit() const { return FLimit; }

private:
    template <class T>
    static void StoreLE(uint8_t* p, T value)
    {
        using U = std::make_unsigned_t<T>;
        const U u = static_cast<U>(value);
        for (size_t i = 0; i < sizeof(T); ++i)
            p[i] = static_cast<uint8_t>(u >> (8 * i));
    }
    void Check(uint32_t count) const;

    uint8_t* FCurrent;
    uint32_t FPosition = 0;
    uint32_t FLimit;
};

class TCVEventDataReader
{
public:
    TCVEventDataReader(const uint8_t* block, uint32_t limit) : FCurrent(block), FLimit(limit) {}

    void Read(void* destination, uint32_t count);
    QString ReadWideText(uint32_t n);
    QString ReadAnsiText(uint32_t n);
    TRGBTriple ReadColor()
    {
        uint8_t bytes[3];
        Read(bytes, 3);
        return TRGBTriple {bytes[0], bytes[1], bytes[2]};
    }

    template <class T>
    T ReadValue()
    {
        static_assert(std::is_arithmetic_v<T>);
        uint8_t bytes[sizeof(T)];
        Read(bytes, sizeof(T));
        if constexpr (std::is_floating_point_v<T>) {
            static_assert(sizeof(T) == 4);
            const uint32_t bits = LoadLE<uint32_t>(bytes);
            T value;
            std::memcpy(&value, &bits, 4);
            return value;
        } else {
            return LoadLE<T>(bytes);
        }
    }

    uint32_t Position() const { return FPosition; }
    uint32_t Limit() const { return FLimit; }
    uint32_t Left() const { return FLimit - FPosition; }

private:
    template <class T>
    static T LoadLE(const uint8_t* p)
    {
        using U = std::make_unsigned_t<T>;
        U u = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            u = static_cast<U>(u | (U(p[i]) << (8 * i)));
        return static_cast<T>(u);
    }
    void Check(uint32_t count) const;

    const uint8_t* FCurrent;
    uint32_t FPosition = 0;
    uint32_t FLimit;
};
