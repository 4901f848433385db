// The pack reader on arbitrary bytes. The first byte chooses: an even byte
// hands the rest to the reader as the pack; an odd one makes a pack with
// libarchive's writer (the format from the byte's upper bits) of members
// named and filled from the rest (split at NUL: name, data, name, data...),
// then flips the byte the last two input bytes point at. Every listing must
// hold only names a DOS look-up finds again, no part that leaves the pack,
// and members held within the limit; packs inside are opened in turn.
#include "pack_maker.h"
#include "pc/dos_names.h"
#include "pc/dos_pack.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kReadsPerPack = 40;

void Check(bool ok)
{
    if (!ok) {
        __builtin_trap();
    }
}

void CheckPack(pc::DosPack& pack)
{
    int reads = 0;
    for (size_t id = 0; id < pack.nodes.size(); id++) {
        const pc::DosPackNode& folder = pack.nodes[id];
        std::set<std::string> names;
        for (int child : folder.children) {
            const pc::DosPackNode& node = pack.nodes[child];
            Check(node.parent == static_cast<int>(id));
            Check(!node.name.empty() && node.name != "." && node.name != "..");
            Check(node.name.find_first_of("/\\") == std::string::npos);
            Check(pc::DosIsValidShortName(node.dosName) && names.insert(node.dosName).second);
            Check(pc::DosPackLookup(pack, static_cast<int>(id), node.dosName) == child);
            if (node.directory || reads >= kReadsPerPack) {
                continue;
            }
            reads++;
            pc::DosPackContent content;
            if (pc::DosPackRead(pack, child, content) == 0) {
                Check(content.bytes->size() <= pc::kDosPackMemberLimit);
                Check(content.bytes->size() <= content.size);
            }
        }
    }
    for (size_t id = 0; id < pack.nodes.size(); id++) {
        if (pack.nodes[id].pack) {
            Check(pack.depth < pc::kDosPackMaxDepth);
            pc::DosPack inner;
            std::string error;
            if (pc::DosPackOpenMember(pack, static_cast<int>(id), inner, error)) {
                Check(inner.depth == pack.depth + 1);
                CheckPack(inner);
            }
        }
    }
}

std::string MadePack(const uint8_t* data, size_t size)
{
    // Not ISO: libarchive's ISO 9660 writer overruns a heap block on some
    // pairs of one-letter names (3.6.2), and the writer is not under test.
    constexpr PackFormat kFormats[] = {
        PackFormat::PackZip, PackFormat::PackZipStored, PackFormat::Pack7z,
        PackFormat::PackTar, PackFormat::PackTgz,       PackFormat::PackLzh,
    };
    PackFormat format = kFormats[(data[0] >> 1) % std::size(kFormats)];
    size_t end        = size >= 3 ? size - 2 : size;
    std::vector<PackMember> members;
    std::string field;
    bool isName = true;
    for (size_t i = 1; i <= end && members.size() < 64; i++) {
        if (i < end && data[i] != 0) {
            field += static_cast<char>(data[i]);
            continue;
        }
        if (isName) {
            members.push_back({field, "", !field.empty() && field.back() == '/', 0});
        } else {
            members.back().data = field;
        }
        isName = !isName;
        field.clear();
    }
    std::string pack = MakePack(format, members, (data[0] & 0x80) != 0);
    if (size >= 3 && !pack.empty()) {
        size_t at = (static_cast<size_t>(data[size - 2]) << 8 | data[size - 1]) % pack.size();
        pack[at]  = static_cast<char>(pack[at] ^ 0x55);
    }
    return pack;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    std::string bytes = (data[0] & 1) != 0
                            ? MadePack(data, size)
                            : std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The reader takes a descriptor, as the walk gives it.
    pc::HostFd fd(memfd_create("pack", MFD_CLOEXEC));
    if (!fd.Valid() ||
        write(fd.Get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        return 0;
    }
    pc::DosPack pack;
    std::string error;
    if (pc::DosPackOpen(std::move(fd), pack, error)) {
        CheckPack(pack);
    }
    return 0;
}
