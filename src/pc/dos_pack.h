#pragma once

#include "pc/dos_walk.h"

#include <cstdint>
#include <ctime>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Art packs (ZIP, LZH, RAR, 7Z, TAR and its compressed forms, CAB, ISO) read
// through libarchive and shown as a tree of folders and files: the member
// tree with 8.3 names, and members read into memory on demand. A pack is
// outside input, so every pass over one is bounded by counting: headers
// read, bytes decompressed, bytes held. What cannot be read ends the
// listing there; what was read before stays listed. In the web page the
// reading is libarchive.js's build of libarchive in a worker, behind the
// seam in dos_pack_reader.h, within the same bounds.
namespace pc {

// A member is held in memory up to this many bytes; reading a longer one
// past it fails as a read error does. A picture the viewer shows is at most
// 64 KiB of cells, but a whole member is read to reach its SAUCE record.
constexpr uint32_t kDosPackMemberLimit = 4u << 20;
// Bytes decompressed in one pass over a pack (a listing, or reaching and
// reading one member), counting those passed over on the way.
constexpr uint64_t kDosPackPassBytes = 64u << 20;
// Member headers read from one pack, and nodes its tree may have.
constexpr int kDosPackMaxHeaders = 20000;
constexpr int kDosPackMaxNodes   = 40000;
// Folders in one member's path; deeper members are left out (no DOS path
// of 79 characters reaches them anyway).
constexpr int kDosPackMaxParts = 32;
// Packs inside packs, the outermost counted: a pack member at this depth is
// a plain file.
constexpr int kDosPackMaxDepth = 4;
// Bytes of members kept in memory between reads of one pack.
constexpr size_t kDosPackCacheBytes = 16u << 20;

// True for a host name whose extension marks a pack (ZIP, LZH, LHA, RAR,
// 7Z, TAR, TGZ, TBZ, TXZ, CAB, ISO, in any case). ARJ is not among them:
// libarchive does not read it.
bool DosPackHasPackName(std::string_view hostName);

// True when libarchive recognises the first block of what `fd` holds (read
// from its start; the offset moves). `name` names the file in messages.
bool DosPackRecognise(int fd, std::string_view name = {});

// A member's bytes as one open holds them. `bytes` is what could be read;
// `size` what the member is. Reading at or past bytes->size() but below
// `size` fails (a member past the limit, or damaged further in).
struct DosPackContent {
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    uint64_t size = 0;
};

struct DosPackNode {
    std::string name;     // one part of the member's path, spelt as a host name (UTF-8)
    std::string dosName;  // 8.3, unique among its siblings
    bool directory = false;
    bool pack      = false;  // a member that is itself a pack: a directory to DOS
    bool sizeKnown = false;
    uint64_t size  = 0;  // uncompressed
    time_t mtime   = 0;
    int entry      = -1;  // ordinal of its header in the pack; -1 for a directory only implied
    int parent     = -1;
    std::vector<int> children;  // by name, byte order
};

struct DosPackReader;
struct DosPackReaderFree {
    void operator()(DosPackReader* reader) const;
};

// One pack, listed. nodes[0] is its root.
struct DosPack {
    std::vector<DosPackNode> nodes;
    int depth           = 1;  // 1 for a pack on the host, 2 for a pack inside it, ...
    uint64_t totalBytes = 0;  // the regular members' sizes
    bool complete       = true;
    std::string stopReason;  // when not complete: why the listing ended, one line
    std::string name;        // for messages: the pack file's host name, "outer/member" inside

    // Where the pack is read from: a host file or another pack's member.
    HostFd fd;
    std::shared_ptr<const std::vector<uint8_t>> memory;
    std::unique_ptr<DosPackReader, DosPackReaderFree> reader;
    std::list<std::pair<int, DosPackContent>> cache;  // most recent first
    size_t cacheBytes = 0;
};

// Lists the pack `fd` (a descriptor the walk opened) holds; the pack keeps
// the descriptor. False with a one-line reason when it is no pack
// libarchive reads. A pack damaged further in lists what came before.
// `name` names it in messages.
bool DosPackOpen(HostFd fd, DosPack& pack, std::string& error, std::string_view name = {});
// The pack that member `node` of `outer` is (its `pack` flag set).
bool DosPackOpenMember(DosPack& outer, int node, DosPack& inner, std::string& error);

// The child of folder `folder` whose DOS name is `dosName` (upper case, as
// DosLookupName gives it); -1 when there is none.
int DosPackLookup(const DosPack& pack, int folder, std::string_view dosName);
// The DOS attributes of a node: directory or archive, hidden for a name
// that begins with a dot, always read-only.
uint8_t DosPackAttributes(const DosPackNode& node);

// Reads regular member `node` into memory (once; later reads of the same
// member may come from the cache): 0, or 5 (access denied, as a host read
// error gives it) for a directory or when the pack cannot be read as far as
// the member's first byte.
uint16_t DosPackRead(DosPack& pack, int node, DosPackContent& out);

}  // namespace pc
