#include "pc/dos_kernel.h"

#include "pc/dos_arena.h"
#include "pc/dos_codes.h"
#include "pc/dos_file_ops.h"
#include "pc/dos_folder_cache.h"
#include "pc/dos_handles.h"
#include "pc/dos_host_fs.h"
#include "pc/dos_pack_fs.h"
#include "pc/dos_paths.h"
#include "pc/dos_process.h"
#include "pc/dos_search.h"
#include "pc/memory.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace pc {
namespace {

constexpr size_t kMaxPathBytes = 256;  // a name buffer of the programs
constexpr uint8_t kLastDrive   = 26;   // drives A: to Z: may be mapped

struct KernelState {
    FarPtr dta;
};

KernelState g;

// Reads the zero-terminated name at DS:DX; false when it has no end within
// the bytes a DOS path may take.
bool ReadPath(uint16_t segment, uint16_t offset, std::string& path)
{
    path.clear();
    for (size_t i = 0; i < kMaxPathBytes; i++) {
        uint8_t c = MemReadByte(segment, static_cast<uint16_t>(offset + i));
        if (c == 0) {
            return true;
        }
        path += static_cast<char>(c);
    }
    return false;
}

void Succeed(Registers& regs)
{
    regs.carry = false;
}

void Fail(Registers& regs, uint16_t error)
{
    regs.carry = true;
    regs.ax    = error;
}

void Finish(Registers& regs, uint16_t error)
{
    if (error != 0) {
        Fail(regs, error);
    } else {
        Succeed(regs);
    }
}

// A drive number as 0 = current, 1 = A:, as 36h and 47h take it.
int DriveFromNumber(uint8_t number)
{
    return number == 0 ? DosCurrentDrive() : number - 1;
}

// 36h: 512-byte sectors, clusters of up to 128 of them, counts cut to 16
// bits; a present drive always has at least one cluster, so that it shows
// as present to a size probe.
void DiskFree(Registers& regs)
{
    int drive = DriveFromNumber(regs.dl());
    if (!DosDrivePresent(drive)) {
        regs.ax = 0xFFFF;
        return;
    }
    uint64_t total    = 0;
    uint64_t free     = 0;
    struct statvfs fs = {};
    if (DosPackFsDriveBytes(drive, total)) {
        free = 0;  // a pack as a drive: its members' total, nothing free
    } else if (fstatvfs(DosDriveRoot(drive).fd.Get(), &fs) == 0) {
        total = uint64_t{fs.f_blocks} * fs.f_frsize;
        free  = uint64_t{fs.f_bavail} * fs.f_frsize;
    }
    constexpr uint64_t kSector = 512;
    uint64_t perCluster        = 1;
    while (perCluster < 128 && total / (kSector * perCluster) > 0xFFFF) {
        perCluster *= 2;
    }
    uint64_t clusterBytes = kSector * perCluster;
    uint64_t clusters     = std::clamp<uint64_t>(total / clusterBytes, 1, 0xFFFF);
    uint64_t freeClusters = std::min<uint64_t>(free / clusterBytes, clusters);
    regs.ax               = static_cast<uint16_t>(perCluster);
    regs.bx               = static_cast<uint16_t>(freeClusters);
    regs.cx               = static_cast<uint16_t>(kSector);
    regs.dx               = static_cast<uint16_t>(clusters);
}

void CurrentDirectory(Registers& regs)
{
    int drive = DriveFromNumber(regs.dl());
    if (!DosDrivePresent(drive)) {
        Fail(regs, kDosErrInvalidDrive);
        return;
    }
    std::string text = DosDirectoryText(drive);
    MemWrite({regs.ds, regs.si}, text.data(), static_cast<uint16_t>(text.size()));
    MemWriteByte(regs.ds, static_cast<uint16_t>(regs.si + text.size()), 0);
    regs.ax = 0x0100;  // as DOS leaves it
    Succeed(regs);
}

void MakeDirectory(Registers& regs, const std::string& path)
{
    Finish(regs, DosMakeDirectory(path));
}

void RemoveDirectory(Registers& regs, const std::string& path)
{
    Finish(regs, DosRemoveDirectory(path));
}

void ChangeDirectory(Registers& regs, const std::string& path)
{
    Finish(regs, DosChangeDirectory(path));
}

void GiveHandle(Registers& regs, uint16_t error, uint16_t handle)
{
    Finish(regs, error);
    if (!regs.carry) {
        regs.ax = handle;
    }
}

void CreateFile(Registers& regs, const std::string& path)  // CX attributes; AX the handle
{
    uint16_t handle = 0;
    uint16_t error  = DosCreateFile(path, regs.cx, handle);
    GiveHandle(regs, error, handle);
}

void CreateNewFile(Registers& regs, const std::string& path)  // CX attributes; AX the handle
{
    uint16_t handle = 0;
    uint16_t error  = DosCreateNewFile(path, regs.cx, handle);
    GiveHandle(regs, error, handle);
}

void OpenFile(Registers& regs, const std::string& path)  // AL access mode; AX the handle
{
    uint16_t handle = 0;
    uint16_t error  = DosOpenFile(path, regs.al(), handle);
    GiveHandle(regs, error, handle);
}

void DeleteFile(Registers& regs, const std::string& path)
{
    Finish(regs, DosDeleteFile(path));
}

void Attributes(Registers& regs, const std::string& path)  // AL 0 get into CX, 1 set from CX
{
    if (regs.al() == 0) {
        uint16_t attributes = 0;
        Finish(regs, DosGetAttributes(path, attributes));
        if (!regs.carry) {
            regs.cx = attributes;
        }
    } else if (regs.al() == 1) {
        Finish(regs, DosSetAttributes(path, regs.cx));
    } else {
        Fail(regs, kDosErrInvalidFunction);
    }
}

void Exec(Registers& regs, const std::string& path)  // AL 0 load and run; ES:BX the parameter block
{
    if (regs.al() != 0) {
        Fail(regs, kDosErrInvalidFunction);
    } else {
        Finish(regs, DosExecProgram(path, {regs.es, regs.bx}));
        DosFolderDropAll();  // what the child did is read afresh
    }
}

void FindFirst(Registers& regs, const std::string& path)  // CL attributes
{
    Finish(regs, DosFindFirst(path, regs.cl(), g.dta));
}

void Rename(Registers& regs, const std::string& path)  // ES:DI the new name
{
    std::string to;
    if (!ReadPath(regs.es, regs.di, to)) {
        Fail(regs, kDosErrPathNotFound);
    } else {
        Finish(regs, DosRenameFile(path, to));
    }
}

// The functions that take a name at DS:DX.
struct PathCommand {
    uint8_t function;
    void (*run)(Registers& regs, const std::string& path);
};
constexpr std::array<PathCommand, 11> kPathCommands = {
    {
     {kDosFnMakeDirectory, MakeDirectory},
     {kDosFnRemoveDirectory, RemoveDirectory},
     {kDosFnChangeDirectory, ChangeDirectory},
     {kDosFnCreate, CreateFile},
     {kDosFnOpen, OpenFile},
     {kDosFnDelete, DeleteFile},
     {kDosFnAttributes, Attributes},
     {kDosFnExec, Exec},
     {kDosFnFindFirst, FindFirst},
     {kDosFnRename, Rename},
     {kDosFnCreateNew, CreateNewFile},
     }
};
static_assert(kPathCommands.size() == 11);

// Runs a function that takes a name; false for any other.
bool PathFunction(Registers& regs)
{
    const auto* command =
        std::find_if(kPathCommands.begin(), kPathCommands.end(),
                     [&](const PathCommand& c) { return c.function == regs.ah(); });
    if (command == kPathCommands.end()) {
        return false;
    }
    std::string path;
    if (!ReadPath(regs.ds, regs.dx, path)) {
        Fail(regs, kDosErrPathNotFound);
    } else {
        command->run(regs, path);
    }
    return true;
}

// The host folder the program was started in, its links resolved; empty
// when it cannot be resolved.
std::string StartFolderOf(const PowerOnOptions& options)
{
    char buffer[PATH_MAX];
    const char* folder = options.startFolder.empty() ? "." : options.startFolder.c_str();
    return realpath(folder, buffer) != nullptr ? buffer : "";
}

// The command tail for the entry the program was started with: its DOS name
// in the start directory. Nothing when the start folder lies outside every
// drive (DOS then starts elsewhere) or the entry has gone.
std::string StartTail(const std::string& entry, const std::string& startFolder)
{
    if (entry.empty() || startFolder.empty()) {
        return "";
    }
    int drive = DosCurrentDrive();
    DosPath here{drive, DosDriveDirectory(drive), ""};
    // The same folder, not merely the same name: the walk may have reached
    // another one through a link.
    WalkFolder folder;
    struct stat atFolder = {};
    struct stat atStart  = {};
    std::vector<DosEntry> entries;
    if (DosOpenFolder(here, folder) != WalkStatus::WalkOk ||
        fstat(folder.fd.Get(), &atFolder) != 0 || stat(startFolder.c_str(), &atStart) != 0 ||
        atFolder.st_dev != atStart.st_dev || atFolder.st_ino != atStart.st_ino ||
        DosListDirectory(here, entries) != 0) {
        return "";
    }
    for (const DosEntry& e : entries) {
        if (e.hostName == entry) {
            return " " + e.dosName;
        }
    }
    return "";
}

// Starts inside the pack the program was started with: a directory of the
// start folder, entered as a user would. Nothing when the start folder lies
// outside every drive or the pack has gone.
void EnterStartPack(const std::string& pack, const std::string& startFolder)
{
    std::string name = StartTail(pack, startFolder);
    if (name.empty()) {
        return;
    }
    int drive                     = DosCurrentDrive();
    std::vector<DosPathPart> dirs = DosDriveDirectory(drive);
    DosPath here{drive, dirs, name.substr(1)};
    DosEntry entry;
    if (DosFindLast(here, entry) == 0 && (entry.attr & kDosAttrDirectory) != 0) {
        dirs.push_back({entry.hostName, entry.dosName});
        DosSetDriveDirectory(drive, dirs);
    }
}

}  // namespace

