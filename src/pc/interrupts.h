#pragma once

#include <cstdint>

// Software interrupts: the BIOS (10h video, 15h system, 16h keyboard), DOS
// (21h) and the multiplex interrupt (2Fh), called with a register block.
namespace pc {

struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    uint16_t si = 0, di = 0, bp = 0;
    uint16_t ds = 0, es = 0;
    bool carry = false;  // DOS signals failure with the carry flag; AX holds the code
    bool zero  = false;  // the zero flag: keyboard test 16h/01h sets it when no key waits

    uint8_t al() const
    {
        return static_cast<uint8_t>(ax);
    }
    uint8_t ah() const
    {
        return static_cast<uint8_t>(ax >> 8);
    }
    uint8_t bl() const
    {
        return static_cast<uint8_t>(bx);
    }
    uint8_t bh() const
    {
        return static_cast<uint8_t>(bx >> 8);
    }
    uint8_t cl() const
    {
        return static_cast<uint8_t>(cx);
    }
    uint8_t ch() const
    {
        return static_cast<uint8_t>(cx >> 8);
    }
    uint8_t dl() const
    {
        return static_cast<uint8_t>(dx);
    }
    uint8_t dh() const
    {
        return static_cast<uint8_t>(dx >> 8);
    }
    void SetAl(uint8_t v)
    {
        ax = static_cast<uint16_t>((ax & 0xFF00) | v);
    }
    void SetAh(uint8_t v)
    {
        ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8));
    }
    void SetBl(uint8_t v)
    {
        bx = static_cast<uint16_t>((bx & 0xFF00) | v);
    }
    void SetBh(uint8_t v)
    {
        bx = static_cast<uint16_t>((bx & 0x00FF) | (v << 8));
    }
    void SetCl(uint8_t v)
    {
        cx = static_cast<uint16_t>((cx & 0xFF00) | v);
    }
    void SetCh(uint8_t v)
    {
        cx = static_cast<uint16_t>((cx & 0x00FF) | (v << 8));
    }
    void SetDl(uint8_t v)
    {
        dx = static_cast<uint16_t>((dx & 0xFF00) | v);
    }
    void SetDh(uint8_t v)
    {
        dx = static_cast<uint16_t>((dx & 0x00FF) | (v << 8));
    }
};

// Runs the handler of `vector`; an unhandled vector or function leaves the
// registers unchanged, as an IRET stub would.
void Interrupt(uint8_t vector, Registers& regs);

}  // namespace pc
