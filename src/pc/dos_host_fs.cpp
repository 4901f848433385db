#include "pc/dos_host_fs.h"

#include "pc/dos_folder_cache.h"
#include "pc/dos_host_folder.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace pc {
namespace {

// The user's ids, read once: they do not change while the program runs.
struct UserIds {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
};

const UserIds& User()
{
    static const UserIds ids = [] {
        UserIds u;
        u.uid = geteuid();
        u.gid = getegid();
        int n = getgroups(0, nullptr);
        if (n > 0) {
            u.groups.resize(static_cast<size_t>(n));
            n = getgroups(n, u.groups.data());
            u.groups.resize(static_cast<size_t>(std::max(n, 0)));
        }
        return u;
    }();
    return ids;
}

// What the mode bits let the user do, as the host decides it without ACLs.
bool ModeLetsWrite(const struct stat& st)
{
    const UserIds& user = User();
    if (user.uid == 0) {
        return true;  // root writes anything that has a write bit at all
    }
    if (st.st_uid == user.uid) {
        return (st.st_mode & S_IWUSR) != 0;
    }
    if (st.st_gid == user.gid ||
        std::find(user.groups.begin(), user.groups.end(), st.st_gid) != user.groups.end()) {
        return (st.st_mode & S_IWGRP) != 0;
    }
    return (st.st_mode & S_IWOTH) != 0;
}

}  // namespace

void DosHostFsPowerOn()
{
    DosFolderCachePowerOn();
}

uint8_t DosAttributesOf(const std::string& hostName, const struct stat& st, bool readOnlyMount)
{
    uint8_t attr = 0;
    if (S_ISDIR(st.st_mode)) {
        attr |= kDosAttrDirectory;
    } else if (S_ISREG(st.st_mode)) {
        attr |= kDosAttrArchive;
    } else {
        attr |= kDosAttrSystem;
    }
    if (!hostName.empty() && hostName[0] == '.') {
        attr |= kDosAttrHidden;
    }
    // The mode bits decide even for root, who could write anyway: a file
    // the user has made unwritable is read-only to DOS as well.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || !ModeLetsWrite(st) || readOnlyMount) {
        attr |= kDosAttrReadOnly;
    }
    return attr;
}

void DosPackTime(time_t when, uint16_t& time, uint16_t& date)
{
    struct tm t = {};
    if (localtime_r(&when, &t) == nullptr || t.tm_year < 80) {
        time = 0;
        date = (1 << 5) | 1;  // 1 January 1980
        return;
    }
    if (t.tm_year > 207) {
        time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
        date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
        return;
    }
    time = static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
    date = static_cast<uint16_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}

uint16_t DosListFolder(const WalkDrive& drive, const WalkFolder& folder,
                       std::vector<DosEntry>& entries)
{
    std::shared_ptr<const DosFolderListing> listing =
        DosFolderListingOf(DosHostFolder(drive, folder));
    if (listing == nullptr) {
        entries.clear();
        return kDosErrPathNotFound;
    }
    entries = listing->entries;
    return 0;
}

}  // namespace pc
