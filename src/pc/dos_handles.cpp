#include "pc/dos_handles.h"

#include "pc/dos_names.h"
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
struct OpenFile {
    int fd         = -1;
    uint8_t access = 0;  // 0 read, 1 write, 2 both
    std::string hostPath;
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
    if (handle >= kDosHandleCount || g.files[handle].fd < 0) {
        return nullptr;
    }
    return &g.files[handle];
}

uint16_t TakeHandle(int fd, uint8_t access, std::string hostPath, bool created, uint16_t& handle)
{
    for (uint16_t h = kDosFirstFileHandle; h < kDosHandleCount; h++) {
        if (g.files[h].fd < 0) {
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

// Opens an entry the kernel found, refusing anything that is not a regular
// file by the time it is open (it may have been replaced meanwhile).
int OpenRegular(const std::string& path, int flags)
{
    int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat st = {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EACCES;
        return -1;
    }
    int status = fcntl(fd, F_GETFL);
    if (status >= 0) {
        fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    }
    return fd;
}

std::string EntryPath(const DosPath& path, const std::string& hostName)
{
    std::string folder = DosHostFolder(path);
    return folder.back() == '/' ? folder + hostName : folder + "/" + hostName;
}

bool IsFullDisk(int error)
{
    return error == ENOSPC || error == EFBIG || error == EDQUOT;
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
    if ((attributes & (kDosAttrVolume | kDosAttrDirectory)) != 0) {
        return kDosErrAccessDenied;
    }
    DosPath p;
    if (uint16_t e = DosResolvePath(path, p); e != 0) {
        return e;
    }
    if (p.last.empty()) {
        return kDosErrPathNotFound;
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
        hostPath = EntryPath(p, entry.hostName);
        fd       = OpenRegular(hostPath, O_RDWR | O_TRUNC);
    } else {
        std::string name = DosCreationName(p.last);
        if (name.empty()) {
            return kDosErrPathNotFound;
        }
        // O_EXCL: a dangling link of that name is never followed out of the drive.
        mode_t mode = (attributes & kDosAttrReadOnly) != 0 ? 0444 : 0666;
        hostPath    = EntryPath(p, name);
        fd = open(hostPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
    }
    if (fd < 0) {
        return errno == ENOENT ? kDosErrPathNotFound : kDosErrAccessDenied;
    }
    return TakeHandle(fd, 2, std::move(hostPath), true, handle);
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
    constexpr int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
    std::string hostPath   = EntryPath(p, entry.hostName);
    int fd                 = OpenRegular(hostPath, kFlags[access]);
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
    while (done < count) {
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
    if (target < 0 || lseek(f->fd, target, SEEK_SET) < 0) {
        return kDosErrInvalidFunction;
    }
    position = static_cast<uint32_t>(std::min<off_t>(target, 0xFFFFFFFF));
    return 0;
}

}  // namespace pc
