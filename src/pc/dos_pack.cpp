/*
 * Builds the tree of folders and files a pack is shown as, and answers look-ups, attribute queries
 * and reads from it. AddMember files each member under its parent's id and its name in `index`;
 * Finish then walks that index to fill in child lists, DOS names and the byte total, so
 * DosPackLookup finds nothing before Finish has run. Nodes refer to each other by position in
 * `nodes`, which stays good while the vector grows, whereas a reference to a node does not.
 * Contents read once may stay in a cache bounded in bytes, and a member that is itself a pack is
 * opened from its bytes in memory.
 */
#include "pc/dos_pack.h"

#include "pc/dos_codes.h"
#include "pc/dos_names.h"
#include "pc/dos_pack_reader.h"

#include <algorithm>
#include <array>

namespace pc {
namespace {

constexpr std::array<std::string_view, 11> kPackExtensions = {
    "ZIP", "LZH", "LHA", "RAR", "7Z", "TAR", "TGZ", "TBZ", "TXZ", "CAB", "ISO",
};
static_assert(kPackExtensions.size() == 11);

constexpr size_t kMaxPathBytes = 4096;

bool IsUtf8(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        auto b      = static_cast<unsigned char>(s[i]);
        // Counts the continuation bytes the lead byte calls for; 4 marks a byte that cannot begin
        // a character. C0h and C1h are refused because they could only start overlong forms of
        // ASCII.
        size_t more = b < 0x80                          ? 0
                      : (b & 0xE0) == 0xC0 && b >= 0xC2 ? 1
                      : (b & 0xF0) == 0xE0              ? 2
                      : (b & 0xF8) == 0xF0 && b <= 0xF4 ? 3
                                                        : 4;
        if (more == 4 || (more > 0 && i + more >= s.size())) {
            return false;
        }
        // The mask keeps the lead byte's payload bits: 1Fh, 0Fh or 07h for one, two or three more
        // bytes. C3h A9h gives 3, then (3 << 6) | 29h = E9h.
        uint32_t cp = more == 0 ? b : b & (0x3F >> more);
        for (size_t k = 1; k <= more; k++) {
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        // Well-formed bytes may still spell a value in too many bytes, a surrogate half or
        // something beyond 10FFFFh; none of these is UTF-8.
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
    // ".." is dropped, not resolved, so "a//./b\..\c" gives a, b, c.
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

}  // namespace

bool DosPackHasPackName(std::string_view hostName)
{
    // Only the last dot counts, and a name whose only dot comes first, such as ".zip", has no
    // extension. A trailing dot leaves an empty one, which matches nothing.
    size_t dot = hostName.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return false;
    }
    std::string ext = DosUpper(hostName.substr(dot + 1));
    return std::find(kPackExtensions.begin(), kPackExtensions.end(), ext) != kPackExtensions.end();
}

std::string DosPackExtensionList()
{
    std::string list;
    for (std::string_view ext : kPackExtensions) {
        list += list.empty() ? "" : " ";
        list += ext;
    }
    return list;
}

// Compares bytes exactly, so the caller must pass the name already folded. A file has no children
// and gives -1.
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

DosPackTree::DosPackTree(DosPack& pack) : pack(pack)
{
    // Add and Finish both start from node 0, so the root must go into a pack whose node list is
    // still empty.
    DosPackNode root;
    root.directory = true;
    pack.nodes.push_back(root);
}

// Gives the member's node id, 0 for a member left out, or -1 when the tree is full. 0 cannot be
// mistaken for a member, as it is the root's id and Add never returns it.
int DosPackTree::AddMember(int ordinal, const DosPackHeader& header)
{
    bool listed = header.path.size() <= kMaxPathBytes && (header.directory || header.regular);
    std::vector<std::string> parts;
    if (listed) {
        parts  = SplitMemberPath(HostSpellingOf(header.path));
        // A path such as "./" has no parts left and is skipped; Add relies on at least one part
        // being there.
        listed = !parts.empty() && parts.size() <= static_cast<size_t>(kDosPackMaxParts);
    }
    if (!listed) {
        return 0;
    }
    int id = Add(parts, header.directory);
    if (id < 0) {
        return -1;
    }
    // Taken only after Add, which may move the nodes. A folder first implied by a longer path gets
    // its ordinal and time here once its own header comes.
    DosPackNode& node = pack.nodes[id];
    node.entry        = ordinal;
    node.mtime        = header.mtime;
    node.sizeKnown    = header.regular && header.sizeKnown;
    node.size         = node.sizeKnown ? header.size : 0;
    return id;
}

int DosPackTree::Add(const std::vector<std::string>& parts, bool directory)
{
    int at = 0;
    for (size_t i = 0; i + 1 < parts.size(); i++) {
        int child = Find(at, parts[i]);
        // A nested pack also counts as a directory, but its contents belong to a tree of their
        // own, so it too is replaced by a plain folder.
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
    // A repeated name gets a new node and the index forgets the old one, with whatever lay below
    // it. "a/b", then a file "a", then "a/c" makes nodes 1 to 5, of which only 4 (a) and 5 (c)
    // remain reachable.
    return Make(at, parts.back(), directory);
}

void DosPackTree::Finish()
{
    std::vector<int> stack = {0};
    while (!stack.empty()) {
        int folder = stack.back();
        stack.pop_back();
        std::vector<std::string> names;
        std::vector<int>& children = pack.nodes[folder].children;
        children.clear();
        // The index is ordered by folder, then name, so the empty string lands on the folder's
        // first child and the names come out in the byte order DosAssignNames requires.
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
                // Added to, not reset: Finish is meant to run once per tree. Replaced nodes are
                // not reached and so not counted.
                pack.totalBytes += node.size;
            }
        }
    }
}

int DosPackTree::Find(int folder, const std::string& name) const
{
    auto it = index.find({folder, name});
    return it == index.end() ? -1 : it->second;
}

int DosPackTree::Make(int folder, const std::string& name, bool directory)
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

bool DosPackIsCandidate(const DosPack& pack, int node)
{
    const DosPackNode& n = pack.nodes[node];
    // An unknown size is held as 0 and passes the limit here; DosPackTakeListed therefore also
    // asks for the whole content.
    return !n.directory && n.size <= kDosPackMemberLimit && pack.depth < kDosPackMaxDepth &&
           DosPackHasPackName(n.name);
}

void DosPackTakeListed(DosPack& pack, int node, const DosPackContent& content, bool isPack,
                       bool keep)
{
    DosPackNode& n = pack.nodes[node];
    bool whole     = content.bytes->size() == content.size;
    // The candidate test must come before the flags are set, since it refuses directories.
    if (whole && isPack && DosPackIsCandidate(pack, node)) {
        n.pack      = true;
        n.directory = true;
    }
    // A nested pack is cached even without `keep`, because entering it reads the same bytes again.
    if (whole && (n.pack || keep)) {
        DosPackCachePut(pack, node, content);
    }
    if (!n.sizeKnown && whole) {
        n.sizeKnown = true;
        n.size      = content.size;
    }
}

void DosPackStop(DosPack& pack, std::string reason)
{
    pack.complete   = false;
    pack.stopReason = std::move(reason);
}

void DosPackCachePut(DosPack& pack, int node, const DosPackContent& content)
{
    pack.cache.emplace_front(node, content);
    pack.cacheBytes += content.bytes->size();
    // The newest entry stays even if it alone exceeds the limit. With a 16 MiB limit, a fifth 4
    // MiB member pushes out the oldest. Bytes are shared, so a holder of evicted content keeps it.
    while (pack.cacheBytes > kDosPackCacheBytes && pack.cache.size() > 1) {
        pack.cacheBytes -= pack.cache.back().second.bytes->size();
        pack.cache.pop_back();
    }
}

bool DosPackOpen(HostFd fd, DosPack& pack, std::string& error, std::string_view name)
{
    pack      = DosPack{};
    pack.fd   = std::move(fd);
    pack.name = name;
    return DosPackList(pack, error);
}

bool DosPackOpenMember(DosPack& outer, int node, DosPack& inner, std::string& error)
{
    if (node < 0 || static_cast<size_t>(node) >= outer.nodes.size() || !outer.nodes[node].pack) {
        error = "not a pack";
        return false;
    }
    DosPackContent content;
    // A pack read only in part is refused rather than listed from a fragment.
    if (DosPackRead(outer, node, content) != 0 || content.bytes->size() != content.size) {
        error = "cannot be read";
        return false;
    }
    inner        = DosPack{};
    // Sharing the bytes keeps the inner pack readable after the outer one drops them from its
    // cache.
    inner.memory = content.bytes;
    inner.depth  = outer.depth + 1;
    inner.name   = outer.name + "/" + outer.nodes[node].name;
    return DosPackList(inner, error);
}

uint16_t DosPackRead(DosPack& pack, int node, DosPackContent& out)
{
    // The root and implied folders have no data of their own. A nested pack is a directory that
    // may still be read, which DosPackOpenMember depends on.
    if (node <= 0 || static_cast<size_t>(node) >= pack.nodes.size() || pack.nodes[node].entry < 0 ||
        (pack.nodes[node].directory && !pack.nodes[node].pack)) {
        return kDosErrAccessDenied;
    }
    for (auto it = pack.cache.begin(); it != pack.cache.end(); ++it) {
        if (it->first == node) {
            // Moves the entry to the front without copying it, so eviction from the back takes the
            // least recently used; cacheBytes is unaffected.
            pack.cache.splice(pack.cache.begin(), pack.cache, it);
            out = pack.cache.front().second;
            return 0;
        }
    }
    return DosPackReadMember(pack, node, out);
}

}  // namespace pc
