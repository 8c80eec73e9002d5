#pragma once

// The ring of texts handed to plug-ins: each returned text lives in one of 500
// buffers and stays valid until 500 further texts were returned, so a plug-in
// never frees what the host gives it.

#include <array>
#include <cstdint>
#include <memory>

class TCVStringBufferManager
{
public:
    static constexpr int32_t SlotCount = 500;

    TCVStringBufferManager();
    ~TCVStringBufferManager();
    TCVStringBufferManager(const TCVStringBufferManager&) = delete;
    TCVStringBufferManager& operator=(const TCVStringBufferManager&) = delete;

    // Frees the next slot's old buffer, puts a zero-filled buffer of n UTF-16
    // characters there (behind a 4-byte length of 2n bytes) and returns the
    // characters. nullptr for a negative n.
    char16_t* GetBuffer(int32_t n);

    // The byte length stored in front of a buffer GetBuffer returned.
    static uint32_t BufferByteLength(const char16_t* buffer);
    int32_t NextSlot() const { return m_Next; }

private:
    std::array<std::unique_ptr<uint8_t[]>, SlotCount> m_Slots;
    int32_t m_Next = 0;
};

// The one ring, made with the application managers; while it exists it is
// the foundation's string buffer provider (CopyToStringBuffer).
extern TCVStringBufferManager* StringBufferManager;

void CreateStringBufferManager();
void FreeStringBufferManager();
