#include "pc/dos_codes.h"
#include "pc/dos_pack.h"
#include "pc/dos_pack_reader.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <array>
#include <clocale>
#include <locale.h>
#include <unistd.h>

// The native side of the pack reader: libarchive over the pack file or the
// bytes of a pack inside another.
namespace pc {

// A libarchive reader over a pack's source, and the ordinal of the header
// it gives next: reads of later members go on from where it is.
struct DosPackReader {
    struct archive* archive                        = nullptr;
    int next                                       = 0;
    DosPackReader()                                = default;
    DosPackReader(const DosPackReader&)            = delete;
    DosPackReader& operator=(const DosPackReader&) = delete;
    ~DosPackReader()
    {
        if (archive != nullptr) {
            archive_read_free(archive);
        }
    }
};

void DosPackReaderFree::operator()(DosPackReader* reader) const
{
    delete reader;
}

namespace {

constexpr size_t kChunkBytes = 64 * 1024;

using SupportFn = int (*)(struct archive*);

constexpr std::array<SupportFn, 8> kFormats = {
    archive_read_support_format_zip, archive_read_support_format_7zip,
    archive_read_support_format_rar, archive_read_support_format_rar5,
    archive_read_support_format_lha, archive_read_support_format_tar,
    archive_read_support_format_cab, archive_read_support_format_iso9660,
};
static_assert(kFormats.size() == 8);

constexpr std::array<SupportFn, 4> kFilters = {
    archive_read_support_filter_gzip,
    archive_read_support_filter_bzip2,
    archive_read_support_filter_xz,
    archive_read_support_filter_lzma,
};
static_assert(kFilters.size() == 4);

// libarchive turns names whose character set it knows (a UTF-8 flag, the
// UTF-16 of 7z and Joliet) into the locale's: under a UTF-8 locale of this
// thread they come out as UTF-8, whatever locale the program runs in.
class Utf8Names {
  public:
    Utf8Names()
    {
        static locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
        if (utf8 != nullptr) {
            previous = uselocale(utf8);
        }
    }
    Utf8Names(const Utf8Names&)            = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;
    ~Utf8Names()
    {
        if (previous != nullptr) {
            uselocale(previous);
        }
    }

