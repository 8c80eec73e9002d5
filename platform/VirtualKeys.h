#pragma once

// Key codes that reach files and event records (shortcut sets, recorded keys,
// key messages of the message dispatcher) are the Windows virtual-key numbers.
// This is the one table between Qt's keys and those numbers, both ways.
// Letters and digits are their upper-case ASCII codes; punctuation keys use
// the numbers of the US layout (VK_OEM_1 for ';' and so on), with their
// shifted characters mapped to the same key. Keys on the numeric keypad
// (Qt's keypad modifier) map to the VK_NUMPAD range where Windows has one.

#include <cstdint>

inline constexpr uint16_t VK_LBUTTON = 0x01;
inline constexpr uint16_t VK_RBUTTON = 0x02;
inline constexpr uint16_t VK_MBUTTON = 0x04;
inline constexpr uint16_t VK_BACK = 0x08;
inline constexpr uint16_t VK_TAB = 0x09;
inline constexpr uint16_t VK_RETURN = 0x0D;
inline constexpr uint16_t VK_SHIFT = 0x10;
inline constexpr uint16_t VK_CONTROL = 0x11;
inline constexpr uint16_t VK_MENU = 0x12;
inline constexpr uint16_t VK_ESCAPE = 0x1B;
inline constexpr uint16_t VK_SPACE = 0x20;
inline constexpr uint16_t VK_LEFT = 0x25;
inline constexpr uint16_t VK_UP = 0x26;
inline constexpr uint16_t VK_RIGHT = 0x27;
inline constexpr uint16_t VK_DOWN = 0x28;
inline constexpr uint16_t VK_DELETE = 0x2E;
inline constexpr uint16_t VK_NUMPAD0 = 0x60;
inline constexpr uint16_t VK_F1 = 0x70;
inline constexpr uint16_t VK_F10 = 0x79;

namespace VirtualKeys {

// The virtual key of a Qt key (Qt::Key value); keypad is set when the key
// came with Qt's keypad modifier. 0 for keys without a virtual key.
uint16_t FromQtKey(int key, bool keypad = false);

struct TQtKey
{
    int Key = 0;          // Qt::Key value, 0 when the virtual key has none
    bool Keypad = false;  // the key lies on the numeric keypad
};

// The Qt key of a virtual key: for keys several Qt keys share (a letter and
// its shifted form), the unshifted one.
TQtKey ToQtKey(uint16_t virtualKey);

} // namespace VirtualKeys
