#pragma once

#include <cstdint>
#include <span>
#include <string>

// Packs made at test time with libarchive's writer (and, for LZH, a few
// stored headers of our own making), so that no pack is kept as a binary.
enum class PackFormat {
    PackZip,        // deflated members
    PackZipStored,  // stored members
    Pack7z,
    PackTar,  // ustar
    PackTgz,  // pax, gzip around it
    PackTbz,  // pax, bzip2
    PackTxz,  // pax, xz
    PackIso,  // ISO 9660 with Rock Ridge and Joliet
    PackLzh,  // level-0 headers, stored members
};

struct PackMember {
    std::string path;
    std::string data;
    bool directory = false;
    uint64_t zeros = 0;  // bytes of zeros after data (a bomb, or a large member)
};

// The pack's bytes. `utf8Names`: names are written as UTF-8 the format
// flags as such; otherwise as the raw bytes given.
std::string MakePack(PackFormat format, std::span<const PackMember> members,
                     bool utf8Names = false);

// Writes bytes to a host file; false when it cannot.
bool WriteHostFile(const std::string& path, const std::string& bytes);
