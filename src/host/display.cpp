/*
 * Counts the keys waiting in the BIOS keyboard ring from its head and tail offsets, or zero
 * without BIOS data.
 */
#include "host/display.h"

namespace host {

int KeysWaiting(const Display& d)
{
    if (d.biosData == nullptr) {
        return 0;
    }
    auto word = [&](uint16_t at) { return d.biosData[at] | (d.biosData[at + 1] << 8); };
    int head = word(kBdaKeyboardHead);
    int tail = word(kBdaKeyboardTail);
    int size = kBdaKeyboardEnd - kBdaKeyboardStart;
    // Adding the size keeps the difference positive once the tail has wrapped below the head. Each
    // key takes two bytes, so a tail 4 bytes past the head means 2 keys.
    return ((tail - head + size) % size) / 2;
}

}  // namespace host
