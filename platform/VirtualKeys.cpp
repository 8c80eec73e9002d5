/*
 * Translates key codes in both directions: letters, digits and function keys by arithmetic on
 * contiguous ranges, the rest by a linear search of constant tables. Both directions read the same
 * KeyTable, so a new row affects both, and its position decides what the reverse one answers. The
 * shifted digits have a table of their own, which the forward direction consults last.
 */
#include "platform/VirtualKeys.h"

#include <Qt>

#include <iterator>

namespace VirtualKeys {
namespace {

// Several rows may share a Virtual, but a repeated pair of Key and Keypad would never be reached,
// because the forward search stops at its first match.
struct TKeyPair
{
    int Key;
    // Must match exactly in KeyTable: Plus gives 0x6B with it set and 0xBB without. The search of
    // ShiftedDigits ignores it.
    bool Keypad;
    uint16_t Virtual;
};

// Keys that are not letters, digits or function keys. Where several Qt keys
// give one virtual key, the first entry is the one ToQtKey answers.
constexpr TKeyPair KeyTable[] = {
    {Qt::Key_Backspace, false, VK_BACK},
    {Qt::Key_Tab, false, VK_TAB},
    {Qt::Key_Backtab, false, VK_TAB},
    {Qt::Key_Clear, false, 0x0C},
    {Qt::Key_Clear, true, 0x0C},
    {Qt::Key_Return, false, VK_RETURN},
    {Qt::Key_Enter, true, VK_RETURN},
    {Qt::Key_Enter, false, VK_RETURN},
    {Qt::Key_Shift, false, VK_SHIFT},
    {Qt::Key_Control, false, VK_CONTROL},
    {Qt::Key_Alt, false, VK_MENU},
    {Qt::Key_AltGr, false, VK_MENU},
    {Qt::Key_Pause, false, 0x13},
    {Qt::Key_CapsLock, false, 0x14},
    {Qt::Key_Escape, false, VK_ESCAPE},
    {Qt::Key_Space, false, VK_SPACE},
    {Qt::Key_PageUp, false, 0x21},
    {Qt::Key_PageDown, false, 0x22},
    {Qt::Key_End, false, 0x23},
    {Qt::Key_Home, false, 0x24},
    {Qt::Key_Left, false, VK_LEFT},
    {Qt::Key_Up, false, VK_UP},
    {Qt::Key_Right, false, VK_RIGHT},
    {Qt::Key_Down, false, VK_DOWN},
    {Qt::Key_Select, false, 0x29},
    {Qt::Key_Printer, false, 0x2A},
    {Qt::Key_Execute, false, 0x2B},
    {Qt::Key_Print, false, 0x2C},
    {Qt::Key_Insert, false, 0x2D},
    {Qt::Key_Delete, false, VK_DELETE},
    {Qt::Key_Help, false, 0x2F},
    {Qt::Key_Meta, false, 0x5B},
    {Qt::Key_Menu, false, 0x5D},
    {Qt::Key_Sleep, false, 0x5F},
    {Qt::Key_Asterisk, true, 0x6A},
    {Qt::Key_Plus, true, 0x6B},
    {Qt::Key_Minus, true, 0x6D},
    {Qt::Key_Period, true, 0x6E},
    {Qt::Key_Comma, true, 0x6E},
    {Qt::Key_Slash, true, 0x6F},
    {Qt::Key_NumLock, false, 0x90},
    {Qt::Key_ScrollLock, false, 0x91},
    {Qt::Key_VolumeMute, false, 0xAD},
    {Qt::Key_VolumeDown, false, 0xAE},
    {Qt::Key_VolumeUp, false, 0xAF},
    {Qt::Key_Semicolon, false, 0xBA},
    {Qt::Key_Colon, false, 0xBA},
    {Qt::Key_Equal, false, 0xBB},
    {Qt::Key_Plus, false, 0xBB},
    {Qt::Key_Comma, false, 0xBC},
    {Qt::Key_Less, false, 0xBC},
    {Qt::Key_Minus, false, 0xBD},
    {Qt::Key_Underscore, false, 0xBD},
    {Qt::Key_Period, false, 0xBE},
    {Qt::Key_Greater, false, 0xBE},
    {Qt::Key_Slash, false, 0xBF},
    {Qt::Key_Question, false, 0xBF},
    {Qt::Key_QuoteLeft, false, 0xC0},
    {Qt::Key_AsciiTilde, false, 0xC0},
    {Qt::Key_BracketLeft, false, 0xDB},
    {Qt::Key_BraceLeft, false, 0xDB},
    {Qt::Key_Backslash, false, 0xDC},
    {Qt::Key_Bar, false, 0xDC},
    {Qt::Key_BracketRight, false, 0xDD},
    {Qt::Key_BraceRight, false, 0xDD},
    {Qt::Key_Apostrophe, false, 0xDE},
    {Qt::Key_QuoteDbl, false, 0xDE},
};

// Shifted digits of the US layout: the digit keys that carry them.
constexpr TKeyPair ShiftedDigits[] = {
    {Qt::Key_ParenRight, false, '0'}, {Qt::Key_Exclam, false, '1'},     {Qt::Key_At, false, '2'},
    {Qt::Key_NumberSign, false, '3'}, {Qt::Key_Dollar, false, '4'},     {Qt::Key_Percent, false, '5'},
    {Qt::Key_AsciiCircum, false, '6'}, {Qt::Key_Ampersand, false, '7'}, {Qt::Key_Asterisk, false, '8'},
    {Qt::Key_ParenLeft, false, '9'},
};

} // namespace

uint16_t FromQtKey(int key, bool keypad)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return uint16_t('A' + (key - Qt::Key_A));
    // Digit 5 becomes 0x65 from the keypad and 0x35 from the main block.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return uint16_t(keypad ? VK_NUMPAD0 + (key - Qt::Key_0) : '0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return uint16_t(VK_F1 + (key - Qt::Key_F1));
    for (const TKeyPair& pair : KeyTable)
        if (pair.Key == key && pair.Keypad == keypad)
            return pair.Virtual;
    // A keypad key without an entry of its own is the same key as on the
    // main block (Home, the arrows and so on with NumLock off).
    if (keypad)
        return FromQtKey(key, false);
    // Reached with keypad false only, since a keypad call has returned above. The main-block
    // asterisk ends here as '8', because its KeyTable row is for the keypad; the keypad one was
    // already found as 0x6A.
    for (const TKeyPair& pair : ShiftedDigits)
        if (pair.Key == key)
            return pair.Virtual;
    return 0;
}

// Not an exact inverse of FromQtKey: Colon goes to 0xBA and comes back as Semicolon, and keypad
// Enter goes to VK_RETURN and comes back as Return with Keypad false.
TQtKey ToQtKey(uint16_t virtualKey)
{
    // Lower-case character codes must not be passed in: 'a' is 0x61, which the keypad range below
    // takes for keypad 1.
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return {Qt::Key_A + (virtualKey - 'A'), false};
    if (virtualKey >= '0' && virtualKey <= '9')
        return {Qt::Key_0 + (virtualKey - '0'), false};
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD0 + 9)
        return {Qt::Key_0 + (virtualKey - VK_NUMPAD0), true};
    if (virtualKey >= VK_F1 && virtualKey <= VK_F1 + 23)
        return {Qt::Key_F1 + (virtualKey - VK_F1), false};
    // Row order settles shared numbers: 0x6E gives the keypad Period, as its row stands before
    // Comma. ShiftedDigits needs no search, since the digit range above has already answered for
    // its numbers.
    for (const TKeyPair& pair : KeyTable)
        if (pair.Virtual == virtualKey)
            return {pair.Key, pair.Keypad};
    return {};
}

} // namespace VirtualKeys
