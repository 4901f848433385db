/*
 * Resolves host paths one part at a time from the drive's open descriptor, so the kernel never
 * follows a link on the code's behalf. Resolve looks a name up and, when it is a link, hands its
 * target to Path, which calls Enter or Resolve for each part; the recursion runs on one Walker,
 * whose counters bound it. The results are an open folder plus the name inside it, and the
 * exported functions build on these to enter, open or list. Folder descriptors are owned by HostFd
 * and duplicated wherever a caller's folder must survive the walk.
 */
#include "pc/dos_walk.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace pc {
namespace {

// Folders on the way need only be searched, not read (a 0711 home folder).
#ifdef O_PATH
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
// Without O_PATH, each folder on the way must also be readable. Both variants refuse a link as the
// last part of the opened name.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif

// Takes errno straight from the failed call. Anything but a permission error counts as missing,
// including ENOTDIR and ELOOP, which a link met under O_NOFOLLOW can give.
WalkStatus StatusOf(int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return WalkStatus::WalkDenied;
    default: return WalkStatus::WalkMissing;
    }
}

// Empty parts and "." are dropped, so "/a//./b/" gives a, b; ".." is kept for Path to handle. The
// views point into `path`, which must outlive them.
std::vector<std::string_view> Parts(std::string_view path)
{
    std::vector<std::string_view> parts;
    size_t pos = 0;
    while (pos < path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        std::string_view part = path.substr(pos, end - pos);
        if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = end + 1;
    }
    return parts;
}

// One Walker serves one resolution: `links` and `steps` are never reset, so nested links add to
// the same totals. It holds the drive by reference.
class Walker {
  public:
    explicit Walker(const WalkDrive& drive, WalkBudget* budget = nullptr)
        : root(drive), shared(budget)
    {
    }

    // The real folder at `below` from the drive's folder.
    WalkStatus Reopen(std::vector<std::string> below, WalkFolder& out)
    {
        // Walks on a duplicate, since `fd` is replaced and closed at each level while the drive's
        // own descriptor must stay open.
        HostFd fd(fcntl(root.fd.Get(), F_DUPFD_CLOEXEC, 0));
        if (!fd.Valid()) {
            return WalkStatus::WalkDenied;
        }
        for (const std::string& name : below) {
            if (!Step()) {
                return WalkStatus::WalkTooDeep;
            }
            HostFd next(openat(fd.Get(), name.c_str(), kFolderFlags));
            if (!next.Valid()) {
                return StatusOf(errno);
            }
            fd = std::move(next);
        }
        // `out` is written only on success, so a failed walk leaves the caller's folder as it was.
        out.fd    = std::move(fd);
        out.below = std::move(below);
        return WalkStatus::WalkOk;
    }

