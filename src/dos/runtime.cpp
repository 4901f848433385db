/*
 * Keeps the run time's shared state and turns requests about directories, files and searches into
 * INT 21h calls. Names go through NameCall, which puts them into the reserved rt.name buffer and
 * reduces the returned registers to an error code. Directory changes, deletes and renames hand
 * that code to Record as well, while searches just return it. The buffers must be reserved before
 * a name is passed, which EnsureReady sees to.
 */
#include "dos/runtime.h"

#include "dos/runtime_internal.h"

#include <cstring>

namespace dos_runtime {

RuntimeState rt;

void EnsureReady()
{
    if (!rt.ready) {
        DosRuntimeInit();
    }
}

void Record(uint16_t code)
{
    if (code != 0 && rt.lastResult == 0) {
        rt.lastResult = code;
    }
}

pc::Registers Call(pc::Registers regs)
{
    pc::Interrupt(pc::kIntDos, regs);
    return regs;
}

uint16_t ErrorOf(const pc::Registers& r)
{
    // AX is an error code only when carry is set; after a success it may hold a result.
    return r.carry ? r.ax : 0;
}

// 0 = A:.
uint8_t CurrentDrive()
{
    pc::Registers r;
    r.SetAh(pc::kDosFnCurrentDrive);
    return Call(r).al();
}

uint16_t NameCall(uint8_t function, std::string_view name, pc::Registers r)
{
    EnsureReady();
    return ErrorOf(DosCallWithName(function, rt.name, name, r));
}

uint8_t UpperAscii(uint8_t c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

void SetDta(pc::FarPtr dta)
{
    pc::Registers r;
    r.SetAh(pc::kDosFnSetDta);
    r.ds = dta.segment;
    r.dx = dta.offset;
    Call(r);
}

// Attribute at 15h, size at 1Ah, the zero-terminated name at 1Eh.
void ReadRecord(SearchRec& rec)
{
    auto at  = [&rec](uint16_t offset) { return static_cast<uint16_t>(rec.dta.offset + offset); };
    rec.attr = pc::MemReadByte(rec.dta.segment, at(0x15));
    // The size is two words, the low one first: 0200h at 1Ah and 0001h at 1Ch make 10200h, or
    // 66048 bytes.
    rec.size = pc::MemReadWord(rec.dta.segment, at(0x1A)) |
               (static_cast<uint32_t>(pc::MemReadWord(rec.dta.segment, at(0x1C))) << 16);
    rec.name = ShortString<12>();
    // Twelve characters hold a full 8.3 name such as FILENAME.EXT.
    for (uint16_t i = 0; i < 12; i++) {
        uint8_t c = pc::MemReadByte(rec.dta.segment, at(static_cast<uint16_t>(0x1E + i)));
        if (c == 0) {
            break;
        }
        rec.name.Append(c);
    }
}

}  // namespace dos_runtime

using namespace dos_runtime;

void DosRuntimeInit()
{
    // Clears the pending result and the marks of buffers in use, then reserves new areas, so it
    // belongs before the first file is opened.
    rt            = RuntimeState{};
    rt.name       = pc::MemReserveData(kDosNameBufferBytes);
    rt.name2      = pc::MemReserveData(kDosNameBufferBytes);
    rt.transfer   = pc::MemReserveData(kTransferBytes);
    rt.tail       = pc::MemReserveData(kTailBytes);
    rt.paramBlock = pc::MemReserveData(kParamBlockBytes);
    for (pc::FarPtr& b : rt.textBuffers) {
        b = pc::MemReserveData(kTextBufferBytes);
    }
    for (pc::FarPtr& d : rt.dtas) {
        d = pc::MemReserveData(kDtaBytes);
    }
    rt.ready = true;
}

uint16_t DosLastResult()
{
    uint16_t code = rt.lastResult;
    rt.lastResult = 0;
    return code;
}

ShortString<79> DosCurrentDirectory()
{
    EnsureReady();
    uint8_t drive = CurrentDrive();
    pc::Registers r;
    r.SetAh(pc::kDosFnCurrentDirectory);
    // Here 0 means the current drive, while CurrentDrive has 0 for A:.
    r.SetDl(0);
    r.ds = rt.name.segment;
    r.si = rt.name.offset;
    Call(r);
    ShortString<79> text;
    // DOS gives the path without a drive or a leading backslash, so both are put in front: drive 2
    // and ART become C:\ART.
    text.Append(static_cast<uint8_t>('A' + drive));
    text.Append(":\\");
    for (uint16_t i = 0; i < kDosNameBufferBytes; i++) {
        uint8_t c = pc::MemReadByte(rt.name.segment, static_cast<uint16_t>(rt.name.offset + i));
        if (c == 0) {
            break;
        }
        text.Append(c);
    }
    return text;
}

uint16_t DosChangeDirectory(std::string_view name)
{
    EnsureReady();
    if (name.empty()) {
        Record(pc::kDosErrPathNotFound);
        return pc::kDosErrPathNotFound;
    }
    if (name.size() >= 2 && name[1] == ':') {
        // The letter becomes a number from 0: "d:\games" gives 'D' - 'A' = 3.
        uint8_t wanted = static_cast<uint8_t>(UpperAscii(static_cast<uint8_t>(name[0])) - 'A');
        uint8_t before = CurrentDrive();
        pc::Registers r;
        r.SetAh(pc::kDosFnSelectDrive);
        r.SetDl(wanted);
        Call(r);
        // Selecting a drive reports no error, so the current drive is read back to see whether the
        // change took place.
        if (CurrentDrive() != wanted) {
            Record(pc::kDosErrInvalidDrive);
            return pc::kDosErrInvalidDrive;
        }
        if (name.size() == 2) {
            return 0;
        }
        // Changing the directory of a drive does not select that drive in DOS, which is why the
        // two steps are separate.
        uint16_t error = NameCall(pc::kDosFnChangeDirectory, name);
        if (error != 0) {
            // A failed change leaves the drive as it was, too.
            pc::Registers back;
            back.SetAh(pc::kDosFnSelectDrive);
            back.SetDl(before);
            Call(back);
            Record(error);
        }
        return error;
    }
    uint16_t error = NameCall(pc::kDosFnChangeDirectory, name);
    Record(error);
    return error;
}

int32_t DosDiskSize(uint8_t drive)
{
    pc::Registers r;
    r.SetAh(pc::kDosFnDiskFree);
    r.SetDl(drive);
    r = Call(r);
    // AX is FFFFh for a drive that is not there. Otherwise AX, CX and DX are sectors per cluster,
    // bytes per sector and clusters on the disk, so the product is the whole size and not the free
    // space.
    if (r.ax == 0xFFFF) {
        return -1;
    }
    // DOS sizes are signed 32-bit: a large disk shows as the largest size.
    uint64_t bytes = uint64_t{r.ax} * r.cx * r.dx;
    // With 65535 clusters of 64 sectors of 512 bytes, 2147450880 passes unchanged; with 128
    // sectors, 4294901760 is returned as 2147483647.
    return static_cast<int32_t>(bytes > 0x7FFFFFFF ? 0x7FFFFFFF : bytes);
}

uint16_t DosDeleteFile(std::string_view name)
{
    uint16_t error = NameCall(pc::kDosFnDelete, name);
    Record(error);
    return error;
}

uint16_t DosRenameFile(std::string_view from, std::string_view to)
{
    EnsureReady();
    // The new name needs a buffer of its own, because NameCall fills rt.name with the old one.
    DosPutName(rt.name2, to);
    pc::Registers r;
    r.es           = rt.name2.segment;
    r.di           = rt.name2.offset;
    uint16_t error = NameCall(pc::kDosFnRename, from, r);
    Record(error);
    return error;
}

uint16_t DosFindFirst(std::string_view mask, uint8_t attributes, SearchRec& rec)
{
    EnsureReady();
    // Segment 0 marks a record that has not searched yet. It keeps its area for later searches,
    // and after the eighth area the index starts again at the first.
    if (rec.dta.segment == 0) {
        // Each record has a transfer area of its own, so searches can nest.
        rec.dta    = rt.dtas[rt.nextDta];
        rt.nextDta = (rt.nextDta + 1) % kDtaCount;
    }
    // DOS has one current transfer address, and another record's search may have moved it, so it
    // is set before each search call.
    SetDta(rec.dta);
    pc::Registers r;
    r.cx           = attributes;
    uint16_t error = NameCall(pc::kDosFnFindFirst, mask, r);
    // On an error attr, size and name keep their former values.
    if (error == 0) {
        ReadRecord(rec);
    }
    return error;
}

uint16_t DosFindNext(SearchRec& rec)
{
    // A record without an area has no search to go on with.
    if (rec.dta.segment == 0) {
        return pc::kDosErrNoMoreFiles;
    }
    SetDta(rec.dta);
    pc::Registers r;
    r.SetAh(pc::kDosFnFindNext);
    uint16_t error = ErrorOf(Call(r));
    if (error == 0) {
        ReadRecord(rec);
    }
    return error;
}

uint16_t DosVersion()
{
    pc::Registers r;
    r.SetAh(pc::kDosFnVersion);
    return Call(r).ax;
}
