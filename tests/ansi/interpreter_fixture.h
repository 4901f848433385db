#pragma once

#include "ansi/ansi_parser.h"
#include "ansi/ansi_screen.h"
#include "pc/memory.h"
#include "pc_test.h"
#include "textui/console.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// A fresh PC with the console and the interpreter started, as at program
// start, and text memory zeroed. The interpreter calls below wait for
// nothing (no BEL), so the test body calls them directly.
class InterpreterTest : public PcTest {
  protected:
    void SetUp() override
    {
        PcTest::SetUp();
        ConsoleInit();
        AnsiInit();
        ZeroText();
    }

    static void ZeroText()
    {
        static const std::array<uint8_t, 0x8000> zeros{};
        pc::MemWrite({pc::kColourTextSegment, 0}, zeros.data(), 0x8000);
        pc::MemWrite({pc::kColourTextSegment, 0x8000}, zeros.data(), 0x8000);
    }

    // Cursor, attribute and highest row before a case.
    static void Start(uint16_t col, uint16_t row, uint8_t attr)
    {
        AnsiInit();
        ZeroText();
        ConsoleSetAttr(attr);
        AnsiGotoXY(static_cast<uint8_t>(col), row);
    }

    // Hands `text` to the interpreter in calls of up to 255 characters.
    static void Feed(std::string_view text)
    {
        while (!text.empty()) {
            size_t n = text.size() < 255 ? text.size() : 255;
            AnsiWrite(ShortString<255>(text.substr(0, n)));
            text.remove_prefix(n);
        }
    }

    static uint8_t CellChar(uint16_t col, uint16_t row)
    {
        return pc::MemReadByte(pc::kColourTextSegment, Offset(col, row));
    }
    static uint8_t CellAttr(uint16_t col, uint16_t row)
    {
        return pc::MemReadByte(pc::kColourTextSegment, static_cast<uint16_t>(Offset(col, row) + 1));
    }
    static void SetCell(uint16_t col, uint16_t row, uint8_t ch, uint8_t attr)
    {
        pc::MemWriteByte(pc::kColourTextSegment, Offset(col, row), ch);
        pc::MemWriteByte(pc::kColourTextSegment, static_cast<uint16_t>(Offset(col, row) + 1), attr);
    }
    static void FillRows(uint16_t first, uint16_t last, uint8_t ch, uint8_t attr)
    {
        for (uint16_t row = first; row <= last; ++row) {
            for (uint16_t col = 1; col <= 80; ++col) {
                SetCell(col, row, ch, attr);
            }
        }
    }

    // The whole 64 KiB segment, to compare before and after.
    static std::string Segment()
    {
        const uint8_t* text = pc::MemColourText();
        return std::string(reinterpret_cast<const char*>(text), 0x10000);
    }

    // Printable form of a case's input for failure messages.
    static std::string Show(std::string_view s)
    {
        std::string out;
        for (char c : s) {
            auto u = static_cast<uint8_t>(c);
            if (u == 0x1B) {
                out += "ESC";
            } else if (u < 0x20 || u >= 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "<%02X>", u);
                out += hex;
            } else {
                out += c;
            }
        }
        return out;
    }

  private:
    static uint16_t Offset(uint16_t col, uint16_t row)
    {
        return static_cast<uint16_t>((row - 1) * 160 + (col - 1) * 2);
    }
};
