/*
 * Hands out zero-filled UTF-16 buffers in turn and offers them to the foundation as its string
 * source. A call to GetBuffer empties the slot at m_Next, refills it and moves on, so slot 499 is
 * followed by slot 0.
 */
#include "files/plugins/StringBufferManager.h"

#include "foundation/CVUtilsLib.h"

#include <cstring>
#include <new>

TCVStringBufferManager* StringBufferManager = nullptr;

TCVStringBufferManager::TCVStringBufferManager() = default;
TCVStringBufferManager::~TCVStringBufferManager() = default;

char16_t* TCVStringBufferManager::GetBuffer(int32_t n)
{
    if (n < 0)
        return nullptr;
    m_Slots[size_t(m_Next)].reset();
    // The product cannot wrap: the largest n, 2147483647, gives 4294967294 bytes, which still fits
    // 32 bits.
    const uint32_t bytes = uint32_t(n) * 2u;
    // Room for the length, the characters and nothing else; the length field
    // keeps the characters 4-byte aligned.
    auto buffer = std::make_unique<uint8_t[]>(sizeof(uint32_t) + size_t(bytes));
    std::memcpy(buffer.get(), &bytes, sizeof bytes);
    std::memset(buffer.get() + sizeof bytes, 0, bytes);
    char16_t* characters = reinterpret_cast<char16_t*>(buffer.get() + sizeof bytes);
    m_Slots[size_t(m_Next)] = std::move(buffer);
    m_Next = (m_Next + 1) % SlotCount;
    return characters;
}

uint32_t TCVStringBufferManager::BufferByteLength(const char16_t* buffer)
{
    uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const uint8_t*>(buffer) - sizeof bytes, sizeof bytes);
    return bytes;
}

void CreateStringBufferManager()
{
    // A second call replaces the ring, which ends the life of texts taken from the earlier one.
    FreeStringBufferManager();
    StringBufferManager = new TCVStringBufferManager();
    StringBufferProvider = [](int32_t charCount) {
        return StringBufferManager != nullptr ? StringBufferManager->GetBuffer(charCount) : nullptr;
    };
}

void FreeStringBufferManager()
{
    // Unhooked before the delete, so the foundation cannot ask a ring that is being destroyed.
    StringBufferProvider = nullptr;
    TCVStringBufferManager* manager = StringBufferManager;
    StringBufferManager = nullptr;
    delete manager;
}
