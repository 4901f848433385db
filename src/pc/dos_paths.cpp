/*
 * Maps DOS drive letters and paths onto host folders and packs. All functions share one state: for
 * each drive its opened root folder and current directory, and the number of the current drive.
 * DosPathsPowerOn must fill it before the other calls find any drive. A path goes through
 * DosResolvePath, which walks it folder by folder with LookUp, and DosFindLast then looks up the
 * final name. Both lookups and listings try the host folder first and turn to a pack when it does
 * not open. Changing the current drive or its directory also moves the host's working directory.
 */
#include "pc/dos_paths.h"

#include "pc/dos_codes.h"
#include "pc/dos_drive_map.h"
#include "pc/dos_folder_cache.h"
#include "pc/dos_host_folder.h"
#include "pc/dos_names.h"
#include "pc/dos_pack_fs.h"
#include "pc/machine_internal.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace pc {
namespace {

// `dirs` runs from the root down, and each part carries both the host name, used to open folders,
// and the DOS name, used to show the path. An empty `dirs` is the root itself.
struct Drive {
    bool present = false;
    WalkDrive root;                 // the drive's folder, opened once
    std::vector<DosPathPart> dirs;  // current directory below the root
};

// Drives are numbered from 0 for A:, so the initial `current` of 2 is C:. It becomes -1 when
// power-on finds no drive at all.
struct PathsState {
    std::array<Drive, kDriveCount> drives{};
    int current = 2;
};

PathsState g;

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// A path that cannot be resolved comes back as it was given, so a missing folder still reaches the
// later checks and its name can appear in the warning.
std::string RealFolder(const std::string& path)
{
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer) == nullptr) {
        return path;
    }
    return buffer;
}

