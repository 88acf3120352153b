#include "platform/x11/VirtualKeyMap.h"

namespace {

struct Entry {
    unsigned vk;
    uint32_t keysym;
};

// Keys outside the contiguous ranges handled in keysymForVirtualKey.
constexpr Entry kTable[] = {
    {0x08, 0xff08}, // Back -> BackSpace
    {0x09, 0xff09}, // Tab
    {0x0C, 0xff0b}, // Clear
    {0x0D, 0xff0d}, // Return
    {0x13, 0xff13}, // Pause
    {0x1B, 0xff1b}, // Escape
    {0x20, 0x0020}, // Space
    {0x21, 0xff55}, // Prior (Page Up)
    {0x22, 0xff56}, // Next (Page Down)
    {0x23, 0xff57}, // End
    {0x24, 0xff50}, // Home
    {0x25, 0xff51}, // Left
    {0x26, 0xff52}, // Up
    {0x27, 0xff53}, // Right
    {0x28, 0xff54}, // Down
    {0x2C, 0xff61}, // Snapshot -> Print
    {0x2D, 0xff63}, // Insert
    {0x2E, 0xffff}, // Delete
    {0x2F, 0xff6a}, // Help
    {0x5D, 0xff67}, // Apps -> Menu
    {0x6A, 0xffaa}, // Multiply (keypad)
    {0x6B, 0xffab}, // Add (keypad)
    {0x6C, 0xffac}, // Separator (keypad)
    {0x6D, 0xffad}, // Subtract (keypad)
    {0x6E, 0xffae}, // Decimal (keypad)
    {0x6F, 0xffaf}, // Divide (keypad)
    {0xBA, 0x003b}, // ;
    {0xBB, 0x003d}, // =
    {0xBC, 0x002c}, // ,
    {0xBD, 0x002d}, // -
    {0xBE, 0x002e}, // .
    {0xBF, 0x002f}, // /
    {0xC0, 0x0060}, // `
    {0xDB, 0x005b}, // [
    {0xDC, 0x005c}, // backslash
    {0xDD, 0x005d}, // ]
    {0xDE, 0x0027}, // '
};

} // namespace

uint32_t keysymForVirtualKey(unsigned vk) {
    if (vk >= 'A' && vk <= 'Z') {
        return 0x61 + (vk - 'A'); // XK_a ..
    }
    if (vk >= '0' && vk <= '9') {
        return 0x30 + (vk - '0'); // XK_0 ..
    }
    if (vk >= 0x70 && vk <= 0x87) {
        return 0xffbe + (vk - 0x70); // XK_F1 .. XK_F24
    }
    if (vk >= 0x60 && vk <= 0x69) {
        return 0xffb0 + (vk - 0x60); // XK_KP_0 .. XK_KP_9
    }
    for (const Entry& e : kTable) {
        if (e.vk == vk) {
            return e.keysym;
        }
    }
    return 0;
}
