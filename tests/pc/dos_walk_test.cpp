/*
 * Builds a scratch tree of real folders and symbolic links and checks how the walk resolves names
 * of a DOS drive inside it. A test lays its links first, opens the drive with DosWalkOpenDrive,
 * gets a folder from DosWalkRoot or DosWalkFolder, and resolves single entries from there. What
 * stays beneath the drive gives WalkOk, what leaves it WalkOutside, what does not exist
 * WalkMissing, and a resolution with too many links or steps WalkTooDeep. The fixture makes a new
 * tree for each test, so links of one test are not seen by another.
 */
#include "pc/dos_walk.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using pc::WalkStatus;

// A drive's folder "drive" in a scratch tree, with "outside" beside it.
class DosWalkTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // X's.
        char pattern[] = "/tmp/quib-walk-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The canonical path has no links left in it, so absolute targets built from it name the
        // drive by its real path even where /tmp is itself a link.
        top = fs::canonical(pattern);
        fs::create_directories(top / "drive/pics/sub");
        fs::create_directories(top / "outside/deep");
        Write("drive/pics/a.ans", "inside");
        Write("drive/pics/sub/b.ans", "deeper");
        Write("outside/secret.txt", "outside");
        Write("outside/deep/x.txt", "outside too");
    }
    void TearDown() override
    {
        // With an error code remove_all does not throw. It removes links themselves and does not
        // follow them, so files outside the tree that links point to stay.
        std::error_code ec;
        fs::remove_all(top, ec);
    }
    void Write(const std::string& rel, const std::string& text)
    {
        std::ofstream(top / rel, std::ios::binary) << text;
    }
    void Link(const std::string& rel, const std::string& target)
    {
        // symlink stores the target as plain text without looking it up, so a test can make broken
        // links, loops and links to names that come later. A failed ASSERT leaves only this
        // helper, and the calling test goes on.
        ASSERT_EQ(symlink(target.c_str(), (top / rel).c_str()), 0) << rel;
    }
    std::string Drive() const
    {
        return (top / "drive").string();
    }

    fs::path top;
};

