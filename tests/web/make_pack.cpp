// Writes a pack for the browser tests with the native tests' pack maker:
//   quib_make_pack FORMAT OUT UTF8 MEMBER FILE [MEMBER FILE ...]
// FORMAT: zip, zip-stored, 7z, tar, tgz, tbz, txz, iso, lzh; UTF8: 1 to
// write the names as UTF-8 the format flags as such, 0 for their raw bytes.
// Each MEMBER's bytes are those of the host file FILE.
#include "pack_maker.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::array<std::pair<std::string_view, PackFormat>, 9> kFormats = {
    {
     {"zip", PackFormat::PackZip},
     {"zip-stored", PackFormat::PackZipStored},
     {"7z", PackFormat::Pack7z},
     {"tar", PackFormat::PackTar},
     {"tgz", PackFormat::PackTgz},
     {"tbz", PackFormat::PackTbz},
     {"txz", PackFormat::PackTxz},
     {"iso", PackFormat::PackIso},
     {"lzh", PackFormat::PackLzh},
     }
};
static_assert(kFormats.size() == 9);

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || (argc - 4) % 2 != 0) {
        std::fprintf(stderr, "usage: quib_make_pack FORMAT OUT UTF8 [MEMBER FILE ...]\n");
        return 2;
    }
    const PackFormat* format = nullptr;
    for (const auto& [name, value] : kFormats) {
        if (name == argv[1]) {
            format = &value;
        }
    }
    if (format == nullptr) {
        std::fprintf(stderr, "quib_make_pack: no format %s\n", argv[1]);
        return 2;
    }
    std::vector<PackMember> members;
    for (int i = 4; i < argc; i += 2) {
        std::ifstream in(argv[i + 1], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "quib_make_pack: cannot read %s\n", argv[i + 1]);
            return 1;
        }
        std::ostringstream data;
        data << in.rdbuf();
        PackMember m;
        m.path = argv[i];
        m.data = data.str();
        members.push_back(std::move(m));
    }
    if (!WriteHostFile(argv[2], MakePack(*format, members, std::string_view(argv[3]) == "1"))) {
        std::fprintf(stderr, "quib_make_pack: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
