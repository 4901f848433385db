#include "pc/dos_host_fs.h"

#include "pc/dos_names.h"

#include <algorithm>
#include <dirent.h>
#include <map>
#include <memory>
#include <unistd.h>

namespace pc {
namespace {

struct DirCloser {
    void operator()(DIR* d) const
    {
        closedir(d);
    }
};

struct HostFsState {
    std::map<std::string, DosAliasMemory> aliases;  // by host folder
};

HostFsState g;

}  // namespace

void DosHostFsPowerOn()
{
    g = HostFsState{};
}

uint8_t DosAttributesOf(const std::string& path, const std::string& hostName, const struct stat& st)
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
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.c_str(), W_OK) != 0) {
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

uint16_t DosListFolder(const std::string& folder, std::vector<DosEntry>& entries)
{
    entries.clear();
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) {
        return kDosErrPathNotFound;
    }
    std::vector<std::string> names;
    while (const dirent* d = readdir(dir.get())) {
        std::string name = d->d_name;
        if (name != "." && name != "..") {
            names.push_back(std::move(name));
        }
    }
    std::sort(names.begin(), names.end());
    std::string prefix = folder == "/" ? folder : folder + "/";
    std::vector<std::string> kept;
    std::vector<struct stat> stats;
    for (std::string& name : names) {
        struct stat st = {};
        if (stat((prefix + name).c_str(), &st) != 0) {
            continue;  // a broken link, or an entry we may not look at
        }
        kept.push_back(std::move(name));
        stats.push_back(st);
    }
    std::vector<std::string> dosNames = DosAssignNames(kept, &g.aliases[folder]);
    entries.resize(kept.size());
    for (size_t i = 0; i < kept.size(); i++) {
        DosEntry& e           = entries[i];
        const struct stat& st = stats[i];
        e.attr                = DosAttributesOf(prefix + kept[i], kept[i], st);
        e.hostName            = std::move(kept[i]);
        e.dosName             = std::move(dosNames[i]);
        bool regular          = S_ISREG(st.st_mode);
        e.size = regular ? static_cast<uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF)) : 0;
        DosPackTime(st.st_mtime, e.time, e.date);
    }
    return 0;
}

}  // namespace pc