  private:
    locale_t previous = nullptr;
};

// A filter libarchive lacks in its build would run an external program on
// the pack: only the built-in ones are used.
bool FilterBuiltIn(size_t i)
{
    static const std::array<bool, kFilters.size()> builtIn = [] {
        std::array<bool, kFilters.size()> known{};
        for (size_t f = 0; f < kFilters.size(); f++) {
            struct archive* a = archive_read_new();
            known[f]          = a != nullptr && kFilters[f](a) == ARCHIVE_OK;
            if (a != nullptr) {
                archive_read_free(a);
            }
        }
        return known;
    }();
    return builtIn[i];
}

struct archive* NewArchive()
{
    struct archive* a = archive_read_new();
    if (a == nullptr) {
        return nullptr;
    }
    for (SupportFn f : kFormats) {
        f(a);
    }
    for (size_t i = 0; i < kFilters.size(); i++) {
        if (FilterBuiltIn(i)) {
            kFilters[i](a);
        }
    }
    // LZH names would be read as code page 932 otherwise; period packs of
    // ours hold code page 437, which comes back here as UTF-8.
    archive_read_set_format_option(a, "lha", "hdrcharset", "CP437");
    return a;
}

bool OpenSource(DosPack& pack, DosPackReader& reader)
{
    reader.archive = NewArchive();
    reader.next    = 0;
    if (reader.archive == nullptr) {
        return false;
    }
    if (pack.memory != nullptr) {
        return archive_read_open_memory(reader.archive, pack.memory->data(), pack.memory->size()) ==
               ARCHIVE_OK;
    }
    if (lseek(pack.fd.Get(), 0, SEEK_SET) != 0) {
        return false;
    }
    return archive_read_open_fd(reader.archive, pack.fd.Get(), kChunkBytes) == ARCHIVE_OK;
}

bool RecogniseMemory(const std::vector<uint8_t>& bytes)
{
    Utf8Names names;
    struct archive* a = NewArchive();
    if (a == nullptr) {
        return false;
    }
    bool ok = archive_read_open_memory(a, bytes.data(), bytes.size()) == ARCHIVE_OK;
    archive_read_free(a);
    return ok;
}

// Where passing over a member's data is a seek on the pack (each member
// stored or compressed on its own, no compression around the whole): it
// costs no decompression. Elsewhere libarchive decompresses what it skips.
bool SkipIsSeek(struct archive* a)
{
    int format = archive_format(a) & ARCHIVE_FORMAT_BASE_MASK;
    bool own   = format == ARCHIVE_FORMAT_ZIP || format == ARCHIVE_FORMAT_LHA ||
               format == ARCHIVE_FORMAT_ISO9660 || format == ARCHIVE_FORMAT_TAR;
    return own && archive_filter_count(a) == 1 && archive_filter_code(a, 0) == ARCHIVE_FILTER_NONE;
}

// Bytes decompressed in one pass.
struct Budget {
    uint64_t used = 0;
    bool Spend(uint64_t bytes)
    {
        used += bytes;
        return used <= kDosPackPassBytes;
    }
};

struct DataResult {
    bool more       = false;  // the member goes on past what was kept
    bool failed     = false;  // a read error or the pass's budget ended it
    uint64_t length = 0;      // bytes read, kept or not
};

// Reads the current member's data: up to `keep` bytes into `out` (none
// when `out` is null), then, when `drain`, the rest too without keeping it.
DataResult ReadData(struct archive* a, size_t keep, std::vector<uint8_t>* out, bool drain,
                    Budget& budget)
{
    DataResult result;
    std::vector<uint8_t> scratch;
    for (;;) {
        size_t held = out != nullptr ? out->size() : 0;
        size_t want = kChunkBytes;
        uint8_t* at = nullptr;
        if (out != nullptr && held < keep) {
            want = std::min(kChunkBytes, keep - held);
            out->resize(held + want);
            at = out->data() + held;
        } else {
            if (out != nullptr && !drain) {
                want = 1;  // only whether there is more
            }
            scratch.resize(want);
            at = scratch.data();
        }
        la_ssize_t n = archive_read_data(a, at, want);
        if (out != nullptr && at != scratch.data()) {
            out->resize(held + static_cast<size_t>(std::max<la_ssize_t>(n, 0)));
        }
        if (n < 0) {
            result.failed = true;
            return result;
        }
        if (n == 0) {
            return result;
        }
        result.length += static_cast<uint64_t>(n);
        if (!budget.Spend(static_cast<uint64_t>(n))) {
            result.failed = true;
            return result;
        }
        if (at == scratch.data() && out != nullptr) {
            result.more = true;
            if (!drain) {
                return result;
            }
        }
    }
}

// Moves past the current member's data without keeping it. False when the
// pass's budget cannot pay for it or the data cannot be read. `node`, when
// given, learns a length the header did not tell.
bool PassData(struct archive* a, struct archive_entry* e, Budget& budget,
              DosPackNode* node = nullptr)
{
    if (!archive_entry_size_is_set(e)) {
        // Of unknown length: only decompressing finds the end, so count it.
        DataResult result = ReadData(a, 0, nullptr, true, budget);
        if (!result.failed && node != nullptr && !node->directory) {
            node->sizeKnown = true;
            node->size      = result.length;
        }
        return !result.failed;
    }
    if (!SkipIsSeek(a) && !budget.Spend(static_cast<uint64_t>(archive_entry_size(e)))) {
        return false;
    }
    return archive_read_data_skip(a) == ARCHIVE_OK;
}

std::string ArchiveError(struct archive* a, const char* otherwise)
{
    const char* text = archive_error_string(a);
    return text != nullptr ? text : otherwise;
}

// The current member's data as an open holds it.
DosPackContent ReadContent(struct archive* a, struct archive_entry* e, Budget& budget,
                           bool& readerSpent)
{
    auto bytes        = std::make_shared<std::vector<uint8_t>>();
    DataResult result = ReadData(a, kDosPackMemberLimit, bytes.get(), false, budget);
    bool sizeKnown    = archive_entry_size_is_set(e) != 0;
    uint64_t declared = sizeKnown ? static_cast<uint64_t>(archive_entry_size(e)) : 0;
    DosPackContent content;
    content.size = bytes->size();
    if (result.failed || result.more) {
        content.size = std::max<uint64_t>(declared, bytes->size() + 1);
    }
    // A member not read to its end leaves libarchive to skip the rest,
    // which may mean decompressing it: the reader starts afresh instead.
    readerSpent = result.failed || (result.more && (!sizeKnown || !SkipIsSeek(a)));
    bytes->shrink_to_fit();
    content.bytes = std::move(bytes);
    return content;
}

}  // namespace

bool DosPackList(DosPack& pack, std::string& error)
{
    Utf8Names utf8;
    DosPackReader reader;
    if (!OpenSource(pack, reader)) {
        error = ArchiveError(reader.archive, "not a pack");
        return false;
    }
    DosPackTree tree(pack);
    Budget budget;
    for (int ordinal = 0;; ordinal++) {
        if (ordinal >= kDosPackMaxHeaders) {
            DosPackStop(pack, "more than " + std::to_string(kDosPackMaxHeaders) + " members");
            break;
        }
        struct archive_entry* e = nullptr;
        int rc                  = archive_read_next_header(reader.archive, &e);
        if (rc == ARCHIVE_EOF) {
            break;
        }
        if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) {
            DosPackStop(pack, ArchiveError(reader.archive, "damaged"));
            break;
        }
        reader.next      = ordinal + 1;
        const char* path = archive_entry_pathname(e);
        if (path == nullptr) {
            path = archive_entry_pathname_utf8(e);
        }
        mode_t type = archive_entry_filetype(e);
        DosPackHeader header;
        header.path      = path != nullptr ? path : "";
        header.directory = type == AE_IFDIR;
        header.regular   = type == AE_IFREG && archive_entry_hardlink(e) == nullptr;
        header.sizeKnown = archive_entry_size_is_set(e) != 0;
        header.size      = header.sizeKnown ? static_cast<uint64_t>(archive_entry_size(e)) : 0;
        header.mtime     = archive_entry_mtime_is_set(e) ? archive_entry_mtime(e) : 0;
        int id           = path != nullptr ? tree.AddMember(ordinal, header) : 0;
        if (id < 0) {
            DosPackStop(pack,
                        "more than " + std::to_string(kDosPackMaxNodes) + " files and folders");
            break;
        }
        bool candidate = false;
        bool keep      = false;
        if (id > 0 && header.regular) {
            const DosPackNode& node = pack.nodes[id];
            candidate               = DosPackIsCandidate(pack, id);
            // Where passing a member decompresses it anyway, a small one is
            // kept while there is room: reading it later costs nothing.
            keep = node.sizeKnown && node.size <= kDosPackMemberLimit &&
                   !SkipIsSeek(reader.archive) && pack.cacheBytes + node.size <= kDosPackCacheBytes;
        }
        if (candidate || keep) {
            // A pack inside is read now, while the reader is at it, to see
            // whether it is one; an open of it then finds it in the cache.
            bool spent             = false;
            DosPackContent content = ReadContent(reader.archive, e, budget, spent);
            bool whole             = content.bytes->size() == content.size;
            DosPackTakeListed(pack, id, content,
                              whole && candidate && RecogniseMemory(*content.bytes), keep);
            if (spent && ReadData(reader.archive, 0, nullptr, true, budget).failed) {
                DosPackStop(pack, budget.used > kDosPackPassBytes
                                      ? "too much to decompress"
                                      : ArchiveError(reader.archive, "damaged"));
                break;
            }
            continue;
        }
        if (!PassData(reader.archive, e, budget, id > 0 ? &pack.nodes[id] : nullptr)) {
            DosPackStop(pack, budget.used > kDosPackPassBytes
                                  ? "too much to decompress"
                                  : ArchiveError(reader.archive, "damaged"));
            break;
        }
    }
    tree.Finish();
    return true;
}

