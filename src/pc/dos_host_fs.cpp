#include "pc/dos_host_fs.h"

#include "pc/dos_codes.h"
#include "pc/dos_names.h"

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace pc {
namespace {

struct HostFsState {
    std::map<std::string, DosAliasMemory> aliases;  // by host folder
};

HostFsState g;

}  // namespace

void DosHostFsPowerOn()
{
    g = HostFsState{};
}

uint8_t DosAttributesOf(const WalkFolder& folder, const std::string& name,
                        const std::string& hostName, const struct stat& st)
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
    const char* at = name.empty() ? "." : name.c_str();
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        faccessat(folder.fd.Get(), at, W_OK, 0) != 0) {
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
    entries.clear();
    std::vector<std::string> names;
    if (!DosWalkNames(folder, names)) {
        return kDosErrPathNotFound;
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> kept;
    std::vector<uint8_t> attrs;
    std::vector<struct stat> stats;
    for (std::string& name : names) {
        struct stat st = {};
        if (fstatat(folder.fd.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;  // an entry we may not look at
        }
        uint8_t attr = 0;
        if (S_ISLNK(st.st_mode)) {
            WalkEntry e;
            if (DosWalkEntry(drive, folder, name, e) != WalkStatus::WalkOk) {
                continue;  // a broken link, or one out of the drive
            }
            st   = e.st;
            attr = DosAttributesOf(e.folder, e.name, name, st);
        } else {
            attr = DosAttributesOf(folder, name, name, st);
        }
        kept.push_back(std::move(name));
        attrs.push_back(attr);
        stats.push_back(st);
    }
    std::string key = drive.realPath;
    for (const std::string& part : folder.below) {
        key += '/' + part;
    }
    std::vector<std::string> dosNames = DosAssignNames(kept, &g.aliases[key]);
    entries.resize(kept.size());
    for (size_t i = 0; i < kept.size(); i++) {
        DosEntry& e           = entries[i];
        const struct stat& st = stats[i];
        e.attr                = attrs[i];
        e.hostName            = std::move(kept[i]);
        e.dosName             = std::move(dosNames[i]);
        bool regular          = S_ISREG(st.st_mode);
        e.size = regular ? static_cast<uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF)) : 0;
        DosPackTime(st.st_mtime, e.time, e.date);
    }
    return 0;
}

}  // namespace pc