// stat follows links, so a link to a folder counts as a folder.
bool IsFolder(const std::string& path)
{
    struct stat st = {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// No separator leads or trails, and the root gives an empty text: GAMES and DOOM give
// "GAMES\DOOM".
std::string JoinDos(const std::vector<DosPathPart>& dirs)
{
    std::string text;
    for (const DosPathPart& p : dirs) {
        if (!text.empty()) {
            text += '\\';
        }
        text += p.dos;
    }
    return text;
}

// GAMES and DOOM give 3 + 10 = 13; the root alone gives 3.
size_t DosPathLength(const std::vector<DosPathPart>& dirs)
{
    return 3 + JoinDos(dirs).size();  // "C:\" and the folders
}

// The host working directory follows the DOS one, so that a child starts
// where the program is (inside a pack: the folder that holds the outermost
// pack); hosts show the DOS one.
void SyncCurrentDirectory()
{
    // `current` must be a real drive number here, as it indexes the array unchecked. Power-on
    // returns with its error before this call when it is still -1.
    const Drive& d = g.drives[static_cast<size_t>(g.current)];
    WalkFolder folder;
    if (DosPackFsHostFolder(g.current, d.dirs, folder) != WalkStatus::WalkOk ||
        fchdir(folder.fd.Get()) != 0) {
        // The folder vanished under us; DOS calls on it fail on their own.
    }
    std::string text = std::string(1, static_cast<char>('A' + g.current)) + ":\\" + JoinDos(d.dirs);
    host::Display& display = PcDisplayState();
    // A text too long for the display's buffer is cut, leaving one byte for the NUL.
    size_t n               = std::min(text.size(), sizeof(display.cwd) - 1);
    std::memcpy(display.cwd, text.data(), n);
    display.cwd[n] = '\0';
}

// The DOS names of the host folders below a drive's root, from the
// listings of their parents.
std::vector<DosPathPart> NamePath(int drive, const std::vector<std::string>& hostParts)
{
    std::vector<DosPathPart> dirs;
    std::vector<DosEntry> entries;
    // Each round lists the folder that the rounds before have named, so `dirs` has to grow in step
    // with the host names.
    for (const std::string& host : hostParts) {
        std::string dos;
        DosPath at;
        at.drive = drive;
        at.dirs  = dirs;
        if (DosListDirectory(at, entries) == 0) {
            for (const DosEntry& e : entries) {
                if (e.hostName == host) {
                    dos = e.dosName;
                }
            }
        }
        if (dos.empty()) {
            dos = DosUpper(host.substr(0, 8));
        }
        dirs.push_back({host, dos});
    }
    return dirs;
}

// Looks the name up in the cached listing and checks the hit against the source. If the entry has
// vanished, the listing is dropped and a second attempt works from a new one; a second miss is
// final. An entry that is still there but changed is returned in its fresh form at once. `found`
// may have been written even when the answer is false.
bool LookUpIn(const DosFolderSource& source, const std::string& wanted, DosEntry& found)
{
    for (int attempt = 0; attempt < 2; attempt++) {
        std::shared_ptr<const DosFolderListing> listing = DosFolderListingOf(source);
        const DosEntry* kept = listing != nullptr ? listing->Find(wanted) : nullptr;
        if (kept == nullptr) {
            return false;
        }
        // The entry itself is looked at again, so that its size and its
        // read-only bit are never stale; a listing that says otherwise is
        // read again at its next use.
        found        = *kept;
        // `listing` shares ownership of the cached listing, so `kept` stays valid through the
        // comparison below.
        bool present = source.Refresh(found);
        if (!present || found.attr != kept->attr || found.size != kept->size ||
            found.time != kept->time || found.date != kept->date) {
            DosFolderDrop(source.Key());
        }
        if (present) {
            return true;
        }
    }
    return false;
}

// Only the drive and `dirs` of `folder` matter here; its `last` is ignored. A part that gives no
// lookup name is simply not found.
bool LookUp(const DosPath& folder, std::string_view part, DosEntry& found)
{
    std::string wanted = DosLookupName(part);
    if (wanted.empty()) {
        return false;
    }
    WalkFolder host;
    // Any failed walk leads to the pack, not just a missing folder. For a drive that is a pack as
    // a whole, DosOpenFolder always fails, so its lookups all take this way.
    if (DosOpenFolder(folder, host) != WalkStatus::WalkOk) {
        DosPackFolder pack(folder.drive, folder.dirs);
        return pack.Found() && LookUpIn(pack, wanted, found);
    }
    return LookUpIn(DosHostFolder(DosDriveRoot(folder.drive), host), wanted, found);
}

// "E=/path/pack.zip": a pack as a whole drive.
bool IsPackFile(const std::string& path)
{
    struct stat st = {};
    size_t slash   = path.rfind('/');
    // Without a slash, `slash` is npos and adding 1 wraps to 0, so the whole path is taken as the
    // name.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           DosPackHasPackName(path.substr(slash + 1));
}

}  // namespace

// Starts from a blank state. A drive that cannot be used is left out and only adds to `warning`;
// false with `error` is kept for a drive map that cannot be parsed and for having no drive left.
bool DosPathsPowerOn(const PowerOnOptions& options, std::string& error, std::string& warning)
{
    g                 = PathsState{};
    std::string start = options.startFolder;
    if (start.empty()) {
        char buffer[PATH_MAX];
        start = getcwd(buffer, sizeof buffer) != nullptr ? buffer : "/";
    }
    // The start folder is resolved first because a relative home folder, and the drive map, are
    // read against it.
    start            = RealFolder(DosNormalizeFolder(start, "/"));
    std::string home = options.homeFolder;
    if (home.empty()) {
        const char* env = std::getenv("HOME");
        home            = env != nullptr ? env : "";
    }
    if (!home.empty()) {
        home = RealFolder(DosNormalizeFolder(home, start));
    }

    DriveFolders folders;
    if (options.drives.empty()) {
        folders = DosDefaultDriveMap(start, home);
    } else if (!DosParseDriveMap(options.drives, start, folders, error)) {
        return false;
    }
    warning.clear();
    // Holds the resolved roots of folder drives only. `start` has been resolved too, so links do
    // not get in the way when the two are compared.
    DriveFolders present;
    for (int d = 0; d < kDriveCount; d++) {
        const std::string& folder = folders[static_cast<size_t>(d)];
        if (folder.empty()) {
            continue;
        }
        if (IsPackFile(folder)) {
            // Its folder is the walk's drive folder, the pack its one way in;
            // the drive never holds the start directory.
            std::string real = RealFolder(folder);
            size_t slash     = real.rfind('/');
            Drive& drive     = g.drives[static_cast<size_t>(d)];
            drive.present = DosWalkOpenDrive(slash == 0 ? "/" : real.substr(0, slash), drive.root);
            // The pack's name is set before the probe below, which asks for the drive's root as a
            // pack folder.
            DosPackFsSetDrivePack(d, real.substr(slash + 1));
            if (!drive.present || !DosPackFolder(d, {}).Found()) {
                // Both halves are undone: the drive's folder may have opened although the pack did
                // not, and a name left behind would keep the letter marked as a pack drive.
                drive = Drive{};
                DosPackFsSetDrivePack(d, "");
                if (!warning.empty()) {
                    warning += "; ";
                }
                warning += "drive " + std::string(1, static_cast<char>('A' + d)) +
                           ": left out, pack \"" + folder + "\" cannot be read";
            }
            continue;
        }
        if (!IsFolder(folder)) {
            if (!warning.empty()) {
                warning += "; ";  // one line, however many are missing
            }
            warning += "drive " + std::string(1, static_cast<char>('A' + d)) +
                       ": left out, folder \"" + folder + "\" does not exist";
            continue;
        }
        Drive& drive = g.drives[static_cast<size_t>(d)];
        if (!DosWalkOpenDrive(RealFolder(folder), drive.root)) {
            if (!warning.empty()) {
                warning += "; ";
            }
            warning += "drive " + std::string(1, static_cast<char>('A' + d)) +
                       ": left out, folder \"" + folder + "\" cannot be opened";
            continue;
        }
        drive.present                   = true;
        present[static_cast<size_t>(d)] = drive.root.realPath;
    }

    std::vector<std::string> below;
    // `below` receives the host folders between that drive's root and the start folder, which
    // NamePath turns into the drive's current directory.
    int startDrive = DosDeepestDrive(present, start, below);
    if (startDrive >= 0) {
        std::vector<DosPathPart> dirs = NamePath(startDrive, below);
        if (DosPathLength(dirs) > static_cast<size_t>(kDosMaxPathText)) {
            // Too deep for a DOS path: the start folder becomes C: itself.
            Drive& c   = g.drives[2];
            c.present  = DosWalkOpenDrive(start, c.root);
            c.dirs     = {};
            startDrive = 2;
        } else {
            g.drives[static_cast<size_t>(startDrive)].dirs = std::move(dirs);
        }
        g.current = startDrive;
    } else if (g.drives[2].present) {
        g.current = 2;
    } else {
        // With neither a drive over the start folder nor a C:, the first present letter wins: with
        // A: and E: it is A:. This can be a pack drive.
        g.current = -1;
        for (int d = 0; d < kDriveCount && g.current < 0; d++) {
            if (g.drives[static_cast<size_t>(d)].present) {
                g.current = d;
            }
        }
        if (g.current < 0) {
            error = "no drive: none of the mapped folders exists";
            return false;
        }
    }
    SyncCurrentDirectory();
    return true;
}

void DosPathsPowerOff()
{
    g = PathsState{};
}

int DosCurrentDrive()
{
    return g.current;
}

// The range is tested before the array is touched, so -1 and numbers past the end are simply
// absent. The functions below rely on this before they index `drives`.
bool DosDrivePresent(int drive)
{
    return drive >= 0 && drive < kDriveCount && g.drives[static_cast<size_t>(drive)].present;
}

// An absent drive leaves the current one as it was.
bool DosSelectDrive(int drive)
{
    if (!DosDrivePresent(drive)) {
        return false;
    }
    g.current = drive;
    SyncCurrentDirectory();
    return true;
}

std::string DosDirectoryText(int drive)
{
    return DosDrivePresent(drive) ? JoinDos(g.drives[static_cast<size_t>(drive)].dirs)
                                  : std::string();
}

// The reference points into the shared state, so a later change of the drive's directory shows
// through it. Copy it to keep the old value.
const std::vector<DosPathPart>& DosDriveDirectory(int drive)
{
    static const std::vector<DosPathPart> kNone;
    return DosDrivePresent(drive) ? g.drives[static_cast<size_t>(drive)].dirs : kNone;
}

// Checks the length only; that the folders exist is for the caller to have settled, for instance
// through DosResolvePath. On an error the old directory stays.
uint16_t DosSetDriveDirectory(int drive, const std::vector<DosPathPart>& dirs)
{
    if (!DosDrivePresent(drive)) {
        return kDosErrInvalidDrive;
    }
    if (DosPathLength(dirs) > static_cast<size_t>(kDosMaxPathText)) {
        return kDosErrPathNotFound;
    }
    g.drives[static_cast<size_t>(drive)].dirs = dirs;
    // The host has a single working directory, so a change on another drive stays in the table
    // until that drive is selected.
    if (drive == g.current) {
        SyncCurrentDirectory();
    }
    return 0;
}

// Tests the given drive's own directory, whether or not that drive is current. Host names are
// compared level by level, and the DOS names play no part.
bool DosIsCurrentDirectory(int drive, const std::vector<DosPathPart>& dirs)
{
    if (!DosDrivePresent(drive)) {
        return false;
    }
    const std::vector<DosPathPart>& cwd = g.drives[static_cast<size_t>(drive)].dirs;
    if (cwd.size() != dirs.size()) {
        return false;
    }
    for (size_t i = 0; i < dirs.size(); i++) {
        if (cwd[i].host != dirs[i].host) {
            return false;
        }
    }
    return true;
}

const WalkDrive& DosDriveRoot(int drive)
{
    static const WalkDrive kNone;
    return DosDrivePresent(drive) ? g.drives[static_cast<size_t>(drive)].root : kNone;
}

WalkStatus DosOpenFolder(int drive, const std::vector<DosPathPart>& dirs, WalkFolder& out)
{
    if (!DosDrivePresent(drive) || DosPackFsIsPackDrive(drive)) {
        return WalkStatus::WalkMissing;  // a pack drive has no host folder of its own
    }
    std::vector<std::string> parts;
    for (const DosPathPart& p : dirs) {
        parts.push_back(p.host);
    }
    return DosWalkFolder(g.drives[static_cast<size_t>(drive)].root, parts, out);
}

WalkStatus DosOpenFolder(const DosPath& path, WalkFolder& out)
{
    return DosOpenFolder(path.drive, path.dirs, out);
}

// Lists the folder in `dirs` and ignores `last`. Entries from a pack are copied out of the shared
// listing, so the caller may change them freely.
uint16_t DosListDirectory(const DosPath& path, std::vector<DosEntry>& entries)
{
    entries.clear();
    WalkFolder folder;
    if (DosOpenFolder(path, folder) != WalkStatus::WalkOk) {
        DosPackFolder pack(path.drive, path.dirs);
        std::shared_ptr<const DosFolderListing> listing =
            pack.Found() ? DosFolderListingOf(pack) : nullptr;
        if (listing == nullptr) {
            return kDosErrPathNotFound;
        }
        entries = listing->entries;
        return 0;
    }
    return DosListFolder(DosDriveRoot(path.drive), folder, entries);
}

// Only joins text and does not check that anything exists. A root of "/" with "games" gives
// "/games", without a doubled slash.
std::string DosHostPathText(const DosPath& path, const std::string& name)
{
    std::string text = DosDriveRoot(path.drive).realPath;
    auto add         = [&text](const std::string& part) {
        if (text.empty() || text.back() != '/') {
            text += '/';
        }
        text += part;
    };
    for (const DosPathPart& part : path.dirs) {
        add(part.host);
    }
    add(name);
    return text;
}

// Folders on the way must exist, but the final name is only stored in `last`, so paths of files
// yet to be created resolve too. With C: in GAMES\DOOM, "C:..\BIN\FOO.TXT" starts from both
// folders, drops DOOM, looks up BIN in GAMES and ends with `last` as FOO.TXT. On an error `out`
// may be partly filled.
uint16_t DosResolvePath(std::string_view path, DosPath& out)
{
    out       = DosPath{};
    out.drive = g.current;
    if (path.size() >= 2 && path[1] == ':') {
        char letter = DosUpper(path.substr(0, 1))[0];
        if (letter < 'A' || letter > 'Z') {
            return kDosErrInvalidDrive;
        }
        out.drive = letter - 'A';
        path.remove_prefix(2);
    }
    if (!DosDrivePresent(out.drive)) {
        return kDosErrInvalidDrive;
    }
    // A path without a leading separator starts in the named drive's own directory, even when
    // another drive is current.
    if (path.empty() || !IsSeparator(path.front())) {
        out.dirs = g.drives[static_cast<size_t>(out.drive)].dirs;
    }
    std::vector<std::string_view> parts;
    size_t pos = 0;
    while (pos < path.size()) {
        size_t end = pos;
        while (end < path.size() && !IsSeparator(path[end])) {
            end++;
        }
        // Runs of separators give no empty parts. The parts are views into `path`, not copies.
        if (end > pos) {
            parts.push_back(path.substr(pos, end - pos));
        }
        pos = end + 1;
    }
    // With "C:" or a trailing separator every part is a folder and must exist, and `last` stays
    // empty. A final "." or ".." also leaves it empty, as the loop handles those first.
    bool namesFolder = path.empty() || IsSeparator(path.back());
    for (size_t i = 0; i < parts.size(); i++) {
        std::string_view part = parts[i];
        if (part == ".") {
            continue;
        }
        if (part == "..") {
            if (!out.dirs.empty()) {
                out.dirs.pop_back();  // the root's parent is the root
            }
            continue;
        }
        if (i + 1 == parts.size() && !namesFolder) {
            out.last = std::string(part);
            break;
        }
        DosEntry e;
        // `out` already holds the folders resolved so far, so each part is looked up inside the
        // one before it.
        if (!LookUp(out, part, e) || (e.attr & kDosAttrDirectory) == 0) {
            return kDosErrPathNotFound;
        }
        out.dirs.push_back({e.hostName, e.dosName});
    }
    return 0;
}

// A path that names only a folder, such as "C:\", has no last part and gives file not found.
uint16_t DosFindLast(const DosPath& path, DosEntry& entry)
{
    if (path.last.empty()) {
        return kDosErrFileNotFound;
    }
    return LookUp(path, path.last, entry) ? 0 : kDosErrFileNotFound;
}

// The two steps keep their own errors: a missing folder on the way is path not found, a missing
// final name is file not found.
uint16_t DosResolveEntry(std::string_view path, DosPath& out, DosEntry& entry)
{
    if (uint16_t e = DosResolvePath(path, out); e != 0) {
        return e;
    }
    return DosFindLast(out, entry);
}

}  // namespace pc
