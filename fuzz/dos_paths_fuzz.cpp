// DOS path resolution on arbitrary text over a small drive C (folders with
// short and long names, a name holding an escape sequence): drive letters,
// "\" and "/", ".", "..", wildcards. Whatever resolves stays inside the
// drive's folder.
#include "fuzz_pc.h"
#include "pc/dos_paths.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string root = [] {
        const std::string& folder = fuzz::FuzzPowerOn();
        for (const char* dir : {"ART/NEW", "My Long Folder/sub", "art2", "x\x1b[2Jy/z"}) {
            std::filesystem::create_directories(folder + "/" + dir);
        }
        fuzz::FuzzWriteFile("ART/PIC.ANS", nullptr, 0);
        return folder;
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
    std::string folder = pc::DosHostFolder(resolved);
    if (folder.rfind(root, 0) != 0 || !std::filesystem::is_directory(folder)) {
        __builtin_trap();  // outside the drive, or no folder at all
    }
    pc::DosEntry entry;
    pc::DosFindLast(resolved, entry);
    return 0;
}
