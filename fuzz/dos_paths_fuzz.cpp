// DOS path resolution on arbitrary text over a small drive C (folders with
// short and long names, a name holding an escape sequence, links inside the
// drive and out of it, a loop): drive letters, "\" and "/", ".", "..",
// wildcards. Whatever resolves stays inside the drive's folder, through
// every link.
#include "fuzz_pc.h"
#include "pc/dos_paths.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// The real host path a descriptor stands for.
std::string RealPathOf(int fd)
{
    char buffer[4096];
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n        = readlink(link.c_str(), buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

bool Inside(const std::string& path, const std::string& root)
{
    return path == root || (path.rfind(root + "/", 0) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string root = [] {
        const std::string& folder = fuzz::FuzzPowerOn();
        namespace fs              = std::filesystem;
        for (const char* dir : {"ART/NEW", "My Long Folder/sub", "art2", "x\x1b[2Jy/z"}) {
            fs::create_directories(folder + "/" + dir);
        }
        fuzz::FuzzWriteFile("ART/PIC.ANS", nullptr, 0);
        std::string real = fs::canonical(folder).string();
        std::error_code ec;
        for (auto [name, target] : {
                 std::pair<std::string, std::string>{          "in",          "ART"},
                 {"ART/NEW/back",        "../.."},
                 { "ART/NEW/pic",   "../PIC.ANS"},
                 {       "absin", real + "/art2"},
                 {          "up",           ".."},
                 {         "out",         "/tmp"},
                 {     "ART/far",     "../../.."},
                 {      "absout",  real + "/../"},
                 {        "loop",         "loop"},
                 {   "art2/self",            "."},
        }) {
            fs::create_symlink(target, folder + "/" + name, ec);
        }
        return real;
    }();
    std::string_view path(reinterpret_cast<const char*>(data), size);
    pc::DosPath resolved;
    if (pc::DosResolvePath(path, resolved) != 0) {
        return 0;
    }
    for (const pc::DosPathPart& part : resolved.dirs) {
        if (part.host == "." || part.host == ".." || part.host.find('/') != std::string::npos) {
            __builtin_trap();
        }
    }
    pc::WalkFolder folder;
    pc::WalkStatus opened = pc::DosOpenFolder(resolved, folder);
    if (opened == pc::WalkStatus::WalkTooDeep) {
        return 0;  // through more links than one walk follows: refused, as a loop is
    }
    if (opened != pc::WalkStatus::WalkOk) {
        __builtin_trap();  // a path that resolved names a folder the walk reaches
    }
    if (!Inside(RealPathOf(folder.fd.Get()), root)) {
        __builtin_trap();  // outside the drive
    }
    pc::DosEntry entry;
    if (pc::DosFindLast(resolved, entry) == 0) {
        pc::WalkEntry e;
        if (pc::DosWalkEntry(pc::DosDriveRoot(resolved.drive), folder, entry.hostName, e) !=
                pc::WalkStatus::WalkOk ||
            !Inside(RealPathOf(e.folder.fd.Get()), root)) {
            __builtin_trap();  // a listed entry is reached, and inside
        }
    }
    return 0;
}
