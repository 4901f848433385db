#include "pc/dos_folder_cache.h"

#include "pc/dos_names.h"

#include <algorithm>
#include <ctime>
#include <map>

namespace pc {
namespace {

// Folders kept at once; the one left alone longest gives way. Aliases are
// kept apart from listings and never forgotten during a run.
constexpr size_t kKeptFolders = 64;

struct Kept {
    std::shared_ptr<const DosFolderListing> listing;
    uint64_t lastUse = 0;
};

struct CacheState {
    std::unordered_map<std::string, Kept> folders;
    std::map<std::string, DosAliasMemory> aliases;  // by folder key
    uint64_t clock = 0;
    bool keep      = false;
};

CacheState g;

int64_t NowNs()
{
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::shared_ptr<const DosFolderListing> Read(const DosFolderSource& source, const std::string& key)
{
    auto listing = std::make_shared<DosFolderListing>();
    // The stamp before the entries: a change while they are read leaves a
    // stamp that no longer matches, so it is seen at the next use.
    int64_t readAt = NowNs();
    if (!source.Stamp(listing->stamp) || !source.Entries(listing->entries)) {
        return nullptr;
    }
    // Within one tick of the folder's last change a further change may keep
    // the same time stamp: such a listing serves this call only.
    listing->trusted = readAt - listing->stamp.modified > listing->stamp.tickNs &&
                       readAt - listing->stamp.changed > listing->stamp.tickNs;
    std::vector<DosEntry>& entries = listing->entries;
    std::sort(entries.begin(), entries.end(),
              [](const DosEntry& a, const DosEntry& b) { return a.hostName < b.hostName; });
    std::vector<std::string> hostNames;
    hostNames.reserve(entries.size());
    for (const DosEntry& e : entries) {
        hostNames.push_back(e.hostName);
    }
    std::vector<std::string> dosNames = DosAssignNames(hostNames, &g.aliases[key]);
    listing->byDosName.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); i++) {
        entries[i].dosName = std::move(dosNames[i]);
        listing->byDosName.emplace(entries[i].dosName, i);
    }
    return listing;
}

}  // namespace

const DosEntry* DosFolderListing::Find(const std::string& dosName) const
{
    auto it = byDosName.find(dosName);
    return it == byDosName.end() ? nullptr : &entries[it->second];
}

void DosFolderCachePowerOn()
{
    g = CacheState{};
}

void DosFolderCacheKeepListings(bool keep)
{
    g.keep = keep;
}

std::shared_ptr<const DosFolderListing> DosFolderListingOf(const DosFolderSource& source)
{
    std::string key = source.Key();
    auto kept       = g.folders.find(key);
    if (kept != g.folders.end()) {
        DosFolderStamp now;
        if (g.keep || (kept->second.listing->trusted && source.Stamp(now) &&
                       now == kept->second.listing->stamp)) {
            kept->second.lastUse = ++g.clock;
            return kept->second.listing;
        }
        g.folders.erase(kept);
    }
    std::shared_ptr<const DosFolderListing> listing = Read(source, key);
    if (listing == nullptr) {
        return nullptr;
    }
    if (g.folders.size() >= kKeptFolders) {
        auto oldest =
            std::min_element(g.folders.begin(), g.folders.end(), [](const auto& a, const auto& b) {
                return a.second.lastUse < b.second.lastUse;
            });
        g.folders.erase(oldest);
    }
    g.folders[key] = {listing, ++g.clock};
    return listing;
}

void DosFolderDrop(const std::string& key)
{
    g.folders.erase(key);
}

void DosFolderDropAll()
{
    g.folders.clear();
}

}  // namespace pc
