#include "pc/dos_file_ops.h"

#include "host/host.h"
#include "pc/dos_codes.h"
#include "pc/dos_folder_cache.h"
#include "pc/dos_host_folder.h"
#include "pc/dos_names.h"
#include "pc/dos_pack_fs.h"
#include "pc/dos_paths.h"
#include "pc/machine.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {
namespace {

uint16_t ErrorOf(int error, uint16_t missing)
{
    return error == ENOENT || error == ENOTDIR ? missing : kDosErrAccessDenied;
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

// True when `name` of `folder` is the entry `st` describes: a rename to
// the entry's own name, or a change of case on a host that ignores case.
bool IsSameInode(const WalkFolder& folder, const std::string& name, const struct stat& st)
{
    struct stat own = {};
    return fstatat(folder.fd.Get(), name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 &&
           own.st_dev == st.st_dev && own.st_ino == st.st_ino;
}

// Renames without replacing: the check for a free name comes before, and
// a file another process creates under that name in between must survive.
// `sameEntry` is a change of case on a file system that ignores case,
// where the new name is the entry itself. A file system without the flag
// gets the plain rename after the check.
int RenameNoReplace(int oldDir, const char* oldName, int newDir, const char* newName,
                    bool sameEntry)
{
#ifdef RENAME_NOREPLACE
    if (!sameEntry) {
        int renamed = renameat2(oldDir, oldName, newDir, newName, RENAME_NOREPLACE);
        if (renamed == 0 || errno != EINVAL) {
            return renamed;
        }
    }
#else
    (void)sameEntry;
#endif
    return renameat(oldDir, oldName, newDir, newName);
}

}  // namespace

uint16_t DosMakeDirectory(std::string_view path)
{
    DosPath p;
    if (uint16_t e = DosResolvePath(path, p); e != 0) {
        return e;
    }
    if (p.last.empty() || DosPackFsHolds(p.drive, p.dirs)) {
        return kDosErrAccessDenied;  // the folder named already exists, or a pack is read-only
    }
    DosEntry entry;
    if (DosFindLast(p, entry) == 0) {
        return kDosErrAccessDenied;
    }
    std::string name = DosHostSpelling(DosCreationName(p.last));
    if (name.empty()) {
        return kDosErrPathNotFound;
    }
    WalkFolder folder;
    if (DosOpenFolder(p, folder) != WalkStatus::WalkOk) {
        return kDosErrPathNotFound;
    }
    int made = mkdirat(folder.fd.Get(), name.c_str(), 0777);
    DosFolderDropAll();
    if (made != 0) {
        return ErrorOf(errno, kDosErrPathNotFound);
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
    if (target.empty() || DosPackFsHolds(p.drive, target)) {
        return kDosErrAccessDenied;  // a root is never removed, nor a pack or a folder in one
    }
    if (DosIsCurrentDirectory(p.drive, target)) {
        return kDosErrCurrentDirectory;
    }
    // The entry itself goes: a link to a folder is no folder to remove.
    std::string name = target.back().host;
    target.pop_back();
    WalkFolder parent;
    if (DosOpenFolder(p.drive, target, parent) != WalkStatus::WalkOk) {
        return kDosErrPathNotFound;
    }
    int removed = unlinkat(parent.fd.Get(), name.c_str(), AT_REMOVEDIR);
    DosFolderDropAll();
    if (removed != 0) {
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
    if (DosPackFsHolds(p.drive, p.dirs)) {
        return DosSetDriveDirectory(p.drive, p.dirs);  // the pack was read to get here
    }
    // A folder the host will not let us enter could not be listed either.
    WalkFolder folder;
    if (WalkStatus s = DosOpenFolder(p, folder); s != WalkStatus::WalkOk) {
        return s == WalkStatus::WalkDenied ? kDosErrAccessDenied : kDosErrPathNotFound;
    }
    if (faccessat(folder.fd.Get(), ".", X_OK, 0) != 0) {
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
    if ((entry.attr & (kDosAttrDirectory | kDosAttrSystem | kDosAttrReadOnly)) != 0 ||
        DosPackFsHolds(p.drive, p.dirs)) {
        return kDosErrAccessDenied;
    }
    // The entry goes, never what a link of that name points at.
    WalkFolder folder;
    if (DosOpenFolder(p, folder) != WalkStatus::WalkOk) {
        return kDosErrPathNotFound;
    }
    int removed = unlinkat(folder.fd.Get(), entry.hostName.c_str(), 0);
    DosFolderDropAll();
    if (removed != 0) {
        return ErrorOf(errno, kDosErrFileNotFound);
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
    if (DosPackFsHolds(source.drive, source.dirs) || DosPackFsHolds(target.drive, target.dirs)) {
        return kDosErrAccessDenied;
    }
    if (target.last.empty()) {
        return kDosErrAccessDenied;
    }
    std::string name = DosHostSpelling(DosCreationName(target.last));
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
    WalkFolder oldFolder;
    WalkFolder newFolder;
    if (DosOpenFolder(source, oldFolder) != WalkStatus::WalkOk ||
        DosOpenFolder(target, newFolder) != WalkStatus::WalkOk) {
        return kDosErrPathNotFound;
    }
    // A host entry DOS does not show (a link out of the drive) is not
    // replaced either: the new name must be free on the host too.
    struct stat st = {};
    bool taken     = fstatat(newFolder.fd.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (taken && !IsSameInode(oldFolder, entry.hostName, st)) {
        return kDosErrAccessDenied;
    }
    int renamed = RenameNoReplace(oldFolder.fd.Get(), entry.hostName.c_str(), newFolder.fd.Get(),
                                  name.c_str(), taken);
    DosFolderDropAll();
    if (renamed != 0) {
        return errno == EXDEV ? kDosErrNotSameDevice : kDosErrAccessDenied;
    }
    // A file written under a temporary name is in place now.
    PcHost().FileWritten(DosHostPathText(target, name));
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
    if (DosPackFsHolds(p.drive, p.dirs)) {
        return kDosErrAccessDenied;
    }
    WalkFolder folder;
    WalkEntry target;
    if (DosOpenFolder(p, folder) != WalkStatus::WalkOk ||
        DosWalkEntry(DosDriveRoot(p.drive), folder, entry.hostName, target) != WalkStatus::WalkOk ||
        target.name.empty()) {
        return kDosErrFileNotFound;
    }
    const struct stat& st = target.st;
    mode_t mode           = st.st_mode & 07777;
    if ((attributes & kDosAttrReadOnly) != 0) {
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    } else if ((entry.attr & kDosAttrReadOnly) != 0) {
        mode |= S_IWUSR;
    }
    // The entry a link names, itself never a link: nothing outside changes.
    if (mode == (st.st_mode & 07777)) {
        return 0;
    }
    int changed = fchmodat(target.folder.fd.Get(), target.name.c_str(), mode, AT_SYMLINK_NOFOLLOW);
    DosFolderDropAll();
    if (changed != 0) {
        return kDosErrAccessDenied;
    }
    return 0;
}

}  // namespace pc
