/*
 * Turns the program's arguments into a folder to start in and, for a picture, the entry to select
 * there. ParseCommandLine looks only at the text, ResolveStartPlace checks the path against the
 * file system, and EnterStartPlace changes the working directory. Relative folders stay relative,
 * so the directory must not change between the last two. Failures come back as one line of text,
 * with paths passed through QuotedPath.
 */
#include "launcher/command_line.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool ReadableFolder(const std::string& folder, std::string& error)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    // readdir returns null both at the end of a folder and on an error; only errno tells them
    // apart, so it is cleared first. An empty folder therefore counts as readable.
    errno   = 0;
    bool ok = readdir(dir) != nullptr || errno == 0;
    if (!ok) {
        error = std::strerror(errno);
    }
    closedir(dir);
    return ok;
}

bool ReadableFile(const std::string& path, std::string& error)
{
    // A regular file only (checked before): no open can block here.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    close(fd);
    return true;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> args, bool sauceOption)
{
    CommandLine line;
    bool options = true;
    for (std::string_view arg : args) {
        // Only the first "--" is dropped. Whatever follows is a path, so "-- --help" names a file
        // called "--help".
        if (options && arg == "--") {
            options = false;
            continue;
        }
        if (options && sauceOption && arg == "--sauce") {
            line.sauce = true;
            continue;
        }
        // A lone "-" is too short to be an option and is taken as a path. Help, version or an
        // unknown option ends parsing at once, leaving later arguments unread.
        if (options && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--help") {
                line.action = CommandAction::CommandHelp;
            } else if (arg == "--version") {
                line.action = CommandAction::CommandVersion;
            } else {
                line.action = CommandAction::CommandBadUsage;
                line.error  = "unknown option " + QuotedPath(arg);
            }
            return line;
        }
        if (line.hasPath) {
            line.action = CommandAction::CommandBadUsage;
            line.error =
                "one argument at most, not " + QuotedPath(line.path) + " and " + QuotedPath(arg);
            return line;
        }
        line.hasPath = true;
        line.path    = arg;
    }
    return line;
}

bool ResolveStartPlace(const std::string& path, bool picturesToo, StartPlace& place,
                       std::string& error)
{
    // Clears what an earlier call left, so a failure does not return an old place.
    place          = StartPlace{};
    struct stat st = {};
    if (stat(path.c_str(), &st) != 0) {
        error = "cannot open " + QuotedPath(path) + ": " + std::strerror(errno);
        return false;
    }
    std::string why;
    if (S_ISDIR(st.st_mode)) {
        if (!ReadableFolder(path, why)) {
            error = "cannot read folder " + QuotedPath(path) + ": " + why;
            return false;
        }
        place.kind   = StartKind::StartFolder;
        place.folder = path;
        return true;
    }
    if (!picturesToo) {
        error = QuotedPath(path) + " is not a folder";
        return false;
    }
    // Refuses pipes and devices before ReadableFile opens the path, since opening a FIFO for
    // reading can wait for a writer.
    if (!S_ISREG(st.st_mode)) {
        error = QuotedPath(path) + " is neither a folder nor a file";
        return false;
    }
    // Any other file counts as a picture; a pack, a file the DOS layer opens
    // as a directory, is to be told apart here.
    if (!ReadableFile(path, why)) {
        error = "cannot read " + QuotedPath(path) + ": " + why;
        return false;
    }
    // The folder named by the path as typed, not the one a link leads to:
    // the file is selected where the user sees it.
    size_t slash = path.rfind('/');
    place.kind   = StartKind::StartPicture;
    // "a/b.ans" gives folder "a" and entry "b.ans"; "b.ans" gives "."; "/b.ans" gives "/", where
    // cutting at the slash would leave an empty folder name.
    place.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    place.entry  = slash == std::string::npos ? path : path.substr(slash + 1);
    // A file can be readable inside a folder that cannot be listed, so the folder is checked as
    // well.
    if (!ReadableFolder(place.folder, why)) {
        error = "cannot read folder " + QuotedPath(place.folder) + ": " + why;
        return false;
    }
    return true;
}

bool EnterStartPlace(const StartPlace& place, std::string& error)
{
    if (place.kind == StartKind::StartHere) {
        return true;
    }
    if (chdir(place.folder.c_str()) != 0) {
        error = "cannot enter folder " + QuotedPath(place.folder) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string QuotedPath(std::string_view path)
{
    std::string out = "\"";
    for (char c : path) {
        unsigned char u = static_cast<unsigned char>(c);
        // Control bytes become "?", so a newline or escape sequence in a file name cannot break up
        // the message or steer the terminal. Bytes from 0x80 up pass unchanged, which keeps UTF-8
        // names whole.
        out += u < 0x20 || u == 0x7F ? '?' : c;
    }
    return out + "\"";
}
