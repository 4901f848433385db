/*
 * Builds archives in memory for tests, as a string holding the pack's bytes. MakePack sends LZH to
 * MakeLzh, which assembles the headers by hand, and the other formats through libarchive, whose
 * output AppendBytes collects in the string. That path follows libarchive's order: format and
 * filter, options, open, then header and data for each member, then close. Member times are fixed,
 * so they do not depend on when a test runs. WriteHostFile puts such bytes on disk.
 */
#include "pack_maker.h"

#include <archive.h>
#include <archive_entry.h>
#include <clocale>
#include <fstream>
#include <locale.h>
#include <vector>

namespace {

constexpr time_t kMemberTime = 946728000;  // 1 January 2000, noon

// The client pointer is the output string handed to archive_write_open. Returning the full length
// tells libarchive that the whole block was taken.
la_ssize_t AppendBytes(struct archive*, void* client, const void* buffer, size_t length)
{
    static_cast<std::string*>(client)->append(static_cast<const char*>(buffer), length);
    return static_cast<la_ssize_t>(length);
}

// The CRC-16 of LZH members (polynomial A001h, reflected, from 0).
uint16_t Crc16(const std::string& data)
{
    // Works from the low bit up: each step shifts right and applies the polynomial when a 1 falls
    // out. The single byte 01h gives C0C1h, and empty data gives 0.
    uint16_t crc = 0;
    for (unsigned char c : data) {
        crc ^= c;
        for (int i = 0; i < 8; i++) {
            crc = (crc & 1) != 0 ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
        }
    }
    return crc;
}

// Writes the lowest byte first, so 2821h in two bytes becomes 21h 28h. Bits above the given number
// of bytes are dropped.
void PutLe(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; i++) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// Level-0 LZH headers: size, checksum, "-lh0-", sizes, DOS time, attribute,
// level, name, CRC-16 of the data; a zero byte ends the pack.
std::string MakeLzh(std::span<const PackMember> members)
{
    std::string out;
    for (const PackMember& m : members) {
        // The zeros are built in memory here, because the checksum and the sizes are taken from
        // the complete data.
        std::string data = m.data + std::string(m.zeros, '\0');
        std::string name = m.path;
        if (m.directory) {
            continue;  // level 0 has no directories of its own
        }
        // Collects the header from the method name on. The size and checksum bytes come before it
        // in the pack but count neither themselves nor each other, so they are worked out last.
        std::string h = "-lh0-";
        // Packed and original size are the same, as the data is stored.
        PutLe(h, static_cast<uint32_t>(data.size()), 4);
        PutLe(h, static_cast<uint32_t>(data.size()), 4);
        PutLe(h, (12u << 11), 2);                            // 12:00:00
        PutLe(h, ((2000u - 1980u) << 9) | (1 << 5) | 1, 2);  // 1 January 2000
        h += '\x20';
        h += '\0';
        h += static_cast<char>(name.size());
        h += name;
        PutLe(h, Crc16(data), 2);
        unsigned sum = 0;
        for (unsigned char c : h) {
            sum += c;
        }
        // The header is 22 bytes plus the name, 27 for "a.txt". The size is a single byte, so a
        // name may have at most 233 bytes.
        out += static_cast<char>(h.size());
        out += static_cast<char>(sum & 0xFF);
        out += h;
        out += data;
    }
    out += '\0';
    return out;
}

}  // namespace

std::string MakePack(PackFormat format, std::span<const PackMember> members, bool utf8Names)
{
    // LZH returns before the locale is touched, so utf8Names has no effect on it.
    if (format == PackFormat::PackLzh) {
        return MakeLzh(members);
    }
    // The writers take the thread's locale for the names' character set.
    locale_t names    = newlocale(LC_ALL_MASK, utf8Names ? "C.UTF-8" : "C", nullptr);
    // Changes the locale of this thread only. The old one is kept to be put back once the pack is
    // closed.
    locale_t previous = uselocale(names);
    std::string out;
    struct archive* a = archive_write_new();
    switch (format) {
    case PackFormat::PackZip: archive_write_set_format_zip(a); break;
    case PackFormat::PackZipStored:
        archive_write_set_format_zip(a);
        archive_write_zip_set_compression_store(a);
        break;
    case PackFormat::Pack7z: archive_write_set_format_7zip(a); break;
    case PackFormat::PackTar: archive_write_set_format_ustar(a); break;
    case PackFormat::PackTgz:
        archive_write_set_format_pax(a);
        archive_write_add_filter_gzip(a);
        break;
    case PackFormat::PackTbz:
        archive_write_set_format_pax(a);
        archive_write_add_filter_bzip2(a);
        break;
    case PackFormat::PackTxz:
        archive_write_set_format_pax(a);
        archive_write_add_filter_xz(a);
        break;
    case PackFormat::PackIso: archive_write_set_format_iso9660(a); break;
    case PackFormat::PackLzh: break;
    }
    if (format == PackFormat::PackIso) {
        // Options go to a format already chosen, so this follows the switch, and it must come
        // before the archive is opened.
        archive_write_set_option(a, "iso9660", "joliet", "1");
        archive_write_set_option(a, "iso9660", "rockridge", "1");
    }
    // Ends the pack at its last byte instead of padding the last block.
    archive_write_set_bytes_in_last_block(a, 1);
    archive_write_open(a, &out, nullptr, AppendBytes, nullptr);
    // One block of 1 MiB is written again and again, so a huge member needs no memory of its own
    // size: 2.5 MiB of zeros go out as 1, 1 and 0.5 MiB.
    std::vector<char> zeros(1 << 20, '\0');
    for (const PackMember& m : members) {
        struct archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, m.path.c_str());
        archive_entry_set_mtime(e, kMemberTime, 0);
        if (m.directory) {
            archive_entry_set_filetype(e, AE_IFDIR);
            archive_entry_set_perm(e, 0755);
        } else {
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, 0644);
            // The size has to be known before the header is written, and it must count the zeros
            // as well as the data.
            archive_entry_set_size(e, static_cast<la_int64_t>(m.data.size() + m.zeros));
        }
        archive_write_header(a, e);
        if (!m.directory) {
            archive_write_data(a, m.data.data(), m.data.size());
            for (uint64_t left = m.zeros; left > 0;) {
                size_t n = left < zeros.size() ? static_cast<size_t>(left) : zeros.size();
                archive_write_data(a, zeros.data(), n);
                left -= n;
            }
        }
        archive_entry_free(e);
    }
    // Closing writes what is still buffered and the format's trailing records through AppendBytes,
    // so the string is complete only after this.
    archive_write_close(a);
    archive_write_free(a);
    // The thread must leave the locale before it is freed.
    uselocale(previous);
    freelocale(names);
    return out;
}

bool WriteHostFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}