bool DosKernelPowerOn(const PowerOnOptions& options, std::string& error, std::string& warning)
{
    g = KernelState{};
    DosHostFsPowerOn();
    DosPackFsPowerOn();
    DosHandlesPowerOn();
    DosSearchPowerOn();
    DosArenaPowerOn();
    bool named              = !options.startEntry.empty() || !options.startPack.empty();
    std::string startFolder = named ? StartFolderOf(options) : "";
    if (!DosPathsPowerOn(options, error, warning)) {
        return false;
    }
    EnterStartPack(options.startPack, startFolder);
    if (!DosProcessPowerOn(StartTail(options.startEntry, startFolder))) {
        error = "no room for the DOS environment";
        return false;
    }
    g.dta = {DosPsp(), 0x80};
    return true;
}

void DosKernelPowerOff()
{
    DosHandlesPowerOff();
    DosSearchPowerOn();
    DosPathsPowerOff();
    g = KernelState{};
}

void DosInt21(Registers& regs)
{
    if (PathFunction(regs)) {
        return;
    }
    uint16_t value    = 0;
    uint32_t position = 0;
    switch (regs.ah()) {
    case kDosFnSelectDrive:  // DL drive (0 = A:); AL the number of drive letters
        DosSelectDrive(regs.dl());
        regs.SetAl(kLastDrive);
        break;
    case kDosFnCurrentDrive: regs.SetAl(static_cast<uint8_t>(DosCurrentDrive())); break;
    case kDosFnSetDta: g.dta = {regs.ds, regs.dx}; break;
    case kDosFnGetDta:
        regs.es = g.dta.segment;
        regs.bx = g.dta.offset;
        break;
    case kDosFnVersion:  // AL major, AH minor; BH OEM (FFh), BL:CX serial (none)
        regs.ax = static_cast<uint16_t>(kDosVersionMajor | (kDosVersionMinor << 8));
        regs.bx = 0xFF00;
        regs.cx = 0;
        break;
    case kDosFnDiskFree: DiskFree(regs); break;
    case kDosFnClose: Finish(regs, DosCloseFile(regs.bx)); break;
    case kDosFnRead:  // BX handle, CX count, DS:DX buffer; AX bytes read
        Finish(regs, DosReadFile(regs.bx, {regs.ds, regs.dx}, regs.cx, value));
        if (!regs.carry) {
            regs.ax = value;
        }
        break;
    case kDosFnWrite:  // BX handle, CX count (0 truncates), DS:DX buffer; AX bytes written
        Finish(regs, DosWriteFile(regs.bx, {regs.ds, regs.dx}, regs.cx, value));
        if (!regs.carry) {
            regs.ax = value;
        }
        break;
    case kDosFnSeek:  // AL origin, BX handle, CX:DX offset; DX:AX the new position
        Finish(regs, DosSeekFile(regs.bx, regs.al(),
                                 (static_cast<uint32_t>(regs.cx) << 16) | regs.dx, position));
        if (!regs.carry) {
            regs.ax = static_cast<uint16_t>(position);
            regs.dx = static_cast<uint16_t>(position >> 16);
        }
        break;
    case kDosFnCurrentDirectory: CurrentDirectory(regs); break;
    case kDosFnAllocate: {  // BX paragraphs; AX the segment, or BX the largest block
        uint16_t largest = 0;
        Finish(regs, DosAllocate(regs.bx, value, largest));
        if (regs.carry) {
            regs.bx = largest;
        } else {
            regs.ax = value;
        }
        break;
    }
    case kDosFnFree: Finish(regs, DosFree(regs.es)); break;
    case kDosFnResize: {  // ES block, BX new size; BX the most it can have
        uint16_t largest = 0;
        Finish(regs, DosResize(regs.es, regs.bx, largest));
        if (regs.carry) {
            regs.bx = largest;
        }
        break;
    }
    case kDosFnChildReturnCode: regs.ax = DosChildReturnCode(); break;  // AH 0: ended normally
    case kDosFnFindNext: Finish(regs, DosFindNext(g.dta)); break;
    case kDosFnGetPsp:
    case kDosFnGetPspToo: regs.bx = DosPsp(); break;
    default: break;  // unknown functions leave the registers as they were
    }
}

}  // namespace pc
