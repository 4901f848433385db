#pragma once

#include "pc/dos_folder_cache.h"
#include "pc/dos_host_fs.h"
#include "pc/dos_pack.h"
#include "pc/dos_paths.h"

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

// Packs as directories of the DOS kernel's file system. A pack file in a
// host folder lists as a read-only directory; below it, DOS paths name the
// pack's members (host names are the members' names). A pack is opened
// through the walk, so only a pack inside a drive is ever read; a drive may
// also be a pack as a whole (QUIB_DRIVES="E=/path/pack.zip"). Nothing in a
// pack can be written, created, renamed, deleted or changed.
namespace pc {

// Forgets the packs opened and the recognitions made.
void DosPackFsPowerOn();

// A drive that is a pack as a whole: the walk's drive folder is the folder
// that holds it, `hostName` its name there (empty: a drive of a folder).
void DosPackFsSetDrivePack(int drive, const std::string& hostName);
bool DosPackFsIsPackDrive(int drive);

// True when the host entry `name` of `folder` (status `st`, its link
// followed) is a pack: a pack's extension and a first block libarchive
// recognises. Checked once per version of the file (device, inode, size,
// time of change).
bool DosPackFsIsPack(const WalkDrive& drive, const WalkFolder& folder, const std::string& name,
                     const struct stat& st);

// True when the folder `dirs` of `drive` lies inside a pack (the pack itself
// counts): where every change is refused with 5, as on a read-only drive.
bool DosPackFsHolds(int drive, const std::vector<DosPathPart>& dirs);

// A folder inside a pack as a source of entries for the folder cache; its
// stamp is the outermost pack file's. Found once, when it is made.
class DosPackFolder : public DosFolderSource {
  public:
    DosPackFolder(int drive, const std::vector<DosPathPart>& dirs);
    // False when `dirs` is no folder inside a pack (or it cannot be read).
    bool Found() const
    {
        return pack != nullptr;
    }
    std::string Key() const override;
    bool Stamp(DosFolderStamp& out) const override;
    bool Entries(std::vector<DosEntry>& out) const override;
    bool Refresh(DosEntry& entry) const override;

  private:
    DosPack* pack = nullptr;
    int node      = 0;
    std::string key;
    struct stat packFile = {};
};

// Member `hostName` of the pack folder `dirs`, read into memory: 0, 2 when
// there is no such member, 5 when it cannot be read.
uint16_t DosPackFsRead(int drive, const std::vector<DosPathPart>& dirs, const std::string& hostName,
                       DosPackContent& out);

// The host folder nearest to `dirs`: the folder itself, or for a folder
// inside a pack the folder that holds the outermost pack.
WalkStatus DosPackFsHostFolder(int drive, const std::vector<DosPathPart>& dirs, WalkFolder& out);

// A pack drive's size: its members' uncompressed total. False for a
// drive of a folder.
bool DosPackFsDriveBytes(int drive, uint64_t& bytes);

}  // namespace pc
