#include "pc/dos_pack.h"

#include "pc/dos_codes.h"
#include "pc/dos_host_fs.h"
#include "pc/dos_names.h"

#include <algorithm>
#include <array>
#ifndef QUIB_NO_PACK_READER
#include <archive.h>
#include <archive_entry.h>
#include <clocale>
#include <locale.h>
#include <map>
#include <unistd.h>
#endif

namespace pc {
namespace {

constexpr std::array<std::string_view, 11> kPackExtensions = {
    "ZIP", "LZH", "LHA", "RAR", "7Z", "TAR", "TGZ", "TBZ", "TXZ", "CAB", "ISO",
};
static_assert(kPackExtensions.size() == 11);

}  // namespace

bool DosPackHasPackName(std::string_view hostName)
{
    size_t dot = hostName.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return false;
    }
    std::string ext = DosUpper(hostName.substr(dot + 1));
    return std::find(kPackExtensions.begin(), kPackExtensions.end(), ext) != kPackExtensions.end();
}

int DosPackLookup(const DosPack& pack, int folder, std::string_view dosName)
{
    if (folder < 0 || static_cast<size_t>(folder) >= pack.nodes.size()) {
        return -1;
    }
    for (int child : pack.nodes[folder].children) {
        if (pack.nodes[child].dosName == dosName) {
            return child;
        }
    }
    return -1;
}

uint8_t DosPackAttributes(const DosPackNode& node)
{
    uint8_t attr = kDosAttrReadOnly | (node.directory ? kDosAttrDirectory : kDosAttrArchive);
    if (!node.name.empty() && node.name[0] == '.') {
        attr |= kDosAttrHidden;
    }
    return attr;
}

#ifdef QUIB_NO_PACK_READER

// A build without libarchive (the web page's) reads no pack: every file is
// a plain file to DOS.
struct DosPackReader {};

void DosPackReaderFree::operator()(DosPackReader* reader) const
{
    delete reader;
}

bool DosPackRecognise(int /*fd*/)
{
    return false;
}

bool DosPackOpen(HostFd /*fd*/, DosPack& /*pack*/, std::string& error)
{
    error = "this build reads no packs";
    return false;
}

bool DosPackOpenMember(DosPack& /*outer*/, int /*node*/, DosPack& /*inner*/, std::string& error)
{
    error = "this build reads no packs";
    return false;
}

uint16_t DosPackRead(DosPack& /*pack*/, int /*node*/, DosPackContent& /*out*/)
{
    return kDosErrAccessDenied;
}

#else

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

constexpr size_t kChunkBytes   = 64 * 1024;
constexpr size_t kMaxPathBytes = 4096;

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

