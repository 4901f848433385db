/*
 * Turns names, handles and buffers into DOS register sets, and the carry flag back into error
 * codes. Calls that take a name go through NameCall, which first places it in emulated memory;
 * reads and writes share TransferCall. Report stores the outcome through a pointer, which leads to
 * this unit's own variable until DosSetResultVars redirects it.
 */
#include "dos/dos_files.h"

#include "dos/dos_name.h"
#include "pc/dos_codes.h"
#include "pc/interrupts.h"

namespace {

constexpr uint16_t kDtaSize = 0x1A;  // offset of the size in a search record

// The results are reached by pointer so that a program can have them put into variables of its
// own; those must live as long as calls are made here.
struct FilesState {
    pc::FarPtr name;     // zero-terminated names for DOS
    pc::FarPtr newName;  // the second name of a rename
    uint16_t ownCount = 0;
    uint16_t ownError = 0;
    uint16_t* count   = &ownCount;
    uint16_t* error   = &ownError;
};

FilesState files;

void EnsureBuffers()
{
    // Segment 0 marks the buffers as not yet reserved, so a call made before DosFilesInit works
    // too.
    if (files.name.segment == 0) {
        files.name    = pc::MemReserveData(kDosNameBufferBytes);
        files.newName = pc::MemReserveData(kDosNameBufferBytes);
    }
}

// Calls DOS with the name at DS:DX; the registers come back.
pc::Registers NameCall(uint8_t function, const ShortString<255>& name, pc::Registers r = {})
{
    EnsureBuffers();
    return DosCallWithName(function, files.name, name.View(), r);
}

// AX is an error code only when carry is set; otherwise it holds the function's own result, such
// as a handle, and must not be stored as an error.
uint16_t Report(const pc::Registers& r)
{
    *files.error = r.carry ? r.ax : 0;
    return *files.error;
}

uint16_t DirectoryCall(uint8_t function, const ShortString<255>& name)
{
    if (name.Empty()) {
        *files.error = 0;
        return 0;
    }
    return Report(NameCall(function, name));
}

// The registers bring in what the function needs besides the name, such as the attribute in CX,
// and then take the reply. A failed call has its error code in AX, which must not pass for a
// handle.
uint16_t HandleCall(uint8_t function, const ShortString<255>& name, pc::Registers r,
                    uint16_t& handle)
{
    r      = NameCall(function, name, r);
    handle = r.carry ? 0 : r.ax;
    return Report(r);
}

// A short transfer is no error: writing 512 bytes to a disk with room for 100 gives count 100 and
// error 0, so the caller has to compare the count with its request. A read at the end of the file
// gives 0 for both.
uint16_t TransferCall(uint8_t function, uint16_t handle, pc::FarPtr buffer, uint16_t count)
{
    pc::Registers r;
    r.SetAh(function);
    r.bx = handle;
    r.cx = count;
    r.ds = buffer.segment;
    r.dx = buffer.offset;
    pc::Interrupt(pc::kIntDos, r);
    *files.count = r.carry ? 0 : r.ax;
    return Report(r);
}

}  // namespace

void DosFilesInit()
{
    files       = FilesState{};
    // The default pointers of the temporary aim at its own members, and the assignment copies them
    // as they are. Without these two lines Report would write through pointers to an object that
    // is gone.
    files.count = &files.ownCount;
    files.error = &files.ownError;
    EnsureBuffers();
}

void DosSetResultVars(uint16_t& count, uint16_t& error)
{
    files.count = &count;
    files.error = &error;
}

bool DosFileExists(const ShortString<255>& name)
{
    if (name.Empty()) {
        return true;
    }
    pc::Registers r;
    r.cx = 0;
    return !NameCall(pc::kDosFnFindFirst, name, r).carry;
}

void DosDelete(const ShortString<255>& name)
{
    NameCall(pc::kDosFnDelete, name);
}

uint16_t DosMakeDirectory(const ShortString<255>& name)
{
    return DirectoryCall(pc::kDosFnMakeDirectory, name);
}

uint16_t DosSetDirectory(const ShortString<255>& name)
{
    return DirectoryCall(pc::kDosFnChangeDirectory, name);
}

uint16_t DosRemoveDirectory(const ShortString<255>& name)
{
    return DirectoryCall(pc::kDosFnRemoveDirectory, name);
}

