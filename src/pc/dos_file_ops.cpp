#include "pc/dos_file_ops.h"

#include "pc/dos_names.h"
#include "pc/dos_paths.h"
#include "pc/machine.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace pc {
namespace {

std::string Join(const std::string& folder, const std::string& name)
{
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool SameFolder(const DosPath& a, const DosPath& b)
{
    if (a.drive != b.drive || a.dirs.size() != b.dirs.size()) {
        return false;
    }
    for (size_t i = 0; i < a.dirs.size(); i++) {
        if (a.dirs[i].host != b.dirs[i].host) {
            return false;
        }
    }
    return true;
}

// True when the folder `dirs` + `name` lies on the way to the drive's
// current directory, which must keep naming a folder that exists.
bool HoldsCurrentDirectory(int drive, const std::vector<DosPathPart>& dirs, const std::string& name)
{
    const std::vector<DosPathPart>& cwd = DosDriveDirectory(drive);
    if (cwd.size() <= dirs.size()) {
        return false;
    }
    for (size_t i = 0; i < dirs.size(); i++) {
        if (cwd[i].host != dirs[i].host) {
            return false;
        }
    }
    return cwd[dirs.size()].host == name;
}

}  // namespace

uint16_t DosMakeDirectory(std::string_view path)
{
    DosPath p;
    if (uint16_t e = DosResolvePath(path, p); e != 0) {
        return e;
    }
    if (p.last.empty()) {
        return kDosErrAccessDenied;  // the folder named already exists
    }
    DosEntry entry;
    if (DosFindLast(p, entry) == 0) {
        return kDosErrAccessDenied;
    }
    std::string name = DosCreationName(p.last);
    if (name.empty()) {
        return kDosErrPathNotFound;
    }
    if (mkdir(Join(DosHostFolder(p), name).c_str(), 0777) != 0) {
        return errno == ENOENT ? kDosErrPathNotFound : kDosErrAccessDenied;
    }
    return 0;
}

uint16_t DosRemoveDirectory(std::string_view path)
{
    DosPath p;
    if (uint16_t e = DosResolvePath(path, p); e != 0) {
        return e;
    }
    std::vector<DosPathPart> target = p.dirs;
    if (!p.last.empty()) {
        DosEntry entry;
        if (DosFindLast(p, entry) != 0 || (entry.attr & kDosAttrDirectory) == 0) {
            return kDosErrPathNotFound;
        }
        target.push_back({entry.hostName, entry.dosName});
    }
    if (target.empty()) {
        return kDosErrAccessDenied;  // a root is never removed
    }
    if (DosIsCurrentDirectory(p.drive, target)) {
        return kDosErrCurrentDirectory;
    }
    if (rmdir(DosHostFolder(p.drive, target).c_str()) != 0) {
        return errno == ENOENT ? kDosErrPathNotFound : kDosErrAccessDenied;
    }
    return 0;
}

uint16_t DosChangeDirectory(std::string_view path)
{
    if (path.empty()) {
        return kDosErrPathNotFound;
    }
    DosPath p;
    if (uint16_t e = DosResolvePath(path, p); e != 0) {
        return e == kDosErrInvalidDrive ? e : kDosErrPathNotFound;
    }
    if (!p.last.empty()) {
        DosEntry entry;
        if (DosFindLast(p, entry) != 0 || (entry.attr & kDosAttrDirectory) == 0) {
            return kDosErrPathNotFound;
        }
        p.dirs.push_back({entry.hostName, entry.dosName});
    }
    // A folder the host will not let us enter could not be listed either.
    if (access(DosHostFolder(p).c_str(), X_OK) != 0) {
        return kDosErrAccessDenied;
    }
    return DosSetDriveDirectory(p.drive, p.dirs);
}

uint16_t DosDeleteFile(std::string_view path)
{
    DosPath p;
    DosEntry entry;
    if (uint16_t e = DosResolveEntry(path, p, entry); e != 0) {
        return e;
    }
    if ((entry.attr & (kDosAttrDirectory | kDosAttrSystem | kDosAttrReadOnly)) != 0) {
        return kDosErrAccessDenied;
    }
    if (unlink(Join(DosHostFolder(p), entry.hostName).c_str()) != 0) {
        return errno == ENOENT ? kDosErrFileNotFound : kDosErrAccessDenied;
    }
    return 0;
}

uint16_t DosRenameFile(std::string_view from, std::string_view to)
{
    DosPath source;
    DosEntry entry;
    if (uint16_t e = DosResolveEntry(from, source, entry); e != 0) {
        return e;
    }
    DosPath target;
    if (uint16_t e = DosResolvePath(to, target); e != 0) {
        return e;
    }
    if (target.drive != source.drive) {
        return kDosErrNotSameDevice;
    }
    if (target.last.empty()) {
        return kDosErrAccessDenied;
    }
    std::string name = DosCreationName(target.last);
    if (name.empty()) {
        return kDosErrPathNotFound;
    }
    DosEntry existing;
    if (DosFindLast(target, existing) == 0 &&
        !(SameFolder(source, target) && existing.hostName == entry.hostName)) {
        return kDosErrAccessDenied;  // the new name is taken (a change of case is not)
    }
    bool isDirectory = (entry.attr & kDosAttrDirectory) != 0;
    if (isDirectory && (!SameFolder(source, target) ||
                        HoldsCurrentDirectory(source.drive, source.dirs, entry.hostName))) {
        return kDosErrAccessDenied;
    }
    std::string oldPath = Join(DosHostFolder(source), entry.hostName);
    std::string newPath = Join(DosHostFolder(target), name);
    if (std::rename(oldPath.c_str(), newPath.c_str()) != 0) {
        return errno == EXDEV ? kDosErrNotSameDevice : kDosErrAccessDenied;
    }
    PcHost().FileWritten(newPath);  // a file written under a temporary name is in place now
    return 0;
}

uint16_t DosGetAttributes(std::string_view path, uint16_t& attributes)
{
    DosPath p;
    if (uint16_t e = DosResolvePath(path, p); e != 0) {
        return e;
    }
    if (p.last.empty()) {
        attributes = kDosAttrDirectory;
        return 0;
    }
    DosEntry entry;
    if (uint16_t e = DosFindLast(p, entry); e != 0) {
        return e;
    }
    attributes = entry.attr;
    return 0;
}

uint16_t DosSetAttributes(std::string_view path, uint16_t attributes)
{
    if ((attributes & (kDosAttrVolume | kDosAttrDirectory)) != 0) {
        return kDosErrAccessDenied;
    }
    DosPath p;
    DosEntry entry;
    if (uint16_t e = DosResolveEntry(path, p, entry); e != 0) {
        return e;
    }
    std::string host = Join(DosHostFolder(p), entry.hostName);
    struct stat st   = {};
    if (stat(host.c_str(), &st) != 0) {
        return kDosErrFileNotFound;
    }
    mode_t mode = st.st_mode & 07777;
    if ((attributes & kDosAttrReadOnly) != 0) {
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    } else if ((entry.attr & kDosAttrReadOnly) != 0) {
        mode |= S_IWUSR;
    }
    if (mode != (st.st_mode & 07777) && chmod(host.c_str(), mode) != 0) {
        return kDosErrAccessDenied;
    }
    return 0;
}

}  // namespace pc