bool IsUtf8(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        auto b      = static_cast<unsigned char>(s[i]);
        size_t more = b < 0x80                          ? 0
                      : (b & 0xE0) == 0xC0 && b >= 0xC2 ? 1
                      : (b & 0xF0) == 0xE0              ? 2
                      : (b & 0xF8) == 0xF0 && b <= 0xF4 ? 3
                                                        : 4;
        if (more == 4 || (more > 0 && i + more >= s.size())) {
            return false;
        }
        uint32_t cp = more == 0 ? b : b & (0x3F >> more);
        for (size_t k = 1; k <= more; k++) {
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        if ((more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += more + 1;
    }
    return true;
}

// A member's path as a host name spells it (what DOS names are made from):
// names libarchive converted come as UTF-8 and stay so; raw bytes (a period
// pack's names, which are the DOS names they were) are code page 437, their
// upper half turned into its UTF-8. A raw name with bytes of 80h and above
// is almost never valid UTF-8.
std::string HostSpellingOf(std::string_view path)
{
    return IsUtf8(path) ? std::string(path) : DosHostSpelling(path);
}

// The parts of a member's path: split at "/" and "\", empty, "." and ".."
// parts dropped, so that nothing names a place outside the pack.
std::vector<std::string> SplitMemberPath(std::string_view path)
{
    std::vector<std::string> parts;
    std::string part;
    auto flush = [&] {
        if (!part.empty() && part != "." && part != "..") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (char c : path) {
        if (c == '/' || c == '\\') {
            flush();
        } else {
            part += c;
        }
    }
    flush();
    return parts;
}

// The member tree as it is built, header by header, in the pack's order.
class TreeBuilder {
  public:
    explicit TreeBuilder(DosPack& pack) : pack(pack)
    {
        DosPackNode root;
        root.directory = true;
        pack.nodes.push_back(root);
    }

    // The node the member's path names, made anew (the last of two same
    // paths wins), or the directory already there for a directory. -1 when
    // the tree is full.
    int Add(const std::vector<std::string>& parts, bool directory)
    {
        int at = 0;
        for (size_t i = 0; i + 1 < parts.size(); i++) {
            int child = Find(at, parts[i]);
            if (child < 0 || !pack.nodes[child].directory || pack.nodes[child].pack) {
                child = Make(at, parts[i], true);  // a file of that name gives way to the folder
            }
            if (child < 0) {
                return -1;
            }
            at = child;
        }
        int last = Find(at, parts.back());
        if (directory && last >= 0 && pack.nodes[last].directory && !pack.nodes[last].pack) {
            return last;
        }
        return Make(at, parts.back(), directory);
    }

    // Children by name and DOS names for every folder still in the tree;
    // nodes a later member replaced are left unlinked.
    void Finish()
    {
        std::vector<int> stack = {0};
        while (!stack.empty()) {
            int folder = stack.back();
            stack.pop_back();
            std::vector<std::string> names;
            std::vector<int>& children = pack.nodes[folder].children;
            children.clear();
            for (auto it = index.lower_bound({folder, std::string()});
                 it != index.end() && it->first.first == folder; ++it) {
                children.push_back(it->second);
                names.push_back(it->first.second);
            }
            std::vector<std::string> dosNames = DosAssignNames(names);
            for (size_t i = 0; i < children.size(); i++) {
                DosPackNode& node = pack.nodes[children[i]];
                node.dosName      = std::move(dosNames[i]);
                if (node.directory) {
                    stack.push_back(children[i]);
                } else {
                    pack.totalBytes += node.size;
                }
            }
        }
    }

  private:
    int Find(int folder, const std::string& name) const
    {
        auto it = index.find({folder, name});
        return it == index.end() ? -1 : it->second;
    }

    int Make(int folder, const std::string& name, bool directory)
    {
        if (pack.nodes.size() >= static_cast<size_t>(kDosPackMaxNodes)) {
            return -1;
        }
        DosPackNode node;
        node.name      = name;
        node.directory = directory;
        node.parent    = folder;
        pack.nodes.push_back(std::move(node));
        int id                = static_cast<int>(pack.nodes.size()) - 1;
        index[{folder, name}] = id;
        return id;
    }

    DosPack& pack;
    std::map<std::pair<int, std::string>, int> index;  // (folder, name) -> node
};

void Stop(DosPack& pack, std::string reason)
{
    pack.complete   = false;
    pack.stopReason = std::move(reason);
}

std::string ArchiveError(struct archive* a, const char* otherwise)
{
    const char* text = archive_error_string(a);
    return text != nullptr ? text : otherwise;
}

void CachePut(DosPack& pack, int node, const DosPackContent& content)
{
    pack.cache.emplace_front(node, content);
    pack.cacheBytes += content.bytes->size();
    while (pack.cacheBytes > kDosPackCacheBytes && pack.cache.size() > 1) {
        pack.cacheBytes -= pack.cache.back().second.bytes->size();
        pack.cache.pop_back();
    }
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

bool ListPack(DosPack& pack, std::string& error)
{
    Utf8Names utf8;
    DosPackReader reader;
    if (!OpenSource(pack, reader)) {
        error = ArchiveError(reader.archive, "not a pack");
        return false;
    }
    TreeBuilder tree(pack);
    Budget budget;
    for (int ordinal = 0;; ordinal++) {
        if (ordinal >= kDosPackMaxHeaders) {
            Stop(pack, "more than " + std::to_string(kDosPackMaxHeaders) + " members");
            break;
        }
        struct archive_entry* e = nullptr;
        int rc                  = archive_read_next_header(reader.archive, &e);
        if (rc == ARCHIVE_EOF) {
            break;
        }
        if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) {
            Stop(pack, ArchiveError(reader.archive, "damaged"));
            break;
        }
        reader.next      = ordinal + 1;
        const char* path = archive_entry_pathname(e);
        if (path == nullptr) {
            path = archive_entry_pathname_utf8(e);
        }
        mode_t type = archive_entry_filetype(e);
        bool listed =
            path != nullptr && std::string_view(path).size() <= kMaxPathBytes &&
            (type == AE_IFDIR || (type == AE_IFREG && archive_entry_hardlink(e) == nullptr));
        std::vector<std::string> parts;
        if (listed) {
            parts  = SplitMemberPath(HostSpellingOf(path));
            listed = !parts.empty() && parts.size() <= static_cast<size_t>(kDosPackMaxParts);
        }
        int id = listed ? tree.Add(parts, type == AE_IFDIR) : 0;
        if (id < 0) {
            Stop(pack, "more than " + std::to_string(kDosPackMaxNodes) + " files and folders");
            break;
        }
        bool candidate = false;
        bool keep      = false;
        if (listed) {
            DosPackNode& node = pack.nodes[id];
            node.entry        = ordinal;
            node.mtime        = archive_entry_mtime_is_set(e) ? archive_entry_mtime(e) : 0;
            node.sizeKnown    = type == AE_IFREG && archive_entry_size_is_set(e);
            node.size         = node.sizeKnown ? static_cast<uint64_t>(archive_entry_size(e)) : 0;
            bool regular      = type == AE_IFREG && node.size <= kDosPackMemberLimit;
            candidate = regular && pack.depth < kDosPackMaxDepth && DosPackHasPackName(node.name);
            // Where passing a member decompresses it anyway, a small one is
            // kept while there is room: reading it later costs nothing.
            keep = regular && node.sizeKnown && !SkipIsSeek(reader.archive) &&
                   pack.cacheBytes + node.size <= kDosPackCacheBytes;
        }
        if (candidate || keep) {
            // A pack inside is read now, while the reader is at it, to see
            // whether it is one; an open of it then finds it in the cache.
            bool spent             = false;
            DosPackContent content = ReadContent(reader.archive, e, budget, spent);
            DosPackNode& node      = pack.nodes[id];
            bool whole             = content.bytes->size() == content.size;
            if (whole && candidate && RecogniseMemory(*content.bytes)) {
                node.pack      = true;
                node.directory = true;
            }
            if (whole && (node.pack || keep)) {
                CachePut(pack, id, content);
            }
            if (!node.sizeKnown && whole) {
                node.sizeKnown = true;
                node.size      = content.size;
            }
            if (spent && ReadData(reader.archive, 0, nullptr, true, budget).failed) {
                Stop(pack, budget.used > kDosPackPassBytes
                               ? "too much to decompress"
                               : ArchiveError(reader.archive, "damaged"));
                break;
            }
            continue;
        }
        if (!PassData(reader.archive, e, budget, listed ? &pack.nodes[id] : nullptr)) {
            Stop(pack, budget.used > kDosPackPassBytes ? "too much to decompress"
                                                       : ArchiveError(reader.archive, "damaged"));
            break;
        }
    }
    tree.Finish();
    return true;
}

}  // namespace

bool DosPackRecognise(int fd)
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

bool DosPackOpen(HostFd fd, DosPack& pack, std::string& error)
{
    pack    = DosPack{};
    pack.fd = std::move(fd);
    return ListPack(pack, error);
}

bool DosPackOpenMember(DosPack& outer, int node, DosPack& inner, std::string& error)
{
    if (node < 0 || static_cast<size_t>(node) >= outer.nodes.size() || !outer.nodes[node].pack) {
        error = "not a pack";
        return false;
    }
    DosPackContent content;
    if (DosPackRead(outer, node, content) != 0 || content.bytes->size() != content.size) {
        error = "cannot be read";
        return false;
    }
    inner        = DosPack{};
    inner.memory = content.bytes;
    inner.depth  = outer.depth + 1;
    return ListPack(inner, error);
}

uint16_t DosPackRead(DosPack& pack, int node, DosPackContent& out)
{
    if (node <= 0 || static_cast<size_t>(node) >= pack.nodes.size() || pack.nodes[node].entry < 0 ||
        (pack.nodes[node].directory && !pack.nodes[node].pack)) {
        return kDosErrAccessDenied;
    }
    for (auto it = pack.cache.begin(); it != pack.cache.end(); ++it) {
        if (it->first == node) {
            pack.cache.splice(pack.cache.begin(), pack.cache, it);
            out = pack.cache.front().second;
            return 0;
        }
    }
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
        CachePut(pack, node, out);
        return 0;
    }
    return kDosErrAccessDenied;
}

#endif  // QUIB_NO_PACK_READER

}  // namespace pc