bool DosPackRecognise(int fd, std::string_view /*name*/)
{
    Utf8Names utf8;
    if (lseek(fd, 0, SEEK_SET) != 0) {
        return false;
    }
    struct archive* a = NewArchive();
    if (a == nullptr) {
        return false;
    }
    bool ok = archive_read_open_fd(a, fd, kChunkBytes) == ARCHIVE_OK;
    archive_read_free(a);
    return ok;
}

uint16_t DosPackReadMember(DosPack& pack, int node, DosPackContent& out)
{
    Utf8Names utf8;
    int target = pack.nodes[node].entry;
    if (pack.reader == nullptr || pack.reader->next > target) {
        pack.reader.reset(new DosPackReader);
        if (!OpenSource(pack, *pack.reader)) {
            pack.reader.reset();
            return kDosErrAccessDenied;
        }
    }
    Budget budget;
    while (pack.reader->next <= target) {
        struct archive_entry* e = nullptr;
        int rc                  = archive_read_next_header(pack.reader->archive, &e);
        if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) {
            pack.reader.reset();
            return kDosErrAccessDenied;
        }
        int ordinal = pack.reader->next++;
        if (ordinal < target) {
            if (!PassData(pack.reader->archive, e, budget)) {
                pack.reader.reset();
                return kDosErrAccessDenied;
            }
            continue;
        }
        bool spent = false;
        out        = ReadContent(pack.reader->archive, e, budget, spent);
        if (spent) {
            pack.reader.reset();
        }
        DosPackCachePut(pack, node, out);
        return 0;
    }
    return kDosErrAccessDenied;
}

}  // namespace pc
