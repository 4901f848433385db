/*
 * Works on path text alone, without asking the host about any folder. Both ways of making a map,
 * parsing a setting and building the default, pass folders through DosNormalizeFolder, so mapped
 * roots are absolute and have no trailing slash except "/" itself. DosDeepestDrive relies on that
 * form when it compares a folder with the roots by prefix.
 */
#include "pc/dos_drive_map.h"

namespace pc {
namespace {

// The parts are views into `path`, so its text must outlive them. Empty parts are dropped, which
// removes leading, trailing and doubled slashes.
std::vector<std::string_view> SplitSlashes(std::string_view path)
{
    std::vector<std::string_view> parts;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        if (end > pos) {
            parts.push_back(path.substr(pos, end - pos));
        }
        pos = end + 1;
    }
    return parts;
}

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

}  // namespace

std::string DosNormalizeFolder(std::string_view path, std::string_view base)
{
    std::vector<std::string_view> kept;
    auto add = [&kept](std::string_view p) {
        for (std::string_view part : SplitSlashes(p)) {
            if (part == ".") {
                continue;
            }
            if (part == "..") {
                // At the root ".." has nothing to remove and is ignored. With base "/home/me",
                // "../art" gives "/home/art".
                if (!kept.empty()) {
                    kept.pop_back();
                }
                continue;
            }
            kept.push_back(part);
        }
    };
    if (path.empty() || path.front() != '/') {
        add(base);
    }
    add(path);
    std::string out;
    for (std::string_view part : kept) {
        out += '/';
        out += part;
    }
    return out.empty() ? "/" : out;
}

bool DosParseDriveMap(std::string_view text, std::string_view startFolder, DriveFolders& folders,
                      std::string& error)
{
    // Cleared first, but a later bad entry leaves the drives parsed before it filled in.
    folders    = {};
    bool any   = false;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find(';', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view item = text.substr(pos, end - pos);
        pos                   = end + 1;
        if (item.empty()) {
            continue;
        }
        char letter = item[0];
        if (letter >= 'a' && letter <= 'z') {
            letter = static_cast<char>(letter - 'a' + 'A');
        }
        if (item.size() < 3 || letter < 'A' || letter > 'Z' || item[1] != '=') {
            error =
                "QUIB_DRIVES: " + Quoted(item) + " is not LETTER=FOLDER (as in C=/home/me/art;D=/)";
            return false;
        }
        std::string& folder = folders[static_cast<size_t>(letter - 'A')];
        // A normalized folder is at least "/", so a non-empty string means the letter was already
        // used.
        if (!folder.empty()) {
            error = "QUIB_DRIVES: drive " + std::string(1, letter) + ": is mapped twice";
            return false;
        }
        folder = DosNormalizeFolder(item.substr(2), startFolder);
        any    = true;
    }
    if (!any) {
        error = "QUIB_DRIVES: " + Quoted(text) + " maps no drive (as in C=/home/me/art;D=/)";
        return false;
    }
    return true;
}

DriveFolders DosDefaultDriveMap(std::string_view startFolder, std::string_view homeFolder)
{
    DriveFolders folders;
    std::string start = DosNormalizeFolder(startFolder, "/");
    std::vector<std::string> below;
    DriveFolders home;
    if (!homeFolder.empty()) {
        // Index 2 is C:. With home as the only mapping, the search below returns 2 when the start
        // folder lies inside it and -1 otherwise, also when no home is given.
        home[2] = DosNormalizeFolder(homeFolder, "/");
    }
    folders[2] = DosDeepestDrive(home, start, below) == 2 ? home[2] : start;
    if (folders[2] != "/") {
        folders[3] = "/";
    }
    return folders;
}

int DosDeepestDrive(const DriveFolders& folders, std::string_view folder,
                    std::vector<std::string>& below)
{
    int best          = -1;
    size_t bestLength = 0;
    for (int d = 0; d < kDriveCount; d++) {
        const std::string& root = folders[static_cast<size_t>(d)];
        if (root.empty()) {
            continue;
        }
        // The slash test after the prefix keeps "/home/me" from claiming "/home/meow".
        bool inside = root == "/" || folder == root ||
                      (folder.size() > root.size() && folder.substr(0, root.size()) == root &&
                       folder[root.size()] == '/');
        // "/" counts as length 0, so a longer root that holds the folder beats it, and the cut
        // below keeps the whole path. With C: as "/home/me" and D: as "/", "/home/me/art/new"
        // gives C: with "art" and "new".
        size_t length = root == "/" ? 0 : root.size();
        // Strictly longer, so the lower letter stays on a tie.
        if (inside && (best < 0 || length > bestLength)) {
            best       = d;
            bestLength = length;
        }
    }
    below.clear();
    if (best >= 0) {
        for (std::string_view part : SplitSlashes(folder.substr(bestLength))) {
            below.emplace_back(part);
        }
    }
    return best;
}

}  // namespace pc
