#pragma once

#include "pc/dos_pack.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The seam of the pack directories: what lists a pack's headers and reads
// its members. Natively that is libarchive (dos_pack_libarchive.cpp); in the
// web page it is libarchive.js in a worker (dos_pack_web.cpp). Both hand the
// headers they read, in the pack's order, to one member tree built here, so
// that the same names, folders and bounds come out of either.
namespace pc {

// A member's header as the reader gives it.
struct DosPackHeader {
    std::string_view path;  // as the pack holds it: UTF-8, or a period pack's raw bytes
    bool directory = false;
    bool regular   = false;  // a plain file: no link, no device
    bool sizeKnown = false;
    uint64_t size  = 0;  // uncompressed
    time_t mtime   = 0;  // 0 when the pack tells none
};

// The member tree as it is built, header by header, in the pack's order.
class DosPackTree {
  public:
    explicit DosPackTree(DosPack& pack);

    // Puts member `ordinal` in the tree: its node, 0 when the member is not
    // listed (a link, a device, a path of no parts or too many), -1 when the
    // tree is full.
    int AddMember(int ordinal, const DosPackHeader& header);

    // Children by name and DOS names for every folder still in the tree;
    // nodes a later member replaced are left unlinked.
    void Finish();

  private:
    // The node the member's path names, made anew (the last of two same
    // paths wins), or the directory already there for a directory. -1 when
    // the tree is full.
    int Add(const std::vector<std::string>& parts, bool directory);
    int Find(int folder, const std::string& name) const;
    int Make(int folder, const std::string& name, bool directory);

    DosPack& pack;
    std::map<std::pair<int, std::string>, int> index;  // (folder, name) -> node
};

// Whether listed member `node` is read during the listing to see whether it
// is a pack: a regular member within the limit, with a pack's name, not
// too deep.
bool DosPackIsCandidate(const DosPack& pack, int node);

// What a listing read of member `node` gives: a pack inside when `isPack`
// (the reader recognised the bytes), kept in the cache when it is one or
// when `keep`; a size the header did not tell is learnt.
void DosPackTakeListed(DosPack& pack, int node, const DosPackContent& content, bool isPack,
                       bool keep);

// Ends the listing with a one-line reason: what was read stays listed.
void DosPackStop(DosPack& pack, std::string reason);

void DosPackCachePut(DosPack& pack, int node, const DosPackContent& content);

// The extensions DosPackHasPackName knows, upper case, separated by spaces.
std::string DosPackExtensionList();

// The reader's side. Lists the pack (its `fd` or `memory`) into a fresh
// tree: false with a one-line reason when it is no pack the reader reads.
bool DosPackList(DosPack& pack, std::string& error);
// Reads regular member `node`, which the cache does not hold: 0, or
// kDosErrAccessDenied.
uint16_t DosPackReadMember(DosPack& pack, int node, DosPackContent& out);

}  // namespace pc