// What an entry of the drive's root resolves to: the status, and for a
// file what it holds (empty for a folder).
TEST_F(DosWalkTest, LinksResolveBeneathTheDriveOnly)
{
    // The harder rows: "abs-prefix" shares the leading text of the drive's path but names another
    // folder, drivex. "abs-out-back" starts in the drive and leaves it by "..". "via-linked-up"
    // goes through rel-dir to pics/sub, so its ".." leads to pics, where a.ans is; cancelling
    // "rel-dir/.." as text would look for a.ans in the drive's root, where there is none.
    struct Case {
        const char* name;    // the link, at the drive's root
        std::string target;  // "@" stands for the tree's real path
        WalkStatus status;
        const char* content;  // a file's text; "" for a folder
    } cases[] = {
        {       "rel-in",                    "pics/a.ans",      WalkStatus::WalkOk, "inside"},
        {      "rel-dir",                     "pics/sub/",      WalkStatus::WalkOk,       ""},
        {   "rel-dotdot",         "pics/sub/../sub/b.ans",      WalkStatus::WalkOk, "deeper"},
        {       "abs-in",            "@/drive/pics/a.ans",      WalkStatus::WalkOk, "inside"},
        {"abs-in-dotted",         "@/drive/./pics//a.ans",      WalkStatus::WalkOk, "inside"},
        {      "rel-out",         "../outside/secret.txt", WalkStatus::WalkOutside,       ""},
        {           "up",                            "..", WalkStatus::WalkOutside,       ""},
        { "rel-out-deep",            "pics/../../outside", WalkStatus::WalkOutside,       ""},
        {      "abs-out",          "@/outside/secret.txt", WalkStatus::WalkOutside,       ""},
        { "abs-out-back", "@/drive/../outside/secret.txt", WalkStatus::WalkOutside,       ""},
        {   "abs-prefix",           "@/drivex/pics/a.ans", WalkStatus::WalkOutside,       ""},
        {      "abs-etc",                   "/etc/passwd", WalkStatus::WalkOutside,       ""},
        {       "broken",                  "pics/nothing", WalkStatus::WalkMissing,       ""},
        {  "file-as-dir",                  "pics/a.ans/x", WalkStatus::WalkMissing,       ""},
        {         "self",                             ".",      WalkStatus::WalkOk,       ""},
        {        "chain",                        "rel-in",      WalkStatus::WalkOk, "inside"},
        { "chain-to-out",                       "rel-out", WalkStatus::WalkOutside,       ""},
        {   "via-linked",                 "rel-dir/b.ans",      WalkStatus::WalkOk, "deeper"},
        {"via-linked-up",              "rel-dir/../a.ans",      WalkStatus::WalkOk, "inside"},
        {         "loop",                          "loop", WalkStatus::WalkTooDeep,       ""},
        {       "loop-a",                        "loop-b", WalkStatus::WalkTooDeep,       ""},
        {       "loop-b",                        "loop-a", WalkStatus::WalkTooDeep,       ""},
    };
    std::string real = top.string();
    for (const Case& c : cases) {
        std::string target = c.target;
        // Only the "@" is replaced. The rest goes into the link as written, so "/./" and "//"
        // reach the walk instead of being tidied away here.
        if (target[0] == '@') {
            target = real + target.substr(1);
        }
        // All links are laid before the first walk, because some rows point to others: "chain"
        // needs "rel-in", and "loop-a" needs "loop-b" from the row after it.
        Link(std::string("drive/") + c.name, target);
    }
    pc::WalkDrive drive;
    ASSERT_TRUE(pc::DosWalkOpenDrive(Drive(), drive));
    pc::WalkFolder root;
    ASSERT_EQ(pc::DosWalkRoot(drive, root), WalkStatus::WalkOk);
    for (const Case& c : cases) {
        pc::WalkEntry e;
        WalkStatus s = pc::DosWalkEntry(drive, root, c.name, e);
        EXPECT_EQ(static_cast<int>(s), static_cast<int>(c.status)) << c.name;
        // A wrong status is already reported above. Only where WalkOk is both expected and
        // returned is there something to look into.
        if (s != WalkStatus::WalkOk || c.status != WalkStatus::WalkOk) {
            continue;
        }
        if (*c.content == '\0') {
            EXPECT_TRUE(S_ISDIR(e.st.st_mode)) << c.name;
            continue;
        }
        pc::HostFd fd;
        // Opens by the link's name again instead of using the entry found above, so the resolution
        // behind DosWalkOpen is checked as well.
        ASSERT_EQ(pc::DosWalkOpen(drive, root, c.name, O_RDONLY, fd), WalkStatus::WalkOk) << c.name;
        char text[64] = {};
        // A failed read returns -1, which is taken as length 0 below; cast directly to size_t it
        // would become a huge length.
        ssize_t n     = read(fd.Get(), text, sizeof text - 1);
        EXPECT_EQ(std::string(text, n > 0 ? static_cast<size_t>(n) : 0), c.content) << c.name;
    }
}

TEST_F(DosWalkTest, FoldersOnTheWayFollowLinksInsideAndStopAtLinksOut)
{
    Link("drive/in", "pics");
    Link("drive/out", "../outside");
    pc::WalkDrive drive;
    ASSERT_TRUE(pc::DosWalkOpenDrive(Drive(), drive));
    pc::WalkFolder folder;
    // "in" is a link to pics, so the walk must report {"pics", "sub"}: the folders it really went
    // through, not the names it was given.
    std::vector<std::string> parts = {"in", "sub"};
    ASSERT_EQ(pc::DosWalkFolder(drive, parts, folder), WalkStatus::WalkOk);
    EXPECT_EQ(folder.below, (std::vector<std::string>{"pics", "sub"})) << "the real folders";
    std::vector<std::string> names;
    ASSERT_TRUE(pc::DosWalkNames(folder, names));
    EXPECT_EQ(names, std::vector<std::string>{"b.ans"});

    parts = {"out"};
    EXPECT_EQ(pc::DosWalkFolder(drive, parts, folder), WalkStatus::WalkOutside);
    // outside/deep does exist, so WalkOutside shows that the walk stopped at the link and did not
    // merely fail to find the next part.
    parts = {"out", "deep"};
    EXPECT_EQ(pc::DosWalkFolder(drive, parts, folder), WalkStatus::WalkOutside);
    // Each part must be one plain name. ".." is followed inside a link's target, as in the table
    // above, but refused when it comes as a part of the path.
    for (const char* bad : {"..", ".", "", "pics/sub"}) {
        parts = {bad};
        EXPECT_EQ(pc::DosWalkFolder(drive, parts, folder), WalkStatus::WalkMissing)
            << "no host name is \"" << bad << "\"";
    }
}

