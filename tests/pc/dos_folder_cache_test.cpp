// The folder cache over a source of our own: when a kept listing is used
// again and when it is read afresh, and that names stay with their entries.
#include "pc/dos_folder_cache.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr int64_t kTick = 10000000;  // 10 ms

// A folder whose stamp and entries the test sets; it notes how often its
// entries were read.
class FakeFolder : public pc::DosFolderSource {
  public:
    std::vector<std::string> names;
    pc::DosFolderStamp stamp;
    mutable int reads = 0;

    FakeFolder()
    {
        stamp.device   = 1;
        stamp.inode    = 2;
        stamp.modified = 1000000000;  // long ago: 1970
        stamp.changed  = 1000000000;
        stamp.tickNs   = kTick;
    }
    std::string Key() const override
    {
        return "/fake";
    }
    bool Stamp(pc::DosFolderStamp& out) const override
    {
        out = stamp;
        return true;
    }
    bool Entries(std::vector<pc::DosEntry>& out) const override
    {
        reads++;
        out.clear();
        for (const std::string& n : names) {
            pc::DosEntry e;
            e.hostName = n;
            e.attr     = 0x20;
            out.push_back(e);
        }
        return true;
    }
    bool Refresh(pc::DosEntry&) const override
    {
        return true;
    }
};

int64_t NowNs()
{
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

class DosFolderCacheTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        pc::DosFolderCachePowerOn();
        folder.names = {"b.ans", "Long Name.ans", "a.ans"};
    }
    std::string NameOf(const std::string& hostName)
    {
        auto listing = pc::DosFolderListingOf(folder);
        for (const pc::DosEntry& e : listing->entries) {
            if (e.hostName == hostName) {
                return e.dosName;
            }
        }
        return "";
    }
    FakeFolder folder;
};

TEST_F(DosFolderCacheTest, AnUnchangedFolderIsReadOnceAndFoundByName)
{
    auto first = pc::DosFolderListingOf(folder);
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(pc::DosFolderListingOf(folder), first);
    }
    EXPECT_EQ(folder.reads, 1);
    ASSERT_EQ(first->entries.size(), 3u);
    EXPECT_EQ(first->entries[0].hostName, "Long Name.ans") << "sorted by host name";
    ASSERT_NE(first->Find("A.ANS"), nullptr);
    EXPECT_EQ(first->Find("A.ANS")->hostName, "a.ans");
    EXPECT_EQ(first->Find("LONGNA~1.ANS")->hostName, "Long Name.ans");
    EXPECT_EQ(first->Find("a.ans"), nullptr) << "the DOS name, upper case, is the key";
}

TEST_F(DosFolderCacheTest, EachPartOfTheStampAndADropReadTheFolderAgain)
{
    struct Case {
        const char* what;
        void (*change)(FakeFolder&);
    };
    const Case cases[] = {
        {                  "device",           [](FakeFolder& f) { f.stamp.device++; }},
        {                   "inode",            [](FakeFolder& f) { f.stamp.inode++; }},
        {"modified by a nanosecond",         [](FakeFolder& f) { f.stamp.modified++; }},
        {                 "changed",          [](FakeFolder& f) { f.stamp.changed++; }},
        {      "dropped by a write", [](FakeFolder& f) { pc::DosFolderDrop(f.Key()); }},
        {    "every folder dropped",       [](FakeFolder&) { pc::DosFolderDropAll(); }},
    };
    for (const Case& c : cases) {
        pc::DosFolderListingOf(folder);
        int before = folder.reads;
        folder.names.push_back("new.ans");
        c.change(folder);
        auto listing = pc::DosFolderListingOf(folder);
        EXPECT_EQ(folder.reads, before + 1) << c.what;
        EXPECT_NE(listing->Find("NEW.ANS"), nullptr) << c.what;
        folder.names.pop_back();
        c.change(folder);
    }
}

TEST_F(DosFolderCacheTest, AListingReadWithinATickOfTheLastChangeIsReadAgain)
{
    // A change within the same tick may keep the stamp: the listing is not
    // trusted, so the next use reads the folder again.
    folder.stamp.modified = NowNs();
    folder.stamp.changed  = folder.stamp.modified;
    pc::DosFolderListingOf(folder);
    folder.names.push_back("same.ans");  // the same stamp
    auto listing = pc::DosFolderListingOf(folder);
    EXPECT_NE(listing->Find("SAME.ANS"), nullptr);
    // Once the change is older than a tick, the listing is kept.
    folder.stamp.modified -= 2 * kTick;
    folder.stamp.changed -= 2 * kTick;
    pc::DosFolderListingOf(folder);
    int reads = folder.reads;
    pc::DosFolderListingOf(folder);
    EXPECT_EQ(folder.reads, reads);
}

TEST_F(DosFolderCacheTest, KeptListingsIgnoreTheStampUntilDroppedAndPowerOnEndsThat)
{
    pc::DosFolderCacheKeepListings(true);
    folder.stamp.modified = NowNs();  // not trusted by its stamp alone
    folder.stamp.changed  = folder.stamp.modified;
    auto first            = pc::DosFolderListingOf(folder);
    folder.names.push_back("image.png");
    folder.stamp.modified++;
    EXPECT_EQ(pc::DosFolderListingOf(folder), first) << "the program's own images are not read";
    EXPECT_EQ(folder.reads, 1);
    pc::DosFolderDropAll();  // a change through DOS
    EXPECT_NE(pc::DosFolderListingOf(folder)->Find("IMAGE.PNG"), nullptr);
    EXPECT_EQ(folder.reads, 2);

    pc::DosFolderCachePowerOn();
    pc::DosFolderListingOf(folder);
    folder.stamp.modified++;
    pc::DosFolderListingOf(folder);
    EXPECT_EQ(folder.reads, 4) << "a power-on checks stamps again";
}

TEST_F(DosFolderCacheTest, AliasesStayWithTheirEntriesAcrossReadings)
{
    folder.names = {"Long Name B.ans"};
    EXPECT_EQ(NameOf("Long Name B.ans"), "LONGNA~1.ANS");
    // A name that sorts first comes; the first keeps its alias, and one
    // that goes leaves its alias unused by any other.
    folder.names = {"Long Name A.ans", "Long Name B.ans"};
    folder.stamp.modified++;
    EXPECT_EQ(NameOf("Long Name B.ans"), "LONGNA~1.ANS");
    EXPECT_EQ(NameOf("Long Name A.ans"), "LONGNA~2.ANS");
    folder.names = {"Long Name A.ans", "Long Name C.ans"};
    folder.stamp.modified++;
    EXPECT_EQ(NameOf("Long Name C.ans"), "LONGNA~3.ANS");
    pc::DosFolderDropAll();
    EXPECT_EQ(NameOf("Long Name A.ans"), "LONGNA~2.ANS") << "dropping a listing keeps its names";
}

}  // namespace
