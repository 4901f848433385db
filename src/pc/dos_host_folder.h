#pragma once

#include "pc/dos_folder_cache.h"
#include "pc/dos_walk.h"

#include <string>
#include <vector>

// A host folder a walk reached, as a source of entries for the folder
// cache: broken links (among them links out of the drive) and entries whose
// status cannot be read are left out. Its key is the folder's real path.
namespace pc {

class DosHostFolder : public DosFolderSource {
  public:
    DosHostFolder(const WalkDrive& drive, const WalkFolder& folder) : drive(drive), folder(folder)
    {
    }
    std::string Key() const override;
    bool Stamp(DosFolderStamp& out) const override;
    bool Entries(std::vector<DosEntry>& out) const override;
    bool Refresh(DosEntry& entry) const override;

  private:
    const WalkDrive& drive;
    const WalkFolder& folder;
};

// The folder cache's key of a host folder a walk reached.
std::string DosHostFolderKey(const WalkDrive& drive, const WalkFolder& folder);

}  // namespace pc
