#pragma once

#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

// Host entries beneath a drive's folder, reached by a walk of our own: the
// drive's folder is opened once, and every part below it is opened relative
// to its parent without following links. A link is read and its target
// walked the same way: a relative target from the link's folder, an
// absolute one only when it lies under the drive folder's real path, at
// most kDosWalkMaxLinks links in one resolution. What a walk reaches lies
// beneath the drive's folder; a link whose target does not (or that loops,
// or goes too deep) is a broken link.
namespace pc {

constexpr int kDosWalkMaxLinks = 40;
// Parts looked up or opened in one resolution, ".." walking again from the
// drive's folder: a bound on the work a folder of crafted links can cause.
constexpr int kDosWalkMaxSteps = 4096;

// A host descriptor, closed with the object.
class HostFd {
  public:
    HostFd() = default;
    explicit HostFd(int fd) : descriptor(fd) {}
    HostFd(HostFd&& other) noexcept : descriptor(other.descriptor)
    {
        other.descriptor = -1;
    }
    HostFd& operator=(HostFd&& other) noexcept;
    HostFd(const HostFd&)            = delete;
    HostFd& operator=(const HostFd&) = delete;
    ~HostFd();

    int Get() const
    {
        return descriptor;
    }
    bool Valid() const
    {
        return descriptor >= 0;
    }
    int Release();

  private:
    int descriptor = -1;
};

enum class WalkStatus {
    WalkOk,
    WalkMissing,  // no such entry, or a folder on the way is none
    WalkOutside,  // a link leads out of the drive's folder
    WalkTooDeep,  // more than kDosWalkMaxLinks links (a loop) or kDosWalkMaxSteps steps
    WalkDenied,   // the host refuses (permissions)
};

// A drive's folder, opened once.
struct WalkDrive {
    HostFd fd;
    std::string realPath;  // its real host path, for absolute link targets
};
// False when the folder cannot be opened.
bool DosWalkOpenDrive(const std::string& realFolder, WalkDrive& drive);

// A folder a walk reached: its descriptor and the names of the real folders
// (no links among them) on the way from the drive's folder, along which
// ".." in a link's target goes back.
struct WalkFolder {
    HostFd fd;
    std::vector<std::string> below;
};

// An entry reached through its links: the folder that really holds it and
// its name there, which is no link; an empty name when the entry is that
// folder itself (a link to "..").
struct WalkEntry {
    WalkFolder folder;
    std::string name;
    struct stat st = {};  // what it is, the link followed
};

// The drive's folder itself.
WalkStatus DosWalkRoot(const WalkDrive& drive, WalkFolder& out);
// The folder `parts` (host names below the drive's folder, each of which
// may be a link inside the drive) names.
WalkStatus DosWalkFolder(const WalkDrive& drive, std::span<const std::string> parts,
                         WalkFolder& out);
// Host path text ("a/b/../c", or absolute) walked from `from`, every link
// followed, as a link's target is.
WalkStatus DosWalkPath(const WalkDrive& drive, const WalkFolder& from, std::string_view path,
                       WalkEntry& out);
// Steps several resolutions share, besides each one's own bound: the links
// of one listing together, so that a folder of many costly links is not
// many times the work of one.
struct WalkBudget {
    long steps = 0;  // left; a resolution that needs more is WalkTooDeep
};
// `name` of `folder`, followed when it is a link, taking its steps from
// `budget` as well when there is one.
WalkStatus DosWalkEntry(const WalkDrive& drive, const WalkFolder& folder, const std::string& name,
                        WalkEntry& out, WalkBudget* budget = nullptr);
// The entry `name` of `folder` opened with `flags` (O_NOFOLLOW and
// O_CLOEXEC added; O_CREAT is not for this), followed when it is a link.
WalkStatus DosWalkOpen(const WalkDrive& drive, const WalkFolder& folder, const std::string& name,
                       int flags, HostFd& out);
// An entry's folder, as the entry names it (its own folder, or it).
WalkStatus DosWalkEnter(const WalkEntry& entry, WalkFolder& out);
// The names in a folder, except "." and "..", in the host's order.
bool DosWalkNames(const WalkFolder& folder, std::vector<std::string>& names);
// A second descriptor of the same folder.
WalkFolder DosWalkCopy(const WalkFolder& folder);

}  // namespace pc