TEST_F(DosWalkTest, FortyLinksResolveAndOneMoreIsALoop)
{
    // l0 -> l1 -> ... -> lN -> pics/a.ans: N + 1 links in all.
    auto chain = [&](const std::string& stem, int links) {
        // With 3 links and the stem "ok" this makes ok0 -> ok1, ok1 -> ok2 and ok2 -> pics/a.ans,
        // so the count passed in is exactly the number of links followed from the first.
        for (int i = 0; i < links; i++) {
            std::string next = i + 1 == links ? "pics/a.ans" : stem + std::to_string(i + 1);
            Link("drive/" + stem + std::to_string(i), next);
        }
    };
    chain("ok", pc::kDosWalkMaxLinks);
    chain("long", pc::kDosWalkMaxLinks + 1);
    pc::WalkDrive drive;
    ASSERT_TRUE(pc::DosWalkOpenDrive(Drive(), drive));
    pc::WalkFolder root;
    ASSERT_EQ(pc::DosWalkRoot(drive, root), WalkStatus::WalkOk);
    pc::WalkEntry e;
    EXPECT_EQ(pc::DosWalkEntry(drive, root, "ok0", e), WalkStatus::WalkOk);
    // The entry describes the file at the end of the chain, with its own name and real folder, not
    // the link that was asked for.
    EXPECT_EQ(e.name, "a.ans");
    EXPECT_EQ(e.folder.below, std::vector<std::string>{"pics"});
    EXPECT_EQ(pc::DosWalkEntry(drive, root, "long0", e), WalkStatus::WalkTooDeep);
}

TEST_F(DosWalkTest, TheStepsOfOneResolutionAreBounded)
{
    // A walk of some 780 steps (each "pics/sub/../../" enters two folders
    // and walks back), and links whose targets each take that walk to the
    // link before: four resolve, eight add up past the bound.
    std::string walk;
    // The piece has 15 characters, so 260 of them make 3900. That leaves room for the final name
    // below the 4096 bytes Linux allows for a path.
    while (walk.size() < 3900) {
        walk += "pics/sub/../../";
    }
    Link("drive/h0", walk + "pics/a.ans");
    for (int i = 1; i < 8; i++) {
        Link("drive/h" + std::to_string(i), walk + "h" + std::to_string(i - 1));
    }
    pc::WalkDrive drive;
    ASSERT_TRUE(pc::DosWalkOpenDrive(Drive(), drive));
    pc::WalkFolder root;
    ASSERT_EQ(pc::DosWalkRoot(drive, root), WalkStatus::WalkOk);
    pc::WalkEntry e;
    // h3 passes h3, h2, h1 and h0, four long walks; h7 below passes eight.
    EXPECT_EQ(pc::DosWalkEntry(drive, root, "h3", e), WalkStatus::WalkOk);
    EXPECT_EQ(e.name, "a.ans");
    EXPECT_EQ(pc::DosWalkEntry(drive, root, "h7", e), WalkStatus::WalkTooDeep);
}

TEST_F(DosWalkTest, ADriveAtTheHostRootTakesEveryAbsoluteTarget)
{
    // This target would be outside for a drive at top / "drive". With the drive at "/" it lies
    // beneath the root like any other absolute path.
    Link("drive/abs", (top / "outside/secret.txt").string());
    pc::WalkDrive drive;
    ASSERT_TRUE(pc::DosWalkOpenDrive("/", drive));
    pc::WalkFolder folder;
    std::vector<std::string> parts;
    // Iterating a path gives one component at a time, such as "tmp", then the scratch folder, then
    // "drive", which is the form DosWalkFolder takes.
    for (const fs::path& p : fs::relative(top / "drive", "/")) {
        parts.push_back(p.string());
    }
    ASSERT_EQ(pc::DosWalkFolder(drive, parts, folder), WalkStatus::WalkOk);
    pc::WalkEntry e;
    EXPECT_EQ(pc::DosWalkEntry(drive, folder, "abs", e), WalkStatus::WalkOk);
    EXPECT_EQ(e.name, "secret.txt");
}

}  // namespace
