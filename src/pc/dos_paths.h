#pragma once

#include "pc/dos_host_fs.h"
#include "pc/machine.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The drives, their current directories and the resolution of DOS paths
// onto host folders. A DOS path never reaches outside its drive's folder:
// every part is looked up among the entries of the folder it names, ".."
// stops at the drive's root, and host folders are reached by the walk of
// dos_walk, which follows no link out of the drive.
namespace pc {

constexpr int kDosMaxPathText = 79;  // "C:\..." as the current directory shows

// One folder on the way from a drive's root: its host and DOS names.
struct DosPathPart {
    std::string host;
    std::string dos;
};

// A DOS path resolved up to its last part: the folder that holds it, and
// the last part as the program spelt it (empty when the path names a
// folder: a root, a trailing separator, "." or "..").
struct DosPath {
    int drive = 0;  // 0 = A:
    std::vector<DosPathPart> dirs;
    std::string last;
};

bool DosPathsPowerOn(const PowerOnOptions& options, std::string& error, std::string& warning);
void DosPathsPowerOff();

int DosCurrentDrive();
bool DosDrivePresent(int drive);
// Makes the drive current; false (nothing changes) when it is absent.
bool DosSelectDrive(int drive);
// The drive's current directory without drive and leading "\" ("ART\SUB").
std::string DosDirectoryText(int drive);
const std::vector<DosPathPart>& DosDriveDirectory(int drive);
// 0, or 3 when the directory would pass the 79 characters of a DOS path.
uint16_t DosSetDriveDirectory(int drive, const std::vector<DosPathPart>& dirs);
// True when `dirs` is the current directory of the drive.
bool DosIsCurrentDirectory(int drive, const std::vector<DosPathPart>& dirs);

// A present drive's folder, as the walk opened it at power-on.
const WalkDrive& DosDriveRoot(int drive);
// The host folder of a drive's root and folders below it, reached by the
// walk, so never outside the drive's folder.
WalkStatus DosOpenFolder(int drive, const std::vector<DosPathPart>& dirs, WalkFolder& out);
WalkStatus DosOpenFolder(const DosPath& path, WalkFolder& out);
// The entries of the folder `path` names (its `last` is not looked at): 0 or 3.
uint16_t DosListDirectory(const DosPath& path, std::vector<DosEntry>& entries);

// The host path text of `name` in the folder `path` names: for telling the
// host which file was written, never for opening it (that is the walk's).
std::string DosHostPathText(const DosPath& path, const std::string& name);

// Resolves every folder of `path` ("\" and "/" both separate): 0, 3 when a
// folder is missing or the text is no DOS path, 15 when the drive is absent.
uint16_t DosResolvePath(std::string_view path, DosPath& out);
// Looks up the last part in its folder (without regard to case, aliases
// accepted): 0, or 2 when nothing matches.
uint16_t DosFindLast(const DosPath& path, DosEntry& entry);
// Both: the path resolved and its last part found.
uint16_t DosResolveEntry(std::string_view path, DosPath& out, DosEntry& entry);

}  // namespace pc
