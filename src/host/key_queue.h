#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

// Keystrokes a host has made (BIOS key words) that the PC has not yet taken
// through Host::TakeKey, oldest first. Bounded: a typist far ahead of the
// program loses the keys beyond the capacity, as on a PC.
namespace host {

class KeyQueue {
  public:
    explicit KeyQueue(size_t limit) : capacity(limit) {}

    // False when the queue is full: the key is lost.
    bool Push(uint16_t word);
    // False when no key waits.
    bool Take(uint16_t& word);
    size_t Count() const
    {
        return words.size();
    }
    bool Empty() const
    {
        return words.empty();
    }
    // Forgets every waiting key (typed while a child ran: meant for nobody).
    void Clear()
    {
        words.clear();
    }

  private:
    size_t capacity;
    std::deque<uint16_t> words;
};

}  // namespace host
