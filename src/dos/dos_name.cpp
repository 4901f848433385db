/*
 * Puts a name with its zero byte into emulated memory and raises INT 21h with DS:DX pointing at
 * it.
 */
#include "dos/dos_name.h"

#include "pc/dos_codes.h"

void DosPutName(pc::FarPtr buffer, std::string_view name)
{
    uint16_t n = static_cast<uint16_t>(
        name.size() < kDosNameBufferBytes - 1 ? name.size() : kDosNameBufferBytes - 1);
    pc::MemWrite(buffer, name.data(), n);
    pc::MemWriteByte(buffer.segment, static_cast<uint16_t>(buffer.offset + n), 0);
}

pc::Registers DosCallWithName(uint8_t function, pc::FarPtr buffer, std::string_view name,
                              pc::Registers r)
{
    // AH, DS and DX are set on top of the caller's registers, so whatever r held there is lost.
    DosPutName(buffer, name);
    r.SetAh(function);
    r.ds = buffer.segment;
    r.dx = buffer.offset;
    pc::Interrupt(pc::kIntDos, r);
    return r;
}
