#pragma once

#include "pc/dos_host_fs.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Folders read once per change: each folder's entries with their DOS names,
// kept while the folder is unchanged and found by name through a hash. A
// listing is used again only when its source's stamp still matches; a
// listing read too soon after its folder's last change to tell a later
// change apart is read again at its next use.
namespace pc {

// What tells a folder's entries may have changed: the folder's identity and
// its change times, in nanoseconds, and how fine the source's clock is.
struct DosFolderStamp {
    uint64_t device  = 0;
    uint64_t inode   = 0;
    int64_t modified = 0;  // ns since the epoch
    int64_t changed  = 0;
    int64_t tickNs   = 0;  // timestamp granularity of the file system
    bool operator==(const DosFolderStamp& o) const
    {
        return device == o.device && inode == o.inode && modified == o.modified &&
               changed == o.changed;
    }
};

// Where a folder's entries come from: a host folder, or a pack opened as a
// folder. Entries carry everything but their DOS names, which the cache
// hands out.
class DosFolderSource {
  public:
    virtual ~DosFolderSource() = default;
    // The cache's name for the folder (stable while the run lasts).
    virtual std::string Key() const               = 0;
    virtual bool Stamp(DosFolderStamp& out) const = 0;
    // Every entry except "." and "..", in any order; false when the folder
    // cannot be read.
    virtual bool Entries(std::vector<DosEntry>& out) const = 0;
    // One entry looked at again (its attributes, size and time); false when
    // it is gone.
    virtual bool Refresh(DosEntry& entry) const = 0;
};

struct DosFolderListing {
    DosFolderStamp stamp;
    bool trusted = false;           // read late enough after the folder's last change
    std::vector<DosEntry> entries;  // sorted by host name
    std::unordered_map<std::string, size_t> byDosName;

    const DosEntry* Find(const std::string& dosName) const;
};

void DosFolderCachePowerOn();
// With `keep`, a kept listing is used again without looking at its folder's
// stamp, until it is dropped (PowerOnOptions::keepListings says for whom).
void DosFolderCacheKeepListings(bool keep);
// The folder's listing, read from the source only when it changed (or was
// dropped); null when the folder cannot be read.
std::shared_ptr<const DosFolderListing> DosFolderListingOf(const DosFolderSource& source);
// A listing found stale: the folder is read again at its next use.
void DosFolderDrop(const std::string& key);
// Everything is read again: after a change made through DOS (a file shows
// in the folder of every link that names it, and a change anywhere can make
// or break a link elsewhere, so one folder's listing is not enough), and
// after a child program ran.
void DosFolderDropAll();

}  // namespace pc