uint16_t DosCreateFile(const ShortString<255>& name, uint16_t& handle)
{
    pc::Registers r;
    r.cx = pc::kDosAttrArchive;
    return HandleCall(pc::kDosFnCreate, name, r, handle);
}

uint16_t DosOpenFile(const ShortString<255>& name, uint16_t& handle)
{
    pc::Registers r;
    r.SetAl(2);  // read and write, compatibility sharing
    return HandleCall(pc::kDosFnOpen, name, r, handle);
}

void DosCloseFile(uint16_t handle)
{
    pc::Registers r;
    r.SetAh(pc::kDosFnClose);
    r.bx = handle;
    pc::Interrupt(pc::kIntDos, r);
}

uint16_t DosReadFile(uint16_t handle, pc::FarPtr buffer, uint16_t count)
{
    return TransferCall(pc::kDosFnRead, handle, buffer, count);
}

// A count of 0 does not leave the file alone: DOS then sets its length to the current position.
uint16_t DosWriteFile(uint16_t handle, pc::FarPtr buffer, uint16_t count)
{
    return TransferCall(pc::kDosFnWrite, handle, buffer, count);
}

void DosTruncateFile(uint16_t handle)
{
    pc::Registers r;
    r.SetAh(pc::kDosFnWrite);
    r.bx = handle;
    // Writing zero bytes sets the length: with the position at 100, a file of 500 bytes keeps its
    // first 100.
    r.cx = 0;
    pc::Interrupt(pc::kIntDos, r);
}

uint16_t DosSeekFile(uint16_t handle, int32_t offset, uint8_t origin)
{
    pc::Registers r;
    r.SetAh(pc::kDosFnSeek);
    // DOS counts origins from 0: start, position, end.
    r.SetAl(origin == kSeekFromStart ? 0 : origin == kSeekFromEnd ? 2 : 1);
    r.bx          = handle;
    // A negative offset travels as its two's complement bits: -1 becomes CX = FFFFh, DX = FFFFh,
    // one byte back from the end or from the current position.
    uint32_t bits = static_cast<uint32_t>(offset);
    r.cx          = static_cast<uint16_t>(bits >> 16);
    r.dx          = static_cast<uint16_t>(bits);
    pc::Interrupt(pc::kIntDos, r);
    return Report(r);
}

uint16_t DosGetAttributes(const ShortString<255>& name, uint16_t& attributes)
{
    pc::Registers r;
    r.SetAl(0);
    r = NameCall(pc::kDosFnAttributes, name, r);
    if (!r.carry) {
        attributes = r.cx;
    }
    return Report(r);
}

uint16_t DosSetAttributes(const ShortString<255>& name, uint16_t attributes)
{
    pc::Registers r;
    r.SetAl(1);
    r.cx = attributes;
    return Report(NameCall(pc::kDosFnAttributes, name, r));
}

uint16_t DosRename(const ShortString<255>& oldName, const ShortString<255>& newName)
{
    EnsureBuffers();
    // DOS needs both names at once, the old one at DS:DX and the new one at ES:DI, so the new name
    // has a buffer that NameCall does not overwrite.
    DosPutName(files.newName, newName.View());
    pc::Registers r;
    r.es = files.newName.segment;
    r.di = files.newName.offset;
    return Report(NameCall(pc::kDosFnRename, oldName, r));
}

uint32_t DosFileSize(const ShortString<255>& name)
{
    pc::Registers r;
    r.cx = pc::kDosAttrArchive;
    if (NameCall(pc::kDosFnFindFirst, name, r).carry) {
        return 0;
    }
    // The search record lies in the transfer area, whose address DOS returns in ES:BX. Its size
    // field is two words, low word first: 2345h and 1 give 12345h, or 74565 bytes.
    pc::Registers dta;
    dta.SetAh(pc::kDosFnGetDta);
    pc::Interrupt(pc::kIntDos, dta);
    uint16_t low  = pc::MemReadWord(dta.es, static_cast<uint16_t>(dta.bx + kDtaSize));
    uint16_t high = pc::MemReadWord(dta.es, static_cast<uint16_t>(dta.bx + kDtaSize + 2));
    return (static_cast<uint32_t>(high) << 16) | low;
}
