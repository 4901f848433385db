#include "pc/dos_host_folder.h"

#include "pc/dos_codes.h"
#include "pc/dos_pack_fs.h"

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <sys/statvfs.h>
#include <unistd.h>

namespace pc {
namespace {

// Walk steps a listing allows each of its entries on average, besides the
// one resolution's bound (a link to "pics/a.ans" takes two).
constexpr long kListingStepsPerEntry = 64;

int64_t Ns(const timespec& t)
{
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Whether the file system of the entry `name` of `dirFd` ("." the folder
// itself) is mounted read-only, asked once per device in a listing.
class MountFlags {
  public:
    bool ReadOnly(dev_t device, int dirFd, const char* name)
    {
        auto known = byDevice.find(device);
        if (known != byDevice.end()) {
            return known->second;
        }
        struct statvfs vfs = {};
        HostFd at(openat(dirFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
        bool readOnly = at.Valid() && fstatvfs(at.Get(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY);
        byDevice.emplace(device, readOnly);
        return readOnly;
    }

  private:
    std::map<dev_t, bool> byDevice;
};

// The entry's status with its link followed and its attributes; false for
// an entry we may not look at, a broken link or one out of the drive, or
// a link that needs more steps than `budget` has left.
bool Examine(const WalkDrive& drive, const WalkFolder& folder, const std::string& name,
             MountFlags& mounts, DosEntry& out, WalkBudget* budget = nullptr)
{
    struct stat st = {};
    if (fstatat(folder.fd.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    bool readOnly = false;
    if (S_ISLNK(st.st_mode)) {
        WalkEntry e;
        if (DosWalkEntry(drive, folder, name, e, budget) != WalkStatus::WalkOk) {
            return false;
        }
        st = e.st;
        readOnly =
            mounts.ReadOnly(st.st_dev, e.folder.fd.Get(), e.name.empty() ? "." : e.name.c_str());
    } else {
        readOnly = mounts.ReadOnly(st.st_dev, folder.fd.Get(), name.c_str());
    }
    // Opened as the walk opens it, a link inside the drive followed.
    bool pack    = DosPackFsIsPack(drive, folder, name, st);
    out.hostName = name;
    out.attr     = DosAttributesOf(name, st, readOnly);
    out.size =
        S_ISREG(st.st_mode) ? static_cast<uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF)) : 0;
    if (pack) {
        // A pack is a directory to DOS, and a read-only one.
        out.attr = static_cast<uint8_t>((out.attr & kDosAttrHidden) | kDosAttrDirectory |
                                        kDosAttrReadOnly);
        out.size = 0;
    }
    DosPackTime(st.st_mtime, out.time, out.date);
    return true;
}

}  // namespace

std::string DosHostFolderKey(const WalkDrive& drive, const WalkFolder& folder)
{
    std::string key = drive.realPath;
    for (const std::string& part : folder.below) {
        key += '/' + part;
    }
    return key;
}

std::string DosHostFolder::Key() const
{
    return DosHostFolderKey(drive, folder);
}

bool DosHostFolder::Stamp(DosFolderStamp& out) const
{
    struct stat st = {};
    if (fstat(folder.fd.Get(), &st) != 0) {
        return false;
    }
    out.device   = st.st_dev;
    out.inode    = st.st_ino;
    out.modified = Ns(st.st_mtim);
    out.changed  = Ns(st.st_ctim);
    // Whole seconds: a file system that keeps no finer time (2 s on FAT).
    // Otherwise the kernel stamps changes from a clock of one tick, 10 ms
    // at the slowest.
    bool wholeSeconds = st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0;
    out.tickNs        = wholeSeconds ? 2000000000 : 10000000;
    return true;
}

bool DosHostFolder::Entries(std::vector<DosEntry>& out) const
{
    out.clear();
    std::vector<std::string> names;
    if (!DosWalkNames(folder, names)) {
        return false;
    }
    // The links of a listing share one bound, ample for links that name a
    // place: a crafted folder of costly ones then lists in time that grows
    // with its entries, not with its entries times one link's bound. Names
    // in byte order, so that the same links are left out at every listing.
    std::sort(names.begin(), names.end());
    WalkBudget budget{kDosWalkMaxSteps + kListingStepsPerEntry * static_cast<long>(names.size())};
    MountFlags mounts;
    out.reserve(names.size());
    for (const std::string& name : names) {
        DosEntry e;
        if (Examine(drive, folder, name, mounts, e, &budget)) {
            out.push_back(std::move(e));
        }
    }
    return true;
}

bool DosHostFolder::Refresh(DosEntry& entry) const
{
    MountFlags mounts;
    DosEntry fresh;
    if (!Examine(drive, folder, entry.hostName, mounts, fresh)) {
        return false;
    }
    entry.attr = fresh.attr;
    entry.size = fresh.size;
    entry.time = fresh.time;
    entry.date = fresh.date;
    return true;
}

}  // namespace pc