    // `name` of `at`, its links followed.
    WalkStatus Resolve(WalkFolder at, const std::string& name, WalkEntry& out)
    {
        if (!Step()) {
            return WalkStatus::WalkTooDeep;
        }
        struct stat st = {};
        if (fstatat(at.fd.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            return StatusOf(errno);
        }
        if (!S_ISLNK(st.st_mode)) {
            out.folder = std::move(at);
            out.name   = name;
            out.st     = st;
            return WalkStatus::WalkOk;
        }
        // The 40th link is still followed and the 41st ends the walk, which is how a loop such as
        // a -> b -> a stops.
        if (++links > kDosWalkMaxLinks) {
            return WalkStatus::WalkTooDeep;
        }
        char target[PATH_MAX];
        ssize_t n = readlinkat(at.fd.Get(), name.c_str(), target, sizeof target);
        // readlinkat adds no terminator and cuts a long target silently; a full buffer may be a
        // cut one, so it is refused.
        if (n <= 0 || static_cast<size_t>(n) >= sizeof target) {
            return WalkStatus::WalkMissing;
        }
        return Path(std::move(at), std::string_view(target, static_cast<size_t>(n)), out);
    }

    // Folder `name` of `at`, its links followed; `at` becomes it.
    WalkStatus Enter(WalkFolder& at, const std::string& name)
    {
        WalkEntry e;
        // Resolve consumes the folder it is given, so it gets a copy and `at` stays usable if the
        // look-up fails.
        if (WalkStatus s = Resolve(DosWalkCopy(at), name, e); s != WalkStatus::WalkOk) {
            return s;
        }
        if (!S_ISDIR(e.st.st_mode)) {
            return WalkStatus::WalkMissing;
        }
        return DosWalkEnter(e, at);
    }

    WalkStatus Path(WalkFolder at, std::string_view path, WalkEntry& out)
    {
        if (path.empty()) {
            return WalkStatus::WalkMissing;
        }
        std::vector<std::string_view> parts = Parts(path);
        // A trailing slash demands a folder: in "a/b/" the last part goes through Enter, which
        // rejects a file, instead of Resolve.
        bool namesFolder                    = path.back() == '/';
        size_t first                        = 0;
        if (path.front() == '/') {
            // Absolute: only beneath the drive folder's real path, walked from its root.
            std::vector<std::string_view> real = Parts(root.realPath);
            // Compared by whole parts, so with a real path of /srv/c the target /srv/c/docs/x
            // continues at docs, while /srv/c2/x is outside.
            if (parts.size() < real.size() ||
                !std::equal(real.begin(), real.end(), parts.begin())) {
                return WalkStatus::WalkOutside;
            }
            if (WalkStatus s = Reopen({}, at); s != WalkStatus::WalkOk) {
                return s;
            }
            first = real.size();
        }
        for (size_t i = first; i < parts.size(); i++) {
            std::string name(parts[i]);
            if (name == "..") {
                if (at.below.empty()) {
                    return WalkStatus::WalkOutside;
                }
                // Goes back by names rather than by opening "..", whose parent could lie elsewhere
                // if the folder was moved meanwhile. From a/b, ".." walks again from the drive's
                // folder to a.
                std::vector<std::string> up = std::move(at.below);
                up.pop_back();
                if (WalkStatus s = Reopen(std::move(up), at); s != WalkStatus::WalkOk) {
                    return s;
                }
                continue;
            }
            if (i + 1 == parts.size() && !namesFolder) {
                return Resolve(std::move(at), name, out);
            }
            if (WalkStatus s = Enter(at, name); s != WalkStatus::WalkOk) {
                return s;
            }
        }
        // Reached when the path ends on a folder, as with "..", "." or a trailing slash. The empty
        // name says that the entry is `at` itself.
        if (fstat(at.fd.Get(), &out.st) != 0) {
            return StatusOf(errno);
        }
        out.folder = std::move(at);
        out.name.clear();
        return WalkStatus::WalkOk;
    }

  private:
    // Each look-up or open of one part is a step; ".." walks again from the
    // drive's folder, so the steps, not only the links, are bounded.
    bool Step()
    {
        // The shared budget is charged first: with 1 left, this step passes and the next fails, as
        // do later resolutions using the same budget.
        if (shared != nullptr && shared->steps-- <= 0) {
            return false;
        }
        return ++steps <= kDosWalkMaxSteps;
    }

    const WalkDrive& root;
    WalkBudget* shared;
    int links = 0;
    int steps = 0;
};

// Keeps names from the caller to a single part; only link targets and DosWalkPath may hold ".." or
// slashes.
bool IsPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

HostFd& HostFd::operator=(HostFd&& other) noexcept
{
    // Moving onto itself must not close the descriptor it is about to keep.
    if (this != &other) {
        if (descriptor >= 0) {
            close(descriptor);
        }
        descriptor       = other.descriptor;
        other.descriptor = -1;
    }
    return *this;
}

HostFd::~HostFd()
{
    if (descriptor >= 0) {
        close(descriptor);
    }
}

// Hands the descriptor to the caller, who must now close it; the destructor then finds -1 and does
// nothing.
int HostFd::Release()
{
    int fd     = descriptor;
    descriptor = -1;
    return fd;
}

bool DosWalkOpenDrive(const std::string& realFolder, WalkDrive& drive)
{
    // `realFolder` must already be resolved: O_NOFOLLOW refuses a link as its last part, and
    // absolute targets are compared with this text.
    drive.fd       = HostFd(open(realFolder.c_str(), kFolderFlags));
    drive.realPath = realFolder;
    return drive.fd.Valid();
}

WalkFolder DosWalkCopy(const WalkFolder& folder)
{
    WalkFolder copy;
    copy.fd    = HostFd(fcntl(folder.fd.Get(), F_DUPFD_CLOEXEC, 0));
    copy.below = folder.below;
    return copy;
}

WalkStatus DosWalkRoot(const WalkDrive& drive, WalkFolder& out)
{
    return Walker(drive).Reopen({}, out);
}

WalkStatus DosWalkFolder(const WalkDrive& drive, std::span<const std::string> parts,
                         WalkFolder& out)
{
    // A single Walker for all parts, so the link and step limits cover the whole path, not each
    // part.
    Walker walker(drive);
    if (WalkStatus s = walker.Reopen({}, out); s != WalkStatus::WalkOk) {
        return s;
    }
    for (const std::string& name : parts) {
        if (!IsPlainName(name)) {
            return WalkStatus::WalkMissing;
        }
        if (WalkStatus s = walker.Enter(out, name); s != WalkStatus::WalkOk) {
            return s;
        }
    }
    return WalkStatus::WalkOk;
}

WalkStatus DosWalkPath(const WalkDrive& drive, const WalkFolder& from, std::string_view path,
                       WalkEntry& out)
{
    return Walker(drive).Path(DosWalkCopy(from), path, out);
}

WalkStatus DosWalkEntry(const WalkDrive& drive, const WalkFolder& folder, const std::string& name,
                        WalkEntry& out, WalkBudget* budget)
{
    if (!IsPlainName(name)) {
        return WalkStatus::WalkMissing;
    }
    return Walker(drive, budget).Resolve(DosWalkCopy(folder), name, out);
}

WalkStatus DosWalkEnter(const WalkEntry& entry, WalkFolder& out)
{
    if (!S_ISDIR(entry.st.st_mode)) {
        return WalkStatus::WalkMissing;
    }
    // With no name, the entry is its own holding folder, so that is duplicated and `below` gains
    // nothing.
    if (entry.name.empty()) {
        out = DosWalkCopy(entry.folder);
        return out.fd.Valid() ? WalkStatus::WalkOk : WalkStatus::WalkDenied;
    }
    HostFd fd(openat(entry.folder.fd.Get(), entry.name.c_str(), kFolderFlags));
    if (!fd.Valid()) {
        return StatusOf(errno);  // a link by now: it is not the folder that was found
    }
    std::vector<std::string> below = entry.folder.below;
    below.push_back(entry.name);
    out.fd    = std::move(fd);
    out.below = std::move(below);
    return WalkStatus::WalkOk;
}

WalkStatus DosWalkOpen(const WalkDrive& drive, const WalkFolder& folder, const std::string& name,
                       int flags, HostFd& out)
{
    WalkEntry e;
    if (WalkStatus s = DosWalkEntry(drive, folder, name, e); s != WalkStatus::WalkOk) {
        return s;
    }
    // O_NOFOLLOW: an entry swapped for a link since it was found is not opened.
    const char* at = e.name.empty() ? "." : e.name.c_str();
    out            = HostFd(openat(e.folder.fd.Get(), at, flags | O_NOFOLLOW | O_CLOEXEC));
    return out.Valid() ? WalkStatus::WalkOk : StatusOf(errno);
}

bool DosWalkNames(const WalkFolder& folder, std::vector<std::string>& names)
{
    names.clear();
    // Opens "." anew because an O_PATH descriptor cannot be read; this also gives the listing its
    // own read position.
    int fd = openat(folder.fd.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return false;
    }
    while (const dirent* d = readdir(dir)) {
        std::string name = d->d_name;
        if (name != "." && name != "..") {
            names.push_back(std::move(name));
        }
    }
    // Closes `fd` too, which the stream has owned since fdopendir succeeded.
    closedir(dir);
    return true;
}

}  // namespace pc
