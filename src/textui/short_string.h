#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

// A length byte and up to N bytes of code page 437 text; assigning longer
// text cuts it, as the programs' strings always have.
template <int N> struct ShortString {
    static_assert(N >= 1 && N <= 255);
    uint8_t length = 0;
    std::array<uint8_t, N> chars{};

    ShortString() = default;
    ShortString(const char* text)
    {
        Assign(std::string_view(text));
    }  // NOLINT: literals
    ShortString(std::string_view text)
    {
        Assign(text);
    }  // NOLINT
    template <int M>
    ShortString(const ShortString<M>& other)  // NOLINT: widening and cutting copies
    {
        Assign(other.View());
    }

    void Assign(std::string_view text)
    {
        length = static_cast<uint8_t>(text.size() < size_t{N} ? text.size() : size_t{N});
        std::memcpy(chars.data(), text.data(), length);
    }
    // Appends as much as fits.
    void Append(std::string_view text)
    {
        size_t room = size_t{N} - length;
        size_t n    = text.size() < room ? text.size() : room;
        std::memcpy(chars.data() + length, text.data(), n);
        length = static_cast<uint8_t>(length + n);
    }
    void Append(uint8_t c)
    {
        if (length < N) {
            chars[length++] = c;
        }
    }
    std::string_view View() const
    {
        return {reinterpret_cast<const char*>(chars.data()), length};
    }
    bool Empty() const
    {
        return length == 0;
    }
    // 1-based, as the programs count characters.
    uint8_t At(int i) const
    {
        return chars[static_cast<size_t>(i - 1)];
    }
    bool operator==(std::string_view text) const
    {
        return View() == text;
    }
};
