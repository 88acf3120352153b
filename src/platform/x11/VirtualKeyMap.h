#pragma once
// Classic virtual-key codes (the low byte of a stored shortcut) to X keysyms.
#include <cstdint>

// 0 when the key has no keysym here. Letters give the lower-case keysym, which is what the
// keyboard map lists in its first column; punctuation follows the US layout the codes name.
uint32_t keysymForVirtualKey(unsigned virtualKey);
