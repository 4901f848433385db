/*
 * Lets DOS paths lead into packs as if these were folders. Locate walks a path through host
 * folders until it meets a regular file with a pack's name, opens that, and follows the remaining
 * parts through its member tree and any packs nested in it. The folder view, reads and drive size
 * all start from this walk. Opened packs belong to the state in `g`, which keeps a few of them,
 * most recent first, so a pointer Locate hands out lasts only until a later walk closes that pack.
 * Recognition results are remembered separately, by file version, to spare opening the same file
 * again for each folder listing.
 */
#include "pc/dos_pack_fs.h"

#include "pc/dos_codes.h"
#include "pc/dos_drive_map.h"

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <list>
#include <map>
#include <memory>
#include <tuple>

namespace pc {
namespace {

// Packs on the host kept open at once; each keeps the pack inside it that
// was entered last.
constexpr size_t kOpenPacks = 4;
// Recognitions remembered before they are forgotten all at once.
constexpr size_t kRecognitions = 4096;

// The version of a host file: a pack that changes is read anew.
struct FileVersion {
    dev_t dev  = 0;
    ino_t ino  = 0;
    off_t size = 0;
    time_t sec = 0;
    long nsec  = 0;
    bool operator<(const FileVersion& o) const
    {
        return std::tie(dev, ino, size, sec, nsec) < std::tie(o.dev, o.ino, o.size, o.sec, o.nsec);
    }
    bool operator==(const FileVersion& o) const
    {
        // Built on the ordering so that both compare the same fields.
        return !(*this < o) && !(o < *this);
    }
};

FileVersion VersionOf(const struct stat& st)
{
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// A pack opened, and the packs inside it opened so far, by node.
struct PackHolder {
    std::unique_ptr<DosPack> pack;
    // The key is the node's number in this holder's own pack, so it means nothing in another pack.
    std::map<int, std::unique_ptr<PackHolder>> inner;
};

struct OuterPack {
    std::string key;  // drive and host path of the pack file
    FileVersion version;
    struct stat st {};  // the pack file's
    PackHolder holder;
};

struct PackFsState {
    std::array<std::string, kDriveCount> drivePack;
    std::map<FileVersion, bool> recognised;
    std::list<OuterPack> open;  // most recent first
    bool anyPack = false;       // a pack was seen: until then no path can lie in one
};

PackFsState g;

// The host names a path of `drive` stands for: a pack drive's pack first.
std::vector<std::string> HostParts(int drive, const std::vector<DosPathPart>& dirs)
{
    std::vector<std::string> parts;
    // A drive that is a pack thus needs no special case in Locate: with "ART.ZIP" as its pack, the
    // folder SUB becomes the parts "ART.ZIP", "SUB".
    if (DosPackFsIsPackDrive(drive)) {
        parts.push_back(g.drivePack[static_cast<size_t>(drive)]);
    }
    for (const DosPathPart& p : dirs) {
        parts.push_back(p.host);
    }
    return parts;
}

// Where a path lies: in a host folder, in a pack, or nowhere.
enum class Place { PlaceHost, PlacePack, PlaceMissing };

struct PackPlace {
    // Borrowed from the holder that owns it, and set only when Locate returns PlacePack.
    DosPack* pack = nullptr;
    int node      = 0;
    std::string key;          // the folder's, for the folder cache
    struct stat packFile {};  // the outermost pack file's status
};

// Returns the open pack for `key`, opening it if needed, or null when it cannot be opened. The
// result is the front of the list and is owned by it.
OuterPack* OpenOuter(const std::string& key, const WalkDrive& root, const WalkEntry& entry)
{
    FileVersion version = VersionOf(entry.st);
    for (auto it = g.open.begin(); it != g.open.end(); ++it) {
        if (it->key == key) {
            // The same path with another version is a changed file: its old tree is dropped, along
            // with the packs opened inside it, and read anew below.
            if (it->version == version) {
                g.open.splice(g.open.begin(), g.open, it);
                return &g.open.front();
            }
            g.open.erase(it);
            break;
        }
    }
    HostFd fd;
    // O_NONBLOCK keeps the open from hanging if the name has become a FIFO since the walk looked
    // at it.
    if (DosWalkOpen(root, entry.folder, entry.name, O_RDONLY | O_NOCTTY | O_NONBLOCK, fd) !=
        WalkStatus::WalkOk) {
        return nullptr;
    }
    struct stat st = {};
    // Checks the file actually opened, which may differ from the one the walk saw.
    if (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return nullptr;
    }
    auto pack = std::make_unique<DosPack>();
    std::string error;
    if (!DosPackOpen(std::move(fd), *pack, error, entry.name)) {
        return nullptr;
    }
    OuterPack outer;
    outer.key         = key;
    // The version comes from the descriptor, not from `entry`, so the tree is filed under the file
    // it was read from.
    outer.version     = VersionOf(st);
    outer.st          = st;
    outer.holder.pack = std::move(pack);
    g.open.push_front(std::move(outer));
    // The new pack is at the front, so the one closed is the least recently used.
    if (g.open.size() > kOpenPacks) {
        g.open.pop_back();
    }
    return &g.open.front();
}

int ChildNamed(const DosPack& pack, int folder, const std::string& name)
{
    // Matches the host spelling byte for byte; DOS names play no part here, unlike in
    // DosPackLookup.
    for (int child : pack.nodes[static_cast<size_t>(folder)].children) {
        if (pack.nodes[static_cast<size_t>(child)].name == name) {
            return child;
        }
    }
    return -1;
}

// Finds the folder `dirs` names, opening the packs on the way. `hostPrefix`
// tells how many of its host parts are host folders.
Place Locate(int drive, const std::vector<DosPathPart>& dirs, PackPlace& place,
             size_t* hostPrefix = nullptr)
{
    const WalkDrive& root          = DosDriveRoot(drive);
    std::vector<std::string> parts = HostParts(drive, dirs);
    WalkFolder folder;
    if (DosWalkRoot(root, folder) != WalkStatus::WalkOk) {
        return Place::PlaceMissing;
    }
    // For drive 2 with root "/dos", the folder SUB in ART.ZIP gives the pack key "2:/dos/ART.ZIP"
    // and the folder key "pack:2:/dos/ART.ZIP/SUB". The drive number keeps two drives on one host
    // folder apart.
    std::string key = std::to_string(drive) + ":" + root.realPath;
    for (size_t k = 0; k < parts.size(); k++) {
        WalkEntry entry;
        if (DosWalkEntry(root, folder, parts[k], entry) != WalkStatus::WalkOk) {
            return Place::PlaceMissing;
        }
        key += "/" + parts[k];
        // Tested before the name, so a host folder called "X.ZIP" is entered as a folder.
        if (S_ISDIR(entry.st.st_mode)) {
            WalkFolder next;
            if (DosWalkEnter(entry, next) != WalkStatus::WalkOk) {
                return Place::PlaceMissing;
            }
            folder = std::move(next);
            continue;
        }
        // The name is judged first, so a path through an ordinary file ends here without opening
        // it.
        if (!S_ISREG(entry.st.st_mode) || !DosPackHasPackName(parts[k])) {
            return Place::PlaceMissing;
        }
        // For PICS, ART.ZIP, SUB the pack is met at k = 1, so one part, PICS, is a host folder.
        if (hostPrefix != nullptr) {
            *hostPrefix = k;
        }
        OuterPack* outer = OpenOuter(key, root, entry);
        if (outer == nullptr) {
            return Place::PlaceMissing;
        }
        PackHolder* holder = &outer->holder;
        // From here on `holder` and `node` together say where the walk is: a pack, and a folder
        // within it.
        int node           = 0;
        place.key          = "pack:" + key;
        for (size_t j = k + 1; j < parts.size(); j++) {
            place.key += "/" + parts[j];
            int child = ChildNamed(*holder->pack, node, parts[j]);
            if (child < 0) {
                return Place::PlaceMissing;
            }
            const DosPackNode& n = holder->pack->nodes[static_cast<size_t>(child)];
            if (n.pack) {
                // One pack inside each stays open, the one last entered:
                // memory stays bounded however many a pack holds.
                std::erase_if(holder->inner, [&](const auto& kept) { return kept.first != child; });
                std::unique_ptr<PackHolder>& inner = holder->inner[child];
                if (inner == nullptr) {
                    auto next  = std::make_unique<PackHolder>();
                    next->pack = std::make_unique<DosPack>();
                    std::string error;
                    // On failure the empty slot made by the look-up above is removed, so no null
                    // holder stays in the map.
                    if (!DosPackOpenMember(*holder->pack, child, *next->pack, error)) {
                        holder->inner.erase(child);
                        return Place::PlaceMissing;
                    }
                    inner = std::move(next);
                }
                holder = inner.get();
                // Node numbers are per pack, so inside the nested one the walk begins again at its
                // root.
                node   = 0;
            } else if (n.directory) {
                node = child;
            } else {
                // Only folders can be located; a file as any part, even the last, counts as
                // missing.
                return Place::PlaceMissing;
            }
        }
        place.pack     = holder->pack.get();
        place.node     = node;
        // Even for a nested pack this is the outermost file's status, as that is the file on the
        // host that can change.
        place.packFile = outer->st;
        return Place::PlacePack;
    }
    if (hostPrefix != nullptr) {
        *hostPrefix = parts.size();
    }
    return Place::PlaceHost;
}

}  // namespace

void DosPackFsPowerOn()
{
    // Closes every open pack and forgets drives and recognitions, so pointers from earlier walks
    // end here.
    g = PackFsState{};
}

void DosPackFsSetDrivePack(int drive, const std::string& hostName)
{
    if (drive >= 0 && drive < kDriveCount) {
        // An empty name turns the drive back into an ordinary one; anyPack stays set once it has
        // been.
        g.drivePack[static_cast<size_t>(drive)] = hostName;
        g.anyPack                               = g.anyPack || !hostName.empty();
    }
}

bool DosPackFsIsPackDrive(int drive)
{
    return drive >= 0 && drive < kDriveCount && !g.drivePack[static_cast<size_t>(drive)].empty();
}

bool DosPackFsIsPack(const WalkDrive& drive, const WalkFolder& folder, const std::string& name,
                     const struct stat& st)
{
    if (!S_ISREG(st.st_mode) || !DosPackHasPackName(name)) {
        return false;
    }
    // Keyed by version rather than name, so a renamed file needs no second look and a changed one
    // gets it.
    FileVersion version = VersionOf(st);
    auto known          = g.recognised.find(version);
    if (known != g.recognised.end()) {
        return known->second;
    }
    HostFd fd;
    bool pack = DosWalkOpen(drive, folder, name, O_RDONLY | O_NOCTTY | O_NONBLOCK, fd) ==
                    WalkStatus::WalkOk &&
                DosPackRecognise(fd.Get(), name);
    // Emptied before the insertion, so the table never exceeds 4096 entries.
    if (g.recognised.size() >= kRecognitions) {
        g.recognised.clear();
    }
    g.recognised[version] = pack;
    g.anyPack             = g.anyPack || pack;
    return pack;
}

bool DosPackFsHolds(int drive, const std::vector<DosPathPart>& dirs)
{
    if (DosPackFsIsPackDrive(drive)) {
        // True even if the pack file cannot be opened: a pack drive has no host folders to offer,
        // and the later walk reports the failure.
        return true;
    }
    WalkFolder folder;
    if (!g.anyPack || DosOpenFolder(drive, dirs, folder) == WalkStatus::WalkOk) {
        return false;  // a host folder, as nearly every path is
    }
    PackPlace place;
    return Locate(drive, dirs, place) == Place::PlacePack;
}

DosPackFolder::DosPackFolder(int drive, const std::vector<DosPathPart>& dirs)
{
    PackPlace place;
    // For a path in no pack nothing is set, and the other methods take a null `pack` to mean that.
    // The pack is borrowed from the open list, not kept alive by this object.
    if (Locate(drive, dirs, place) == Place::PlacePack) {
        pack     = place.pack;
        node     = place.node;
        key      = place.key;
        packFile = place.packFile;
    }
}

std::string DosPackFolder::Key() const
{
    return key;
}

bool DosPackFolder::Stamp(DosFolderStamp& out) const
{
    if (pack == nullptr) {
        return false;
    }
    // Widens the seconds to 64 bits before multiplying: 2 s and 5 ns give 2000000005.
    auto ns      = [](const timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; };
    out.device   = packFile.st_dev;
    out.inode    = packFile.st_ino;
    out.modified = ns(packFile.st_mtim);
    out.changed  = ns(packFile.st_ctim);
    out.tickNs   = 10000000;
    return true;
}

bool DosPackFolder::Entries(std::vector<DosEntry>& out) const
{
    out.clear();
    if (pack == nullptr) {
        return false;
    }
    for (int child : pack->nodes[static_cast<size_t>(node)].children) {
        const DosPackNode& n = pack->nodes[static_cast<size_t>(child)];
        DosEntry e;
        e.hostName = n.name;
        e.attr     = DosPackAttributes(n);
        // Clamped before narrowing; a plain cast would turn 4 GiB + 1 into 1. A nested pack is a
        // directory here and shows 0.
        e.size = n.directory ? 0 : static_cast<uint32_t>(std::min<uint64_t>(n.size, 0xFFFFFFFF));
        // A folder only implied by its members' paths has the pack's time.
        DosPackTime(n.mtime != 0 ? n.mtime : packFile.st_mtime, e.time, e.date);
        out.push_back(std::move(e));
    }
    return true;
}

bool DosPackFolder::Refresh(DosEntry& entry) const
{
    // A pack changes only as a whole, which its stamp tells.
    return pack != nullptr && ChildNamed(*pack, node, entry.hostName) >= 0;
}

// A name absent from the folder gives "file not found"; a folder that exists gives the "access
// denied" of DosPackRead. The bytes are shared, so `out` stays good after the pack is closed.
uint16_t DosPackFsRead(int drive, const std::vector<DosPathPart>& dirs, const std::string& hostName,
                       DosPackContent& out)
{
    PackPlace place;
    if (Locate(drive, dirs, place) != Place::PlacePack) {
        return kDosErrFileNotFound;
    }
    int child = ChildNamed(*place.pack, place.node, hostName);
    if (child < 0) {
        return kDosErrFileNotFound;
    }
    return DosPackRead(*place.pack, child, out);
}

// Gives the host folder a path rests on: the folder itself when it is on the host, otherwise the
// one holding the outermost pack file. PICS, ART.ZIP, SUB gives PICS.
WalkStatus DosPackFsHostFolder(int drive, const std::vector<DosPathPart>& dirs, WalkFolder& out)
{
    std::vector<std::string> parts = HostParts(drive, dirs);
    size_t hostPrefix              = parts.size();
    if (DosPackFsIsPackDrive(drive)) {
        // The pack file of a pack drive lies directly in the drive's root, so no part is a host
        // folder.
        hostPrefix = 0;
    } else {
        WalkFolder folder;
        if (DosOpenFolder(drive, dirs, folder) == WalkStatus::WalkOk) {
            out = std::move(folder);
            return WalkStatus::WalkOk;
        }
        PackPlace place;
        if (Locate(drive, dirs, place, &hostPrefix) != Place::PlacePack) {
            return WalkStatus::WalkMissing;
        }
    }
    std::vector<std::string> host(parts.begin(), parts.begin() + static_cast<long>(hostPrefix));
    return DosWalkFolder(DosDriveRoot(drive), host, out);
}

bool DosPackFsDriveBytes(int drive, uint64_t& bytes)
{
    bytes = 0;
    if (!DosPackFsIsPackDrive(drive)) {
        return false;
    }
    PackPlace place;
    if (Locate(drive, {}, place) == Place::PlacePack) {
        // When the pack cannot be opened, the drive still counts as a pack drive, with 0 bytes.
        bytes = place.pack->totalBytes;
    }
    return true;
}

}  // namespace pc
