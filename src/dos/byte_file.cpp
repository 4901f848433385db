/*
 * Reads files through DOS handle calls, the data passing through a transfer buffer in emulated
 * memory. ByteFile holds just the handle and the open flag; the position is kept by DOS, so
 * ByteRead goes on where the last seek or read stopped.
 */
#include "dos/byte_file.h"

#include "dos/runtime_internal.h"

#include <cstring>

using namespace dos_runtime;

namespace {

// The offset goes out in CX:DX and the new position comes back in DX:AX: 12345h is sent as CX = 1,
// DX = 2345h. After an error AX is the error code, so position means nothing then.
uint16_t SeekCall(const ByteFile& f, uint8_t origin, uint32_t offset, uint32_t& position)
{
    pc::Registers r;
    r.SetAh(pc::kDosFnSeek);
    r.SetAl(origin);
    r.bx     = f.handle;
    r.cx     = static_cast<uint16_t>(offset >> 16);
    r.dx     = static_cast<uint16_t>(offset);
    r        = Call(r);
    position = (static_cast<uint32_t>(r.dx) << 16) | r.ax;
    return ErrorOf(r);
}

}  // namespace

uint16_t ByteOpen(ByteFile& f, std::string_view name)
{
    if (f.open) {
        ByteClose(f);
    }
    // Cleared before the call, so a failed open leaves a closed file.
    f = ByteFile{};
    pc::Registers r;
    r.SetAl(0);  // read only: a read-only file can be looked at too
    EnsureReady();
    r = DosCallWithName(pc::kDosFnOpen, rt.name, name, r);
    if (r.carry) {
        Record(r.ax);
        return r.ax;
    }
    f.handle = r.ax;
    f.open   = true;
    return 0;
}

uint32_t ByteSize(ByteFile& f)
{
    if (!f.open) {
        Record(pc::kDosErrInvalidHandle);
        return 0;
    }
    uint32_t here    = 0;
    uint32_t end     = 0;
    uint32_t ignored = 0;
    // Moving by 0 from the current position only reports it; it is put back after the seek to the
    // end, so measuring does not disturb a read in progress.
    uint16_t error   = SeekCall(f, 1, 0, here);
    if (error == 0) {
        error = SeekCall(f, 2, 0, end);
    }
    if (error == 0) {
        error = SeekCall(f, 0, here, ignored);
    }
    if (error != 0) {
        Record(error);
        return 0;
    }
    return end;
}

uint16_t ByteSeek(ByteFile& f, uint32_t position)
{
    if (!f.open) {
        Record(pc::kDosErrInvalidHandle);
        return pc::kDosErrInvalidHandle;
    }
    uint32_t at    = 0;
    uint16_t error = SeekCall(f, 0, position, at);
    Record(error);
    return error;
}

uint16_t ByteRead(ByteFile& f, uint8_t* to, uint16_t count, uint16_t& got)
{
    got = 0;
    if (!f.open) {
        Record(pc::kDosErrInvalidHandle);
        return pc::kDosErrInvalidHandle;
    }
    EnsureReady();
    while (got < count) {
        uint16_t want =
            static_cast<uint16_t>(count - got < kTransferBytes ? count - got : kTransferBytes);
        pc::Registers r;
        r.SetAh(pc::kDosFnRead);
        r.bx = f.handle;
        r.cx = want;
        r.ds = rt.transfer.segment;
        r.dx = rt.transfer.offset;
        r    = Call(r);
        if (r.carry) {
            Record(r.ax);
            return r.ax;
        }
        pc::MemRead(rt.transfer, to + got, r.ax);
        got = static_cast<uint16_t>(got + r.ax);
        // A failure in a later piece leaves got at the bytes already delivered by the earlier
        // ones.
        if (r.ax < want) {
            break;  // the end of the file
        }
    }
    return 0;
}

void ByteClose(ByteFile& f)
{
    if (!f.open) {
        return;
    }
    pc::Registers r;
    r.SetAh(pc::kDosFnClose);
    r.bx = f.handle;
    Record(ErrorOf(Call(r)));
    // Marked closed even if DOS reports an error, so the handle is not closed a second time.
    f.open = false;
}
