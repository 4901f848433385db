#include "pc/dos_codes.h"
#include "pc/dos_pack.h"
#include "pc/dos_pack_reader.h"

#include <algorithm>
#include <array>
#include <emscripten.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// The web page's side of the pack reader. A browser page has no libarchive
// of its own: the page hands the pack's bytes to libarchive.js in a worker
// (site/pack-worker.js) and waits for its answer in the event loop (the
// build's ASYNCIFY), within the same bounds as natively, counted there. The
// answer is kept on the page's side until the calls below have copied it.
//
// One call is one pass over the pack, from its start: a listing (the
// headers, and the bytes of the members read on the way), the bytes of one
// member, or only whether the bytes are a pack at all.

// The bodies are JavaScript, which the formatter would break.
// clang-format off

// Status of the pass: 0 read, 1 no pack (only whether the bytes are one),
// 2 failed (the reader could not run, or took too long). `target` is the
// ordinal of the member to read, -1 for a listing, -2 for recognising.
EM_ASYNC_JS(int, QuibPackPass, (const uint8_t* bytes, double size, int target, int packsInside,
                                double memberLimit, double passBytes, int maxHeaders,
                                double cacheBytes, const char* extensions, const char* name), {
    Module.quibPackResult = null;
    const request = {
        bytes: HEAPU8.slice(bytes, bytes + size),
        target, packsInside: packsInside !== 0, memberLimit, passBytes, maxHeaders, cacheBytes,
        extensions: UTF8ToString(extensions).split(" "),
        name: UTF8ToString(name),
    };
    let result;
    if (Module.quibPage && Module.quibPage.readPack) {
        result = await Module.quibPage.readPack(request);
    } else {
        result = { status: "failed", error: "this page reads no packs", entries: [] };
    }
    Module.quibPackResult = result;
    return result.status === "ok" ? 0 : result.status === "nopack" ? 1 : 2;
});

EM_JS(int, QuibPackCount, (), {
    const result = Module.quibPackResult;
    return result && result.entries ? result.entries.length : 0;
});

// Entry `i`: its type (0 other, 1 directory, 2 regular), its path's length,
// its bytes' length (-1 when none were read), whether they are a pack, and
// its size.
EM_JS(void, QuibPackEntry, (int i, int* info, double* size), {
    const entry = Module.quibPackResult.entries[i];
    HEAP32[info >> 2] = entry.type;
    HEAP32[(info >> 2) + 1] = entry.path.length;
    HEAP32[(info >> 2) + 2] = entry.data ? entry.data.length : -1;
    HEAP32[(info >> 2) + 3] = entry.pack ? 1 : 0;
    HEAPF64[size >> 3] = entry.size;
});

// Copies entry `i`'s path (part 0) or bytes (part 1) to `out`.
EM_JS(void, QuibPackCopy, (int i, int part, uint8_t* out), {
    const entry = Module.quibPackResult.entries[i];
    HEAPU8.set(part === 0 ? entry.path : entry.data, out);
});

// Why the pass ended early or failed, as UTF-8 in `out` (at most `cap`
// bytes with the NUL); empty when it did not.
EM_JS(void, QuibPackReason, (char* out, int cap), {
    const result = Module.quibPackResult;
    stringToUTF8((result && (result.stop || result.error)) || "", out, cap);
});

EM_JS(void, QuibPackDone, (), {
    Module.quibPackResult = null;
});

// clang-format on

