/*
 * Keeps keystrokes first in, first out; at capacity Push refuses the new key and keeps the older
 * ones.
 */
#include "host/key_queue.h"

namespace host {

bool KeyQueue::Push(uint16_t word)
{
    if (words.size() >= capacity) {
        return false;
    }
    words.push_back(word);
    return true;
}

bool KeyQueue::Take(uint16_t& word)
{
    if (words.empty()) {
        return false;
    }
    word = words.front();
    words.pop_front();
    return true;
}

}  // namespace host
