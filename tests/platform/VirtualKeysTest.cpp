/*
 * Checks the mapping between Qt key codes and Windows virtual key numbers, first with a table of
 * chosen keys and then by sending the numbers 1 to 255 to Qt and back.
 */
#include "platform/VirtualKeys.h"

#include <Qt>

#include <gtest/gtest.h>

TEST(VirtualKeys, QtKeysMapToWindowsNumbers)
{
    // The keypad flag separates keys that share a Qt code: Key_0 is 0x30 in the main row and 0x60
    // on the keypad. Shifted characters give the key they sit on, so Key_Exclam is 0x31, the key
    // of the digit 1.
    struct Case { int key; bool keypad; uint16_t vk; };
    const Case cases[] = {
        {Qt::Key_A, false, 0x41},        {Qt::Key_Z, false, 0x5A},       {Qt::Key_0, false, 0x30},
        {Qt::Key_9, false, 0x39},        {Qt::Key_0, true, 0x60},        {Qt::Key_7, true, 0x67},
        {Qt::Key_F1, false, 0x70},       {Qt::Key_F12, false, 0x7B},     {Qt::Key_F24, false, 0x87},
        {Qt::Key_Space, false, 0x20},    {Qt::Key_Control, false, 0x11}, {Qt::Key_Alt, false, 0x12},
        {Qt::Key_Shift, false, 0x10},    {Qt::Key_Escape, false, 0x1B},  {Qt::Key_Return, false, 0x0D},
        {Qt::Key_Enter, true, 0x0D},     {Qt::Key_Delete, false, 0x2E},  {Qt::Key_Left, false, 0x25},
        {Qt::Key_Home, true, 0x24},      {Qt::Key_Plus, true, 0x6B},     {Qt::Key_Plus, false, 0xBB},
        {Qt::Key_Minus, true, 0x6D},     {Qt::Key_Minus, false, 0xBD},   {Qt::Key_Comma, true, 0x6E},
        {Qt::Key_Period, false, 0xBE},   {Qt::Key_BracketLeft, false, 0xDB},
        {Qt::Key_Exclam, false, 0x31},   {Qt::Key_Backtab, false, 0x09}, {Qt::Key_unknown, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeys::FromQtKey(c.key, c.keypad), c.vk) << std::hex << c.key << " keypad " << c.keypad;
}

TEST(VirtualKeys, EveryMappedVirtualKeyComesBackToItself)
{
    int mapped = 0;
    for (int vk = 1; vk < 256; ++vk) {
        const VirtualKeys::TQtKey key = VirtualKeys::ToQtKey(uint16_t(vk));
        if (key.Key == 0)
            continue;
        ++mapped;
        EXPECT_EQ(VirtualKeys::FromQtKey(key.Key, key.Keypad), vk) << std::hex << vk;
    }
    // Unmapped numbers are skipped above, so without this an empty mapping would pass.
    EXPECT_GT(mapped, 100);
    // Key_Plus also maps to 0xBB, but the way back gives just one key, Key_Equal.
    EXPECT_EQ(VirtualKeys::ToQtKey(0xBB).Key, Qt::Key_Equal);
    EXPECT_EQ(VirtualKeys::ToQtKey(0x6B).Keypad, true);
}