namespace pc {

// No reader stays open between passes: each pass is one call to the page.
struct DosPackReader {};

void DosPackReaderFree::operator()(DosPackReader* reader) const
{
    delete reader;
}

namespace {

// A pack file is handed to the page whole, and copied on the way to the
// worker: at most as large as the page lets drive D: be.
constexpr off_t kSourceBytes = 32 << 20;
constexpr int kReasonBytes   = 256;

constexpr int kTargetList      = -1;
constexpr int kTargetRecognise = -2;

constexpr int kTypeDirectory = 1;
constexpr int kTypeRegular   = 2;

// The whole of a pack file from its start; false when it cannot be read or
// is larger than the page hands over.
bool ReadWhole(int fd, std::vector<uint8_t>& out)
{
    struct stat st = {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kSourceBytes ||
        lseek(fd, 0, SEEK_SET) != 0) {
        return false;
    }
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < out.size()) {
        ssize_t n = read(fd, out.data() + got, out.size() - got);
        if (n <= 0) {
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

// One pass of the page's reader over the pack's bytes; the answer stays on
// the page until QuibPackDone.
int Pass(const std::vector<uint8_t>& bytes, int target, int depth, const std::string& name)
{
    static const std::string extensions = DosPackExtensionList();
    return QuibPackPass(bytes.data(), static_cast<double>(bytes.size()), target,
                        depth < kDosPackMaxDepth ? 1 : 0, kDosPackMemberLimit,
                        static_cast<double>(kDosPackPassBytes), kDosPackMaxHeaders,
                        static_cast<double>(kDosPackCacheBytes), extensions.c_str(), name.c_str());
}

std::string Reason()
{
    std::array<char, kReasonBytes> text{};
    QuibPackReason(text.data(), kReasonBytes);
    return text.data();
}

struct Entry {
    int type    = 0;
    int pathLen = 0;
    int dataLen = -1;
    int pack    = 0;
    double size = 0;
};

Entry EntryAt(int i)
{
    std::array<int, 4> info{};
    Entry e;
    QuibPackEntry(i, info.data(), &e.size);
    e.type    = info[0];
    e.pathLen = info[1];
    e.dataLen = info[2];
    e.pack    = info[3];
    return e;
}

std::shared_ptr<std::vector<uint8_t>> DataAt(int i, const Entry& e)
{
    auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(e.dataLen));
    if (e.dataLen > 0) {
        QuibPackCopy(i, 1, bytes->data());
    }
    return bytes;
}

// The pack's bytes: a pack inside another is in memory already.
const std::vector<uint8_t>* Source(const DosPack& pack, std::vector<uint8_t>& holder)
{
    if (pack.memory != nullptr) {
        return pack.memory.get();
    }
    return ReadWhole(pack.fd.Get(), holder) ? &holder : nullptr;
}

}  // namespace

bool DosPackRecognise(int fd, std::string_view name)
{
    std::vector<uint8_t> bytes;
    if (!ReadWhole(fd, bytes)) {
        return false;
    }
    bool pack = Pass(bytes, kTargetRecognise, 1, std::string(name)) == 0;
    QuibPackDone();
    return pack;
}

bool DosPackList(DosPack& pack, std::string& error)
{
    std::vector<uint8_t> holder;
    const std::vector<uint8_t>* bytes = Source(pack, holder);
    if (bytes == nullptr) {
        error = "cannot be read whole";
        return false;
    }
    int status = Pass(*bytes, kTargetList, pack.depth, pack.name);
    if (status != 0) {
        error = status == 1 ? Reason() : "cannot be read here: " + Reason();
        QuibPackDone();
        return false;
    }
    DosPackTree tree(pack);
    int count = std::min(QuibPackCount(), kDosPackMaxHeaders);
    std::string path;
    for (int ordinal = 0; ordinal < count; ordinal++) {
        Entry e = EntryAt(ordinal);
        path.resize(static_cast<size_t>(e.pathLen));
        QuibPackCopy(ordinal, 0, reinterpret_cast<uint8_t*>(path.data()));
        DosPackHeader header;
        header.path      = path;
        header.directory = e.type == kTypeDirectory;
        header.regular   = e.type == kTypeRegular;
        // libarchive.js tells neither whether a size was given nor a
        // member's time: the sizes are those of the headers, and members
        // have the pack file's time.
        header.sizeKnown = true;
        header.size      = static_cast<uint64_t>(e.size);
        int id           = tree.AddMember(ordinal, header);
        if (id < 0) {
            DosPackStop(pack,
                        "more than " + std::to_string(kDosPackMaxNodes) + " files and folders");
            break;
        }
        if (id > 0 && header.regular && e.dataLen >= 0) {
            DosPackContent content;
            content.bytes = DataAt(ordinal, e);
            content.size  = header.size;
            // The page keeps what it read while there is room: a read of
            // the member later would be another pass over the whole pack.
            DosPackTakeListed(pack, id, content, e.pack != 0,
                              pack.cacheBytes + content.bytes->size() <= kDosPackCacheBytes);
        }
    }
    std::string reason = Reason();
    if (!reason.empty() && pack.complete) {
        DosPackStop(pack, reason);
    }
    QuibPackDone();
    tree.Finish();
    return true;
}

uint16_t DosPackReadMember(DosPack& pack, int node, DosPackContent& out)
{
    std::vector<uint8_t> holder;
    const std::vector<uint8_t>* bytes = Source(pack, holder);
    if (bytes == nullptr) {
        return kDosErrAccessDenied;
    }
    int target = pack.nodes[node].entry;
    if (Pass(*bytes, target, pack.depth, pack.name) != 0 || QuibPackCount() != target + 1) {
        QuibPackDone();
        return kDosErrAccessDenied;
    }
    Entry e = EntryAt(target);
    if (e.dataLen < 0) {
        QuibPackDone();
        return kDosErrAccessDenied;
    }
    out.bytes = DataAt(target, e);
    // Read up to a bound: what lies past it reads as an error.
    out.size = std::max<uint64_t>(static_cast<uint64_t>(e.size), out.bytes->size());
    QuibPackDone();
    DosPackCachePut(pack, node, out);
    return 0;
}

}  // namespace pc
