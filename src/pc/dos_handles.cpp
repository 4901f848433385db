#include "pc/dos_handles.h"

#include "host/host.h"
#include "pc/dos_codes.h"
#include "pc/dos_folder_cache.h"
#include "pc/dos_host_folder.h"
#include "pc/dos_names.h"
#include "pc/dos_pack_fs.h"
#include "pc/dos_paths.h"
#include "pc/machine.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pc {
namespace {

// One open file; the descriptor is owned here and closed with the handle.
// A member of a pack has no descriptor: its bytes, held in memory, are read
// from `position`.
struct OpenFile {
    int fd         = -1;
    uint8_t access = 0;  // 0 read, 1 write, 2 both
    DosPackContent member;
    uint64_t position = 0;

    bool InUse() const
    {
        return fd >= 0 || member.bytes != nullptr;
    }
    std::string hostPath;  // what the host is told of a file written, never opened again
    bool written = false;  // created or written to: the host hears of it at the close

    OpenFile()                           = default;
    OpenFile(const OpenFile&)            = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile()
    {
        Close();
    }
    void Close()
    {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
        member   = {};
        position = 0;
        hostPath.clear();
        written = false;
    }
};

struct HandlesState {
    std::array<OpenFile, kDosHandleCount> files;
};

HandlesState g;

bool IsStandardHandle(uint16_t handle)
{
    return handle < kDosFirstFileHandle;
}

OpenFile* FileOf(uint16_t handle)
{
    if (handle >= kDosHandleCount || !g.files[handle].InUse()) {
        return nullptr;
    }
    return &g.files[handle];
}

uint16_t TakeHandle(int fd, uint8_t access, std::string hostPath, bool created, uint16_t& handle)
{
    for (uint16_t h = kDosFirstFileHandle; h < kDosHandleCount; h++) {
        if (!g.files[h].InUse()) {
            g.files[h].fd       = fd;
            g.files[h].access   = access;
            g.files[h].hostPath = std::move(hostPath);
            g.files[h].written  = created;
            handle              = h;
            return 0;
        }
    }
    close(fd);
    return kDosErrTooManyOpenFiles;
}

uint16_t TakeMemberHandle(DosPackContent member, uint16_t& handle)
{
    for (uint16_t h = kDosFirstFileHandle; h < kDosHandleCount; h++) {
        if (!g.files[h].InUse()) {
            g.files[h].member   = std::move(member);
            g.files[h].access   = 0;
            g.files[h].position = 0;
            handle              = h;
            return 0;
        }
    }
    return kDosErrTooManyOpenFiles;
}

// Reads a member from memory. Past what could be read (a member past the
// limit, or damaged further in) but short of its end, reading fails as a
// host read error does: a short count, or 5 when nothing was read.
uint16_t ReadMember(OpenFile& f, std::vector<uint8_t>& data, size_t& done)
{
    const std::vector<uint8_t>& bytes = *f.member.bytes;
    uint64_t end                      = std::min<uint64_t>(f.position + data.size(), f.member.size);
    uint64_t held                     = std::min<uint64_t>(end, bytes.size());
    done = f.position < held ? static_cast<size_t>(held - f.position) : 0;
    if (done > 0) {
        std::copy_n(bytes.begin() + static_cast<long>(f.position), done, data.begin());
    }
    f.position += done;
    if (done == 0 && f.position < end) {
        return kDosErrAccessDenied;
    }
    return 0;
}

// Opens an entry the kernel found, refusing anything that is not a regular
// file by the time it is open (it may have been replaced meanwhile).
int OpenRegular(const DosPath& path, const std::string& hostName, int flags)
{
    WalkFolder folder;
    HostFd fd;
    bool opened = DosOpenFolder(path, folder) == WalkStatus::WalkOk;
    if (!opened || DosWalkOpen(DosDriveRoot(path.drive), folder, hostName,
                               flags | O_NONBLOCK | O_NOCTTY, fd) != WalkStatus::WalkOk) {
        if (errno != EACCES) {
            errno = ENOENT;
        }
        return -1;
    }
    struct stat st = {};
    if (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        errno = EACCES;
        return -1;
    }
    int status = fcntl(fd.Get(), F_GETFL);
    if (status >= 0) {
        fcntl(fd.Get(), F_SETFL, status & ~O_NONBLOCK);
    }
    return fd.Release();
}

// A new entry of the name, never through a link: O_EXCL and O_NOFOLLOW
// refuse any host entry of that name, shown to DOS or not.
int CreateNew(const DosPath& path, const std::string& name, uint16_t attributes)
{
    WalkFolder folder;
    if (DosOpenFolder(path, folder) != WalkStatus::WalkOk) {
        errno = ENOENT;
        return -1;
    }
    mode_t mode = (attributes & kDosAttrReadOnly) != 0 ? 0444 : 0666;
    int fd      = openat(folder.fd.Get(), name.c_str(),
                         O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
    DosFolderDropAll();
    return fd;
}

bool IsFullDisk(int error)
{
    return error == ENOSPC || error == EFBIG || error == EDQUOT;
}

// What both creates check first: a file's attributes, and a path that
// names an entry in a folder that exists.
uint16_t ResolveForCreate(std::string_view path, uint16_t attributes, DosPath& p)
{
    if ((attributes & (kDosAttrVolume | kDosAttrDirectory)) != 0) {
        return kDosErrAccessDenied;
    }
    if (uint16_t e = DosResolvePath(path, p); e != 0) {
        return e;
    }
    return p.last.empty() ? kDosErrPathNotFound : 0;
}

}  // namespace

void DosHandlesPowerOn()
{
    DosHandlesPowerOff();
}

void DosHandlesPowerOff()
{
    for (OpenFile& f : g.files) {
        f.Close();
    }
}

uint16_t DosCreateFile(std::string_view path, uint16_t attributes, uint16_t& handle)
{
    handle = 0;
    DosPath p;
    if (uint16_t e = ResolveForCreate(path, attributes, p); e != 0) {
        return e;
    }
    if (DosPackFsHolds(p.drive, p.dirs)) {
        return kDosErrAccessDenied;  // a pack is read-only
    }
    DosEntry entry;
    int fd = -1;
    std::string hostPath;
    if (DosFindLast(p, entry) == 0) {
        // DOS replaces only ordinary files: not hidden, system or read-only ones.
        constexpr uint8_t kKept =
            kDosAttrDirectory | kDosAttrSystem | kDosAttrReadOnly | kDosAttrHidden;
        if ((entry.attr & kKept) != 0) {
            return kDosErrAccessDenied;
        }
        fd = OpenRegular(p, entry.hostName, O_RDWR | O_TRUNC);
        DosFolderDropAll();
        hostPath = DosHostPathText(p, entry.hostName);
    } else {
        std::string name = DosHostSpelling(DosCreationName(p.last));
        if (name.empty()) {
            return kDosErrPathNotFound;
        }
        fd       = CreateNew(p, name, attributes);
        hostPath = DosHostPathText(p, name);
    }
    if (fd < 0) {
        return errno == ENOENT ? kDosErrPathNotFound : kDosErrAccessDenied;
    }
    return TakeHandle(fd, 2, std::move(hostPath), true, handle);
}

uint16_t DosCreateNewFile(std::string_view path, uint16_t attributes, uint16_t& handle)
{
    handle = 0;
    DosPath p;
    if (uint16_t e = ResolveForCreate(path, attributes, p); e != 0) {
        return e;
    }
    DosEntry entry;
    if (DosFindLast(p, entry) == 0) {
        return kDosErrFileExists;
    }
    if (DosPackFsHolds(p.drive, p.dirs)) {
        return kDosErrAccessDenied;
    }
    std::string name = DosHostSpelling(DosCreationName(p.last));
    if (name.empty()) {
        return kDosErrPathNotFound;
    }
    int fd = CreateNew(p, name, attributes);
    if (fd < 0) {
        return errno == EEXIST   ? kDosErrFileExists
               : errno == ENOENT ? kDosErrPathNotFound
                                 : kDosErrAccessDenied;
    }
    return TakeHandle(fd, 2, DosHostPathText(p, name), true, handle);
}

uint16_t DosOpenFile(std::string_view path, uint8_t access, uint16_t& handle)
{
    handle = 0;
    access &= 0x07;  // the sharing bits mean nothing on one machine
    if (access > 2) {
        return kDosErrInvalidAccess;
    }
    DosPath p;
    DosEntry entry;
    if (uint16_t e = DosResolveEntry(path, p, entry); e != 0) {
        return e;
    }
    if ((entry.attr & (kDosAttrDirectory | kDosAttrSystem)) != 0 ||
        (access != 0 && (entry.attr & kDosAttrReadOnly) != 0)) {
        return kDosErrAccessDenied;
    }
    if (DosPackFsHolds(p.drive, p.dirs)) {
        // The member is read into memory once, for this open.
        DosPackContent member;
        if (uint16_t e = DosPackFsRead(p.drive, p.dirs, entry.hostName, member); e != 0) {
            return e;
        }
        return TakeMemberHandle(std::move(member), handle);
    }
    constexpr int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
    int fd                 = OpenRegular(p, entry.hostName, kFlags[access]);
    std::string hostPath   = DosHostPathText(p, entry.hostName);
    if (fd < 0) {
        return errno == ENOENT ? kDosErrFileNotFound : kDosErrAccessDenied;
    }
    return TakeHandle(fd, access, std::move(hostPath), false, handle);
}

uint16_t DosCloseFile(uint16_t handle)
{
    if (IsStandardHandle(handle)) {
        return 0;
    }
    OpenFile* f = FileOf(handle);
    if (f == nullptr) {
        return kDosErrInvalidHandle;
    }
    bool written     = f->written;
    std::string path = f->hostPath;
    f->Close();
    if (written) {
        PcHost().FileWritten(path);
    }
    return 0;
}

uint16_t DosReadFile(uint16_t handle, FarPtr buffer, uint16_t count, uint16_t& got)
{
    got = 0;
    if (IsStandardHandle(handle)) {
        return 0;  // no console input through DOS here: the end at once
    }
    OpenFile* f = FileOf(handle);
    if (f == nullptr) {
        return kDosErrInvalidHandle;
    }
    if (f->access == 1) {
        return kDosErrAccessDenied;
    }
    std::vector<uint8_t> data(count);
    size_t done = 0;
    if (f->member.bytes != nullptr) {
        if (uint16_t e = ReadMember(*f, data, done); e != 0) {
            return e;
        }
    }
    while (f->fd >= 0 && done < count) {
        ssize_t n = read(f->fd, data.data() + done, count - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            if (done == 0) {
                return kDosErrAccessDenied;
            }
            break;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    MemWrite(buffer, data.data(), static_cast<uint16_t>(done));
    got = static_cast<uint16_t>(done);
    return 0;
}

uint16_t DosWriteFile(uint16_t handle, FarPtr buffer, uint16_t count, uint16_t& written)
{
    written = 0;
    if (IsStandardHandle(handle)) {
        return kDosErrAccessDenied;  // the console is the BIOS's, not a DOS stream here
    }
    OpenFile* f = FileOf(handle);
    if (f == nullptr) {
        return kDosErrInvalidHandle;
    }
    if (f->access == 0) {
        return kDosErrAccessDenied;
    }
    DosFolderDropAll();  // its size and time change, wherever it is listed
    f->written = true;
    if (count == 0) {
        off_t here = lseek(f->fd, 0, SEEK_CUR);
        if (here < 0 || ftruncate(f->fd, here) != 0) {
            return kDosErrAccessDenied;
        }
        return 0;
    }
    std::vector<uint8_t> data(count);
    MemRead(buffer, data.data(), count);
    size_t done = 0;
    while (done < count) {
        ssize_t n = write(f->fd, data.data() + done, count - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            if (IsFullDisk(errno) || done > 0) {
                break;  // a short count tells the program the disk is full
            }
            return kDosErrWriteFault;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    written = static_cast<uint16_t>(done);
    return 0;
}

uint16_t DosSeekFile(uint16_t handle, uint8_t origin, uint32_t offset, uint32_t& position)
{
    position    = 0;
    OpenFile* f = FileOf(handle);
    if (f == nullptr) {
        return IsStandardHandle(handle) ? 0 : kDosErrInvalidHandle;
    }
    off_t target = 0;
    if (f->member.bytes != nullptr) {
        off_t base =
            origin == 1 ? static_cast<off_t>(f->position) : static_cast<off_t>(f->member.size);
        target = origin == 0 ? static_cast<off_t>(offset) : base + static_cast<int32_t>(offset);
        if (origin > 2 || target < 0 || target > off_t{0xFFFFFFFF}) {
            return kDosErrInvalidFunction;
        }
        f->position = static_cast<uint64_t>(target);
        position    = static_cast<uint32_t>(target);
        return 0;
    }
    if (origin == 0) {
        target = static_cast<off_t>(offset);
    } else if (origin == 1 || origin == 2) {
        off_t base = lseek(f->fd, 0, origin == 1 ? SEEK_CUR : SEEK_END);
        if (base < 0) {
            return kDosErrAccessDenied;
        }
        target = base + static_cast<int32_t>(offset);
    } else {
        return kDosErrInvalidFunction;
    }
    // A position DOS cannot report (past 4 GiB - 1) is refused, not clamped.
    if (target < 0 || target > off_t{0xFFFFFFFF} || lseek(f->fd, target, SEEK_SET) < 0) {
        return kDosErrInvalidFunction;
    }
    position = static_cast<uint32_t>(std::min<off_t>(target, 0xFFFFFFFF));
    return 0;
}

}  // namespace pc
