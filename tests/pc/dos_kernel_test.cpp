/*
 * Exercises the emulated machine's DOS calls as a program would use them: registers are loaded, a
 * function number goes through Dos or DosName, and the carry flag, returned registers and emulated
 * memory are checked. A test usually lays out host files first, powers the machine on over them,
 * and then compares what DOS reports with what the host file system holds. The helpers share fixed
 * scratch segments in emulated memory, so each copies its result into a host string before the
 * next call can overwrite it. Two further fixtures build on the first, one adding file sizes to
 * listings and one running host programs. Tables of cases often run as one sequence on a single
 * tree, where a row depends on the rows before it.
 */
#include "dos_test_tree.h"
#include "host/headless/headless_host.h"
#include "pc/dos_codes.h"
#include "pc/machine.h"

#include <climits>
#include <csignal>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

// The scratch segments start above A000h, the end of the 640 KiB that memory blocks come from, so
// they cannot overlap a block handed out by function 48h.
constexpr pc::FarPtr kDta{0xA200, 0};
constexpr pc::FarPtr kBuffer{0xA300, 0};

// Wraps the calls the tests repeat. Helpers that return a handle or an error use 0 for the other
// outcome, which works because handle 0 belongs to a standard device and no DOS error is numbered
// 0.
class DosKernelTest : public DosTreeTest {
  protected:
    std::string CurrentDirectory()
    {
        // Function 47h with DL 0 asks for the current drive and writes the path to DS:SI without
        // drive letter or leading backslash. Both are added here: function 19h counts drives from
        // 0 for A:, so 2 gives "C:\" and the stored "ART" becomes "C:\ART".
        pc::Registers r;
        r.ds = 0xA400;
        r.si = 0;
        r.SetDl(0);
        r = Dos(0x4700, r);
        EXPECT_FALSE(r.carry);
        std::string text(1, static_cast<char>('A' + Dos(0x1900).al()));
        text += ":\\";
        // The loop ends at the zero byte that closes the path. In a root that is the first byte,
        // and the result stays "C:\".
        for (uint16_t i = 0; uint8_t c = pc::MemReadByte(0xA400, i); i++) {
            text += static_cast<char>(c);
        }
        return text;
    }

    // Every match of a search: "NAME=attr" in search order.
    std::vector<std::string> Search(std::string_view mask, uint8_t attributes)
    {
        // A search keeps its state and its current match in the disk transfer area, so function
        // 1Ah must set that address before 4Eh starts the search.
        pc::Registers set;
        set.ds = kDta.segment;
        set.dx = kDta.offset;
        Dos(0x1A00, set);
        std::vector<std::string> found;
        pc::Registers r;
        r.cx = attributes;
        r    = DosName(0x4E00, mask, r);
        while (!r.carry) {
            std::string name;
            // In the transfer area the name starts at 1Eh and ends with a zero byte, and the
            // attribute byte is at 15h.
            for (uint16_t i = 0x1E; uint8_t c = pc::MemReadByte(kDta.segment, i); i++) {
                name += static_cast<char>(c);
            }
            char attr[8];
            std::snprintf(attr, sizeof attr, "=%02X", pc::MemReadByte(kDta.segment, 0x15));
            found.push_back(name + attr);
            // Function 4Fh needs no mask or handle, because it continues from the state in the
            // transfer area. Another search on the same area inside this loop would replace that
            // state.
            r = Dos(0x4F00);
        }
        // The check also covers a search without a single match, since 4Eh reports error 18 for
        // that as well. A bad path or drive in the mask gives another code and fails here.
        EXPECT_EQ(r.ax, 18) << "a search ends with no more files";
        return found;
    }

    uint16_t Open(std::string_view name, uint8_t access = 0)
    {
        // The access mode sits in the low bits of AL, so 0 opens for reading and 2 turns 3D00h
        // into 3D02h, reading and writing.
        pc::Registers r = DosName(static_cast<uint16_t>(0x3D00 | access), name);
        return r.carry ? 0 : r.ax;
    }
    uint16_t OpenError(std::string_view name, uint8_t access = 0)
    {
        // The counterpart of Open for calls expected to fail. When the open succeeds after all it
        // returns 0, and the handle stays open.
        pc::Registers r = DosName(static_cast<uint16_t>(0x3D00 | access), name);
        return r.carry ? r.ax : 0;
    }
    std::string ReadAll(uint16_t handle)
    {
        pc::Registers r;
        r.bx = handle;
        // One read from the current file position, not from the start. 4096 bytes fill the space
        // from segment A300h exactly up to A400h, where CurrentDirectory has its buffer, so a
        // larger count would run into it.
        r.cx = 4096;
        r.ds = kBuffer.segment;
        r.dx = kBuffer.offset;
        r    = Dos(0x3F00, r);
        EXPECT_FALSE(r.carry);
        // AX holds the number of bytes really read, which may be less than asked for, so the
        // string is sized by it.
        std::string text(r.ax, '\0');
        pc::MemRead(kBuffer, text.data(), r.ax);
        return text;
    }
    pc::Registers WriteText(uint16_t handle, std::string_view text)
    {
        // The registers are returned unchecked because callers test failures and short counts with
        // this helper. An empty text is meaningful too: a write of 0 bytes sets the file's end at
        // the current position.
        pc::MemWrite(kBuffer, text.data(), static_cast<uint16_t>(text.size()));
        pc::Registers r;
        r.bx = handle;
        r.cx = static_cast<uint16_t>(text.size());
        r.ds = kBuffer.segment;
        r.dx = kBuffer.offset;
        return Dos(0x4000, r);
    }
    void Close(uint16_t handle)
    {
        pc::Registers r;
        r.bx = handle;
        // A failed close fails the test, so a handle must not be closed twice through this helper.
        // The double close is tested with a direct call.
        EXPECT_FALSE(Dos(0x3E00, r).carry);
    }
    uint16_t Error(const pc::Registers& r)
    {
        // AX is an error code only while carry is set. After a success it may hold a handle or a
        // count, which must not be taken for an error.
        return r.carry ? r.ax : 0;
    }
};

TEST_F(DosKernelTest, StartsInTheDeepestMappingOfTheWorkingDirectory)
{
    MakeDir("c/art/My Long Folder");
    MakeDir("d/sub");
    PowerOnIn("c/art/My Long Folder");
    // The space is dropped from "My Long Folder" and the first six characters left, "MYLONG", get
    // the tail "~1".
    EXPECT_EQ(CurrentDirectory(), "C:\\ART\\MYLONG~1");
    EXPECT_STREQ(Display().cwd, "C:\\ART\\MYLONG~1");
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    EXPECT_EQ(std::string(here), Path("c/art/My Long Folder")) << "the host follows DOS";

    // The start folder lies under both drives here: through C: it would be C:\D\SUB, through E: it
    // is E:\SUB.
    PowerOnIn("d/sub", "C=" + Path("") + ";E=" + Path("d"));
    EXPECT_EQ(CurrentDirectory(), "E:\\SUB") << "E:'s folder holds it more closely than C:'s";

    PowerOnIn("", "C=" + Path("c") + ";D=" + Path("d"));
    EXPECT_EQ(CurrentDirectory(), "C:\\") << "under no mapped folder: the root of C:";
}

TEST_F(DosKernelTest, ATooDeepStartMakesTheStartFolderDriveC)
{
    std::string deep = "c";
    for (int i = 0; i < 10; i++) {
        deep += "/FOLDER" + std::to_string(i);
    }
    MakeDir(deep);  // "C:\FOLDER0\...\FOLDER9": 3 + 10 * 7 + 9 = 82 characters
    // Function 47h fills a 64-byte buffer with the path, leaving out "C:\". The 79 characters left
    // here, 10 * 7 letters and 9 separators, cannot fit.
    PowerOnIn(deep);
    EXPECT_EQ(CurrentDirectory(), "C:\\");
    // The file is written to the deepest host folder and expected in C:\, which proves that C: now
    // stands for that folder and not for the mapped "c".
    Write(deep + "/here.txt", "x");
    EXPECT_EQ(Search("*.*", 0), std::vector<std::string>{"HERE.TXT=20"});
}

TEST_F(DosKernelTest, MissingFoldersLeaveTheirDrivesAbsentWithOneWarning)
{
    host::headless::HeadlessHost host;
    pc::PowerOnOptions options;
    // C: names a folder that is there and E: one that is not. Power-on must still succeed and
    // report E: through the warning, not through the error.
    options.drives      = "C=" + Path("c") + ";E=" + Path("nothing");
    options.startFolder = Path("c");
    std::string error;
    std::string warning;
    ASSERT_TRUE(pc::PcPowerOn(host, options, error, warning)) << error;
    EXPECT_NE(warning.find("E:"), std::string::npos) << warning;
    EXPECT_EQ(warning.find('\n'), std::string::npos) << "one line";
    pc::Registers r;
    // Function 36h counts drives from 1 for A: and keeps 0 for the current one, so E: is 5. It
    // answers FFFFh in AX when a drive is absent.
    r.SetDl(5);  // E:
    EXPECT_EQ(Dos(0x3600, r).ax, 0xFFFF);
    r.SetDl(3);  // C:
    EXPECT_NE(Dos(0x3600, r).ax, 0xFFFF);
    r.SetDl(1);  // A: is never there unless mapped
    EXPECT_EQ(Dos(0x3600, r).ax, 0xFFFF);
    // This test powered the machine on with a host object of its own, so it also powers it off
    // here, while that object still exists.
    pc::PcPowerOff();
}

TEST_F(DosKernelTest, AMalformedMapFailsPowerOnWithOneLine)
{
    host::headless::HeadlessHost host;
    pc::PowerOnOptions options;
    // The colon is the mistake: an entry needs "=" between the letter and the folder. Unlike a
    // missing folder, a map that cannot be read stops the power-on.
    options.drives = "C:" + Path("c");
    std::string error;
    std::string warning;
    EXPECT_FALSE(pc::PcPowerOn(host, options, error, warning));
    EXPECT_NE(error.find("QUIB_DRIVES"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

TEST_F(DosKernelTest, DiskSizeOfAPresentDriveIsPositive)
{
    PowerOnIn();
    pc::Registers r;
    r.SetDl(3);
    r = Dos(0x3600, r);
    ASSERT_NE(r.ax, 0xFFFF);
    // The product is sectors per cluster, bytes per sector and total clusters. Widening the first
    // factor keeps it from overflowing an int: 128 * 512 * 65535 is already 4294901760.
    uint64_t bytes = uint64_t{r.ax} * r.cx * r.dx;
    EXPECT_GT(bytes, 0u);
    EXPECT_LE(r.bx, r.dx) << "free clusters within the total";
}

// Each link of a listing may take a resolution's bound of steps; together
// they take one bound plus a little per entry, so a folder of costly links
// lists in time that grows with its size only. Which ones are left out is
// the same at every listing: the last in byte order.
TEST_F(DosKernelTest, TheLinksOfAListingShareOneBoundOfWork)
{
    MakeDir("c/pics/sub");
    Write("c/pics/a.ans", "art");
    // Some 780 steps each, well within one resolution's bound.
    std::string walk;
    // Each round is 15 characters and leads back to where it began, so the link still ends at
    // pics/a.ans. 260 rounds make 3900 characters, and with the 10 of the file name the target has
    // 3910, below the 4096 that Linux allows for a path.
    while (walk.size() < 3900) {
        walk += "pics/sub/../../";
    }
    constexpr int kCostly = 20;
    for (int i = 0; i < kCostly; i++) {
        char name[8];
        // Two digits with a leading zero make byte order the same as number order, which the check
        // for the first links depends on.
        std::snprintf(name, sizeof name, "c/c%02d", i);
        ASSERT_EQ(symlink((walk + "pics/a.ans").c_str(), Path(name).c_str()), 0);
    }
    MakeDir("c/many");
    for (int i = 0; i < 300; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "c/many/l%03d", i);
        // These links are cheap to follow but many. They make sure that the shared bound grows
        // with the number of entries and does not cut off a large ordinary folder.
        ASSERT_EQ(symlink("../pics/a.ans", Path(name).c_str()), 0);
    }
    PowerOnIn();
    std::vector<std::string> costly = Search("C*.*", 0);
    EXPECT_GE(costly.size(), 4u) << "a listing allows at least one resolution's bound";
    EXPECT_LT(costly.size(), static_cast<size_t>(kCostly)) << "but not one bound per link";
    // The links found must be C00, C01 and so on without a gap. Together with the size check
    // above, this means that C19 is left out whatever the exact bound is, as the later open relies
    // on.
    for (size_t i = 0; i < costly.size(); i++) {
        char name[24];
        std::snprintf(name, sizeof name, "C%02zu=20", i);
        EXPECT_EQ(costly[i], name) << "the first in byte order are listed";
    }
    EXPECT_EQ(Search("C*.*", 0), costly) << "the same at the next listing";
    EXPECT_NE(Open("C00"), 0);
    // Looking up a single name must agree with the listing, even though this link alone would be
    // within the bound.
    EXPECT_EQ(OpenError("C19"), 2) << "a link left out does not exist for DOS";
    EXPECT_TRUE(std::filesystem::is_symlink(Path("c/c19"))) << "and stays on the host";
    EXPECT_EQ(Search("MANY\\*.*", 0).size(), 300u) << "links that name a place all list";
}

TEST_F(DosKernelTest, AttributesFollowTheHostEntry)
{
    Write("c/plain.txt", "1");
    Write("c/locked.txt", "2");
    // Without write permission on the host the entry carries the DOS read-only bit, so its
    // attribute is 21h, archive and read-only.
    chmod(Path("c/locked.txt").c_str(), 0444);
    Write("c/.profile", "3");
    MakeDir("c/folder");
    MakeDir("c/.cache");
    // A pipe stands for host entries that are neither file nor folder. They show with the system
    // attribute alone.
    ASSERT_EQ(mkfifo(Path("c/pipe").c_str(), 0666), 0);
    symlink("plain.txt", Path("c/link").c_str());
    symlink("nowhere", Path("c/broken").c_str());
    PowerOnIn();
    struct Case {
        const char* name;
        int attr;  // -1: not found
    };
    // The dot names lose their dot and become hidden. They get a numbered tail even when they are
    // short enough without one: ".cache" becomes CACHE~1. A working link shows its target's
    // attributes, and a broken one is not found.
    const Case cases[] = {
        { "PLAIN.TXT",                        pc::kDosAttrArchive},
        {"locked.txt", pc::kDosAttrArchive | pc::kDosAttrReadOnly},
        {  "PROFIL~1",   pc::kDosAttrArchive | pc::kDosAttrHidden},
        {    "FOLDER",                      pc::kDosAttrDirectory},
        {   "CACHE~1", pc::kDosAttrDirectory | pc::kDosAttrHidden},
        {      "PIPE",                         pc::kDosAttrSystem},
        {      "LINK",                        pc::kDosAttrArchive},
        {    "BROKEN",                                         -1},
    };
    for (const Case& c : cases) {
        pc::Registers r = DosName(0x4300, c.name);
        if (c.attr < 0) {
            EXPECT_EQ(Error(r), 2) << c.name;
        } else {
            EXPECT_FALSE(r.carry) << c.name;
            EXPECT_EQ(r.cx, c.attr) << c.name;
        }
    }
    // A plain host open of a pipe for reading would wait until some writer came, and the test
    // would hang. The refusal has to come before such an open.
    EXPECT_EQ(OpenError("PIPE"), 5) << "a device is never opened as a file";
    EXPECT_EQ(OpenError("FOLDER"), 5);
    EXPECT_EQ(OpenError("LOCKED.TXT", 2), 5) << "read-only opens for reading only";
    EXPECT_NE(Open("LOCKED.TXT", 0), 0);
}

TEST_F(DosKernelTest, SearchesMatchAttributesAsDos)
{
    Write("c/sub/file.ans", "");
    Write("c/sub/locked.ans", "");
    chmod(Path("c/sub/locked.ans").c_str(), 0444);
    Write("c/sub/.hidden", "");
    MakeDir("c/sub/dir");
    ASSERT_EQ(mkfifo(Path("c/sub/fifo").c_str(), 0666), 0);
    symlink("gone", Path("c/sub/dead").c_str());
    Write("c/top.ans", "");
    PowerOnIn("c/sub");
    struct Case {
        uint8_t attributes;
        std::vector<std::string> found;
    };
    // The hidden, system and directory bits each add their kind of entry to the ordinary files.
    // The read-only bit changes nothing, so 01h finds the same as 00h and LOCKED.ANS shows in each
    // row. 16h joins all three kinds, and the dead link is found by none.
    const Case cases[] = {
        {0x00,                                  {"FILE.ANS=20", "LOCKED.ANS=21"}              },
        {0x01,                                                {"FILE.ANS=20", "LOCKED.ANS=21"}},
        {0x10,                     {".=10", "..=10", "DIR=10", "FILE.ANS=20", "LOCKED.ANS=21"}},
        {0x02,                                 {"HIDDEN~1=22", "FILE.ANS=20", "LOCKED.ANS=21"}},
        {0x04,                                     {"FIFO=04", "FILE.ANS=20", "LOCKED.ANS=21"}},
        {0x16,
         {".=10", "..=10", "HIDDEN~1=22", "DIR=10", "FIFO=04", "FILE.ANS=20", "LOCKED.ANS=21"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> found = Search("*.*", c.attributes);
        // Both sides are sorted because this test is about which entries match and not about their
        // order.
        std::sort(found.begin(), found.end());
        std::vector<std::string> want = c.found;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(found, want) << "attributes " << int{c.attributes};
    }
    EXPECT_EQ(Search("*.ANS", 0x10), (std::vector<std::string>{"FILE.ANS=20", "LOCKED.ANS=21"}));
    EXPECT_EQ(Search("\\*.*", 0x10), (std::vector<std::string>{"SUB=10", "TOP.ANS=20"}))
        << "no dot entries in a root";
    EXPECT_EQ(Search("C:\\SUB\\F*.*", 0), std::vector<std::string>{"FILE.ANS=20"});
    pc::Registers r;
    r.cx = 0x10;
    // Three different failures: a folder in the path that is missing gives 3, a good path without
    // a match gives 18, and a drive that is not mapped gives 15.
    EXPECT_EQ(Error(DosName(0x4E00, "NOWHERE\\*.*", r)), 3);
    EXPECT_EQ(Error(DosName(0x4E00, "*.XYZ", r)), 18);
    EXPECT_EQ(Error(DosName(0x4E00, "Q:*.*", r)), 15);
}

TEST_F(DosKernelTest, AliasesAreStableAndOpenTheirFile)
{
    Write("c/Long Name One.ans", "one");
    Write("c/Long Name Two.ans", "two");
    Write("c/readme.txt", "lower");
    // Needs a host file system that tells upper from lower case. Both names become README.TXT in
    // DOS, so one has to take an alias. The upper-case one sorts first in byte order and keeps the
    // plain name.
    Write("c/README.TXT", "upper");
    PowerOnIn();
    std::vector<std::string> first = Search("*.*", 0);
    std::vector<std::string> want  = {"LONGNA~1.ANS=20", "LONGNA~2.ANS=20", "README.TXT=20",
                                      "README~1.TXT=20"};
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, want);
    for (int i = 0; i < 3; i++) {
        std::vector<std::string> again = Search("*.*", 0);
        std::sort(again.begin(), again.end());
        EXPECT_EQ(again, first) << "the same at every listing";
    }
    struct Case {
        const char* name;
        const char* content;
    };
    // Names match against the DOS name without regard to case. "ReadMe.Txt" therefore opens the
    // upper-case file, and the lower-case one can be reached only through its alias README~1.TXT.
    const Case cases[] = {
        {   "LONGNA~1.ANS",   "one"},
        {   "longna~2.ans",   "two"},
        {     "README.TXT", "upper"},
        {     "ReadMe.Txt", "upper"},
        {   "README~1.TXT", "lower"},
        {"C:/README~1.TXT", "lower"},
    };
    for (const Case& c : cases) {
        uint16_t h = Open(c.name);
        ASSERT_NE(h, 0) << c.name;
        EXPECT_EQ(ReadAll(h), c.content) << c.name;
        Close(h);
    }
    EXPECT_EQ(OpenError("Long Name One.ans"), 2) << "host long names are no DOS names";
}

TEST_F(DosKernelTest, ANameShownOnceKeepsMeaningItsEntry)
{
    Write("c/Long Name One.ans", "one");
    Write("c/Long Name Two.ans", "two");
    PowerOnIn();
    std::vector<std::string> before = Search("*.*", 0);
    EXPECT_EQ(before, (std::vector<std::string>{"LONGNA~1.ANS=20", "LONGNA~2.ANS=20"}));
    Write("c/Long Name Abc.ans", "new");  // sorts first, while a list is on screen
    // Were aliases handed out afresh at each reading, the new file would take ~1 and push "One" to
    // ~2, and this delete would destroy the wrong file.
    EXPECT_EQ(Error(DosName(0x4100, "LONGNA~2.ANS")), 0);
    EXPECT_TRUE(Exists("c/Long Name One.ans"));
    EXPECT_TRUE(Exists("c/Long Name Abc.ans"));
    EXPECT_FALSE(Exists("c/Long Name Two.ans")) << "the entry the list showed, no other";
    // The order follows the host names, so "Abc" comes first although it has the newest alias. It
    // gets ~3, because ~2 was shown for the deleted file and is not given out again.
    EXPECT_EQ(Search("*.*", 0), (std::vector<std::string>{"LONGNA~3.ANS=20", "LONGNA~1.ANS=20"}));
}

TEST_F(DosKernelTest, NoPathLeavesItsDrive)
{
    Write("secret.txt", "outside");
    Write("c/sub/in.txt", "inside");
    PowerOnIn("c/sub");
    EXPECT_EQ(OpenError("..\\..\\SECRET.TXT"), 2);
    EXPECT_EQ(OpenError("../../../../../../secret.txt"), 2);
    EXPECT_EQ(OpenError("\\..\\SECRET.TXT"), 2);
    // Going above the root is no error for function 3Bh: the extra ".." steps have no effect.
    EXPECT_EQ(Error(DosName(0x3B00, "..\\..\\..")), 0);
    EXPECT_EQ(CurrentDirectory(), "C:\\") << "the root's parent is the root";
    EXPECT_EQ(Error(DosName(0x3B00, "SUB/../SUB")), 0);
    EXPECT_EQ(CurrentDirectory(), "C:\\SUB");
    uint16_t h = Open("..\\SUB\\.\\IN.TXT");
    ASSERT_NE(h, 0);
    EXPECT_EQ(ReadAll(h), "inside");
    Close(h);
    pc::Registers r = DosName(0x3C00, "..\\..\\escape.txt");
    ASSERT_FALSE(r.carry);
    Close(r.ax);
    EXPECT_FALSE(Exists("escape.txt"));
    EXPECT_TRUE(Exists("c/escape.txt")) << "the root's parent is the root for a new file too";
}

TEST_F(DosKernelTest, LinksOutOfADriveDoNotExistForDos)
{
    Write("secret.txt", "outside");
    Write("outdir/other.txt", "outside too");
    Write("c/pics/a.ans", "inside");
    // ASSERT_EQ returns from the function it stands in, so the lambda must return nothing, and a
    // failed link ends only the lambda.
    auto link = [&](const char* rel, const std::string& target) {
        ASSERT_EQ(symlink(target.c_str(), Path(rel).c_str()), 0) << rel;
    };
    link("c/outdir", Path("outdir"));
    link("c/up", "..");
    link("c/secret.txt", "../secret.txt");
    link("c/abs.txt", Path("secret.txt"));
    // The target is taken from the link's own folder, c/pics, so two steps up leave the drive.
    link("c/pics/deep", "../../outdir");
    link("c/inside", "pics");  // relative, inside: works
    link("c/absin",
         std::filesystem::canonical(Path("c")).string() + "/pics");  // absolute, inside: works
    link("c/a.ans", "pics/a.ans");
    PowerOnIn();
    EXPECT_EQ(Search("*.*", pc::kDosAttrDirectory),
              (std::vector<std::string>{"A.ANS=20", "ABSIN=10", "INSIDE=10", "PICS=10"}));
    EXPECT_EQ(Search("PICS\\*.*", pc::kDosAttrDirectory),
              (std::vector<std::string>{".=10", "..=10", "A.ANS=20"}));
    // The names reach outside both by a link in last place and by a link in the middle of the
    // path, also with an inner link before it. The error differs with the case, 2 or 3 for
    // example, so it is enough that each call fails.
    for (const char* name : {"SECRET.TXT", "ABS.TXT", "OUTDIR\\OTHER.TXT", "UP\\SECRET.TXT",
                             "PICS\\DEEP\\OTHER.TXT", "INSIDE\\DEEP\\OTHER.TXT"}) {
        EXPECT_NE(OpenError(name), 0) << name;
        EXPECT_NE(Error(DosName(0x4100, name)), 0) << name;
        EXPECT_NE(Error(DosName(0x4300, name)), 0) << name;
        EXPECT_NE(Error(DosName(0x4301, name)), 0) << name;
    }
    // Creating the link's own name neither follows nor replaces it.
    EXPECT_EQ(Error(DosName(0x3C00, "secret.txt")), 5);
    for (const char* dir : {"OUTDIR", "UP", "PICS\\DEEP"}) {
        EXPECT_EQ(Error(DosName(0x3B00, dir)), 3) << dir;
        // Making a folder below an outward link would create it outside the drive, so the path
        // must already fail at the link.
        EXPECT_NE(Error(DosName(0x3900, std::string(dir) + "\\NEW")), 0) << dir;
    }
    EXPECT_EQ(CurrentDirectory(), "C:\\");
    for (const char* name : {"INSIDE\\A.ANS", "ABSIN\\A.ANS", "A.ANS"}) {
        uint16_t h = Open(name);
        ASSERT_NE(h, 0) << name;
        EXPECT_EQ(ReadAll(h), "inside") << name;
        Close(h);
    }
    // A rename onto a name the host has (a link DOS does not show) is refused.
    pc::Registers created = DosName(0x3C00, "NEW.TXT");
    ASSERT_FALSE(created.carry);
    Close(created.ax);
    pc::Registers r;
    // A rename takes two names. DosName passes the old one, and ES:DI has to point at the new one,
    // which is put into a segment of its own first.
    pc::FarPtr to = Name("secret.txt", 0xA100);
    r.es          = to.segment;
    r.di          = to.offset;
    EXPECT_EQ(Error(DosName(0x5600, "NEW.TXT", r)), 5);
    // A link to a folder is no folder to remove; the folder stays whole.
    EXPECT_EQ(Error(DosName(0x3A00, "INSIDE")), 5);
    EXPECT_TRUE(std::filesystem::is_symlink(Path("c/inside")));
    EXPECT_EQ(Read("c/pics/a.ans"), "inside");
    // Del on a link deletes the link, never its target.
    EXPECT_EQ(Error(DosName(0x4100, "A.ANS")), 0);
    EXPECT_FALSE(Exists("c/a.ans"));
    EXPECT_EQ(Read("c/pics/a.ans"), "inside");
    EXPECT_EQ(Read("secret.txt"), "outside");
    EXPECT_EQ(Read("outdir/other.txt"), "outside too");
    // Reading the link itself shows that neither the create nor the rename replaced it. Reading
    // through it would show only that its target is unharmed.
    EXPECT_EQ(std::filesystem::read_symlink(Path("c/secret.txt")), "../secret.txt");
}

TEST_F(DosKernelTest, CreateNewNeverTouchesWhatIsThere)
{
    Write("secret.txt", "outside");
    Write("c/Mine.$$$", "the user's");
    ASSERT_EQ(symlink("../secret.txt", Path("c/link.$$$").c_str()), 0);
    ASSERT_EQ(symlink("nothing-here", Path("c/broken.$$$").c_str()), 0);
    PowerOnIn();
    // The rows run in order on one folder: "new.$$$" is made by the sixth row, and the seventh
    // finds it taken under another case. The two links are not shown by DOS, but their names are
    // used on the host, so they give 80, the file exists, and not a fresh file.
    struct Case {
        const char* name;
        uint16_t error;
    } cases[] = {
        {  "MINE.$$$", 80},
        {  "mine.$$$", 80},
        {  "link.$$$", 80},
        {"broken.$$$", 80},
        {"SUB\\X.$$$",  3},
        {   "new.$$$",  0},
        {   "NEW.$$$", 80},
    };
    for (const Case& c : cases) {
        pc::Registers r = DosName(0x5B00, c.name);
        EXPECT_EQ(Error(r), c.error) << c.name;
        // If a row wrongly succeeded on an existing entry, this write would change its content or
        // its target, and the reads after the loop would catch it.
        if (!r.carry) {
            EXPECT_FALSE(WriteText(r.ax, "new").carry) << c.name;
            Close(r.ax);
        }
    }
    EXPECT_EQ(Read("c/Mine.$$$"), "the user's");
    EXPECT_EQ(Read("secret.txt"), "outside");
    EXPECT_EQ(std::filesystem::read_symlink(Path("c/broken.$$$")), "nothing-here");
    // Creating through the broken link would have made its target, so the target's absence shows
    // that the link was not followed.
    EXPECT_FALSE(Exists("c/nothing-here"));
    EXPECT_EQ(Read("c/new.$$$"), "new");
}

TEST_F(DosKernelTest, NewFilesAreSpelledAsTheProgramSpellsThem)
{
    Write("c/data.txt", "old content");
    PowerOnIn();
    pc::Registers r;
    r.cx = 0x20;
    r    = DosName(0x3C00, "XX_quib.app", r);
    ASSERT_FALSE(r.carry);
    EXPECT_FALSE(WriteText(r.ax, "answers").carry);
    Close(r.ax);
    EXPECT_EQ(Read("c/XX_quib.app"), "answers");

    r = DosName(0x3C00, "DATA.TXT");  // replaces the entry that matches without case
    ASSERT_FALSE(r.carry);
    // The existing entry is emptied and keeps its host spelling. A second file that differs only
    // in case would make one of them reachable only by alias.
    Close(r.ax);
    EXPECT_EQ(Read("c/data.txt"), "");
    EXPECT_FALSE(Exists("c/DATA.TXT"));

    r = DosName(0x3C00, "LongFileName.Text");
    ASSERT_FALSE(r.carry);
    Close(r.ax);
    EXPECT_TRUE(Exists("c/LongFile.Tex")) << "cut to 8.3 as DOS cuts it";

    Write("c/.secret", "dot file");
    // The file was written after power-on and has not been listed, yet its alias must be found, or
    // the create would take the name for a new one.
    EXPECT_EQ(Error(DosName(0x3C00, "SECRET~1")), 5) << "a hidden file is not replaced";
    EXPECT_EQ(Read("c/.secret"), "dot file");
    EXPECT_EQ(Error(DosName(0x3C00, "bad*.txt")), 3);
    EXPECT_EQ(Error(DosName(0x3C00, "two words")), 3);
    symlink("/tmp/quib-escape-target", Path("c/dangling").c_str());
    EXPECT_EQ(Error(DosName(0x3C00, "dangling")), 5) << "a dangling link is never followed";
    EXPECT_FALSE(Exists("/tmp/quib-escape-target"));
}

TEST_F(DosKernelTest, HandlesReadWriteSeekAndTruncate)
{
    PowerOnIn();
    pc::Registers r = DosName(0x3C00, "file.bin");
    ASSERT_FALSE(r.carry);
    uint16_t h = r.ax;
    EXPECT_GE(h, 5) << "0 to 4 are the standard devices";
    r = WriteText(h, "0123456789");
    EXPECT_EQ(r.ax, 10);
    // Function 42h takes a signed 32-bit offset in CX:DX and the starting point in AL, and returns
    // the new position from the file's start in DX:AX.
    pc::Registers s;
    s.bx = h;
    s.cx = 0;
    s.dx = 4;
    s    = Dos(0x4200, s);  // from the start
    EXPECT_EQ(s.ax, 4);
    EXPECT_EQ(s.dx, 0);
    EXPECT_EQ(ReadAll(h), "456789");
    // The handle is set again because s now holds the registers returned by the last call.
    s.bx = h;
    // FFFFh and FFFDh together are -3 as a 32-bit number. From the end of the 10 bytes that gives
    // position 7, so the write of 0 bytes below keeps "0123456".
    s.cx = 0xFFFF;
    s.dx = 0xFFFD;  // -3 from the end
    s    = Dos(0x4202, s);
    EXPECT_EQ(s.ax, 7);
    EXPECT_EQ(WriteText(h, "").ax, 0);  // a count of 0 ends the file here
    Close(h);
    EXPECT_EQ(Read("c/file.bin"), "0123456");

    s.bx = h;
    EXPECT_EQ(Error(Dos(0x3E00, s)), 6) << "closed twice";
    s.bx = 99;
    EXPECT_EQ(Error(Dos(0x3F00, s)), 6);
    h = Open("FILE.BIN", 0);
    EXPECT_EQ(Error(WriteText(h, "x")), 5) << "opened for reading";
    Close(h);
}

TEST_F(DosKernelTest, HandlesRunOut)
{
    Write("c/a.txt", "a");
    PowerOnIn();
    std::vector<uint16_t> handles;
    uint16_t error = 0;
    // The bound of 30 ends the loop even if handles never run out, and the test then fails on the
    // error code instead of hanging.
    for (int i = 0; i < 30 && error == 0; i++) {
        pc::Registers r = DosName(0x3D00, "A.TXT");
        error           = Error(r);
        if (error == 0) {
            handles.push_back(r.ax);
        }
    }
    EXPECT_EQ(error, 4);
    // The standard devices hold 5 handles, so 15 more fill a table of 20.
    EXPECT_EQ(handles.size(), 15u);
    for (uint16_t h : handles) {
        Close(h);
    }
    EXPECT_NE(Open("A.TXT"), 0) << "closed handles are free again";
}

TEST_F(DosKernelTest, AFullDiskGivesAShortCountAndKeepsWhatWasWritten)
{
    PowerOnIn();
    pc::Registers r = DosName(0x3C00, "full.bin");
    ASSERT_FALSE(r.carry);
    uint16_t h  = r.ax;
    // The file size limit counts for a whole process, and without privileges a lowered hard limit
    // cannot be raised again. The child takes the limit and writes to the same open file, so the
    // parent can check the content afterwards.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the host write return an error that the kernel under test can handle.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string block(150, 'x');
        pc::Registers w = WriteText(h, block);
        // The host first writes the 100 bytes that fit, then fails at the limit. DOS programs
        // detect a full disk by a count below the one asked for, so neither write may set carry.
        bool shortCount = !w.carry && w.ax == 100;
        w               = WriteText(h, block);
        bool nothing    = !w.carry && w.ax == 0;
        // A failed expectation in the child would not reach the parent, so the result travels in
        // the exit status. _exit skips the clean-up at normal exit, which belongs to the parent.
        _exit(shortCount && nothing ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "100 bytes of 150 written, then 0; carry clear both times";
    Close(h);
    EXPECT_EQ(Read("c/full.bin"), std::string(100, 'x'));
}

TEST_F(DosKernelTest, DeleteRenameAndDirectories)
{
    Write("c/gone.txt", "");
    Write("c/keep.txt", "");
    chmod(Path("c/keep.txt").c_str(), 0444);
    Write("c/full/inside.txt", "");
    Write("c/old.txt", "moved");
    Write("d/other.txt", "");
    PowerOnIn();
    struct Case {
        const char* what;
        uint16_t ax;
        const char* name;
        const char* second;  // ES:DI for a rename
        uint16_t error;
    };
    // The rows are one sequence: the second finds GONE.TXT missing because the first deleted it,
    // and OLD.TXT is gone after its rename. KEEP.TXT can be renamed although it is read-only, and
    // a change of case does not count as a taken name. NEWDIR cannot be removed with error 16
    // because the row before made it the current directory.
    const Case cases[] = {
        {                      "delete", 0x4100,    "GONE.TXT",            nullptr,  0},
        {       "delete a missing file", 0x4100,    "GONE.TXT",            nullptr,  2},
        {  "delete in a missing folder", 0x4100, "NONE\\X.TXT",            nullptr,  3},
        {     "delete a read-only file", 0x4100,    "KEEP.TXT",            nullptr,  5},
        {          "delete a directory", 0x4100,        "FULL",            nullptr,  5},
        {       "delete with wildcards", 0x4100,       "*.TXT",            nullptr,  2},
        {            "make a directory", 0x3900,      "NewDir",            nullptr,  0},
        {               "make it again", 0x3900,      "NEWDIR",            nullptr,  5},
        {     "remove a full directory", 0x3A00,        "FULL",            nullptr,  5},
        {        "rename into a folder", 0x5600,     "OLD.TXT",  "NEWDIR\\New.txt",  0},
        {    "rename onto a taken name", 0x5600,    "KEEP.TXT", "FULL\\INSIDE.TXT",  5},
        {        "rename across drives", 0x5600,    "KEEP.TXT",     "D:\\KEEP.TXT", 17},
        {       "rename a missing file", 0x5600,     "OLD.TXT",            "X.TXT",  2},
        {       "change case by rename", 0x5600,    "KEEP.TXT",         "Keep.Txt",  0},
        {"change into a missing folder", 0x3B00,     "NOWHERE",            nullptr,  3},
        {          "change into a file", 0x3B00,    "KEEP.TXT",            nullptr,  3},
        { "change into an absent drive", 0x3B00,        "Q:\\",            nullptr, 15},
        {          "change into NEWDIR", 0x3B00,      "NEWDIR",            nullptr,  0},
        {"remove the current directory", 0x3A00,    "\\NEWDIR",            nullptr, 16},
        {             "remove the root", 0x3A00,          "\\",            nullptr,  5},
    };
    for (const Case& c : cases) {
        pc::Registers r;
        if (c.second != nullptr) {
            pc::FarPtr to = Name(c.second, 0xA100);
            r.es          = to.segment;
            r.di          = to.offset;
        }
        EXPECT_EQ(Error(DosName(c.ax, c.name, r)), c.error) << c.what;
    }
    EXPECT_FALSE(Exists("c/gone.txt"));
    EXPECT_TRUE(Exists("c/Keep.Txt"));
    EXPECT_EQ(Read("c/NewDir/New.txt"), "moved");
}

// Every listing and look-up of C:\ after a change: "NAME=attr/size".
class DosListingTest : public DosKernelTest {
  public:
    // For the steps of a table.
    using DosKernelTest::Close;
    using DosKernelTest::Open;
    using DosKernelTest::WriteText;

  protected:
    std::vector<std::string> Listing(std::string_view mask = "*.*")
    {
        // Works like Search with folders included and the size added, but does not check which
        // error ended the search.
        pc::Registers set;
        set.ds = kDta.segment;
        set.dx = kDta.offset;
        Dos(0x1A00, set);
        std::vector<std::string> found;
        pc::Registers r;
        r.cx = 0x10;
        for (r = DosName(0x4E00, mask, r); !r.carry; r = Dos(0x4F00)) {
            std::string name;
            for (uint16_t i = 0x1E; uint8_t c = pc::MemReadByte(kDta.segment, i); i++) {
                name += static_cast<char>(c);
            }
            char rest[24];
            // Only the low word of the 4-byte size at 1Ah is read, so the number is the true size
            // for files below 65536 bytes.
            std::snprintf(rest, sizeof rest, "=%02X/%u", pc::MemReadByte(kDta.segment, 0x15),
                          pc::MemReadWord(kDta.segment, 0x1A));
            found.push_back(name + rest);
        }
        // Sorting acts on the finished strings, so "..=10/0" comes before ".=10/0", because a dot
        // is less than "=" in ASCII. Expected lists must be written in this order.
        std::sort(found.begin(), found.end());
        return found;
    }
    // Lets the folders' last changes age past the file system's time stamp
    // granularity, as a user's folders have: their listings are then kept.
    static void Settle()
    {
        // Waits in real time, since the stamps come from the host's clock. Without it a listing
        // could count as too fresh to keep, and the tests would not reach the kept listing they
        // are about.
        usleep(50000);
    }
};

TEST_F(DosListingTest, AKeptListingSeesEveryChangeMadeThroughDosAtOnce)
{
    Write("c/a.txt", "a");
    Write("c/b.txt", "b");
    Settle();
    PowerOnIn();
    using Step = void (*)(DosListingTest&);
    struct Case {
        const char* what;
        // The steps capture nothing, so they convert to plain function pointers and get the
        // fixture as an argument. That is why the class makes the helpers they call public.
        Step step;
        std::vector<std::string> listing;
    };
    // Each list is the state after all steps so far, so a row cannot be moved or removed alone.
    const Case cases[] = {
        {              "as it is",[](DosListingTest&) {},{"A.TXT=20/1", "B.TXT=20/1"}           },
        {                "create",
         [](DosListingTest& t) { t.Close(DosName(0x3C00, "NEW.TXT").ax); },
         {"A.TXT=20/1", "B.TXT=20/1", "NEW.TXT=20/0"}   },
        {"write through a handle",
         [](DosListingTest& t) {
         // The file is opened without being emptied and written from position 0. "grown" covers
         // the old single byte and leaves 5 bytes.
         uint16_t h = t.Open("A.TXT", 2);
         t.WriteText(h, "grown");
         t.Close(h);
         }, {"A.TXT=20/5", "B.TXT=20/1", "NEW.TXT=20/0"}},
        {                "delete",
         [](DosListingTest&) { DosName(0x4100, "B.TXT"); },
         {"A.TXT=20/5", "NEW.TXT=20/0"}                 },
        {                "rename",
         [](DosListingTest&) {
         pc::FarPtr to = Name("REN.TXT", 0xA100);
         pc::Registers r;
         r.es = to.segment;
         r.di = to.offset;
         DosName(0x5600, "NEW.TXT", r);
         },               {"A.TXT=20/5", "REN.TXT=20/0"}},
        {         "set read-only",
         [](DosListingTest&) {
         pc::Registers r;
         // CX 1 asks for read-only alone, yet the listing shows 21h, because the archive bit is
         // shown for an ordinary file regardless.
         r.cx = 1;
         DosName(0x4301, "A.TXT", r);
         },               {"A.TXT=21/5", "REN.TXT=20/0"}},
        {      "make a directory",
         [](DosListingTest&) { DosName(0x3900, "SUB"); },
         {"A.TXT=21/5", "REN.TXT=20/0", "SUB=10/0"}     },
        {             "remove it",
         [](DosListingTest&) { DosName(0x3A00, "SUB"); },
         {"A.TXT=21/5", "REN.TXT=20/0"}                 },
    };
    for (const Case& c : cases) {
        Settle();
        // Makes sure that a settled listing is held before the step. The check after the step
        // comes without a wait, so a stale listing would show.
        EXPECT_EQ(Listing(), Listing()) << c.what << ": kept as it was";
        c.step(*this);
        EXPECT_EQ(Listing(), c.listing) << c.what;
    }
}

// A link shows its target's size and makes it an entry of another folder:
// a change through one name is seen at once under the other as well.
TEST_F(DosListingTest, AChangeThroughALinkIsSeenInEveryFolderThatShowsTheFile)
{
    Write("c/sub/a.txt", "a");
    ASSERT_EQ(symlink("sub/a.txt", Path("c/link.txt").c_str()), 0);
    ASSERT_EQ(symlink("sub/new.txt", Path("c/later.txt").c_str()), 0);  // broken until made
    Settle();
    PowerOnIn();
    using Step = void (*)(DosListingTest&);
    struct Case {
        const char* what;
        Step step;
        std::vector<std::string> root;  // C:\ lists LINK.TXT with its target's size
        std::vector<std::string> sub;
    };
    // Writing or creating through one name changes the size under both: 5 bytes, then 11, then 0.
    // Deleting the target leaves LINK.TXT broken, so it disappears from the root while the host
    // link remains.
    const Case cases[] = {
        {             "write through the link",
         [](DosListingTest& t) {
         uint16_t h = t.Open("LINK.TXT", 2);
         t.WriteText(h, "grown");
         t.Close(h);
         },     {"LINK.TXT=20/5", "SUB=10/0"},
         {"..=10/0", ".=10/0", "A.TXT=20/5"}                },
        {  "write through the file's own name",
         [](DosListingTest& t) {
         uint16_t h = t.Open("SUB\\A.TXT", 2);
         t.WriteText(h, "grown again");
         t.Close(h);
         },               {"LINK.TXT=20/11", "SUB=10/0"},
         {"..=10/0", ".=10/0", "A.TXT=20/11"}               },
        {               "create over the link",
         [](DosListingTest& t) { t.Close(DosName(0x3C00, "LINK.TXT").ax); },
         {"LINK.TXT=20/0", "SUB=10/0"},
         {"..=10/0", ".=10/0", "A.TXT=20/0"}                },
        {"create the file a broken link names",
         [](DosListingTest& t) { t.Close(DosName(0x3C00, "SUB\\new.txt").ax); },
         {"LATER.TXT=20/0", "LINK.TXT=20/0", "SUB=10/0"},
         {"..=10/0", ".=10/0", "A.TXT=20/0", "NEW.TXT=20/0"}},
        {       "delete the file a link names",
         [](DosListingTest&) { DosName(0x4100, "SUB\\A.TXT"); },
         {"LATER.TXT=20/0", "SUB=10/0"},
         {"..=10/0", ".=10/0", "NEW.TXT=20/0"}              },
    };
    for (const Case& c : cases) {
        Settle();
        EXPECT_EQ(Listing(), Listing()) << c.what << ": kept as it was";
        // Both folders need a kept listing before the step, since the change goes through one of
        // them and must also be seen in the other.
        EXPECT_EQ(Listing("SUB\\*.*"), Listing("SUB\\*.*")) << c.what << ": kept as it was";
        c.step(*this);
        EXPECT_EQ(Listing(), c.root) << c.what;
        EXPECT_EQ(Listing("SUB\\*.*"), c.sub) << c.what;
    }
}

TEST_F(DosListingTest, BehindItsBackANewEntryShowsWhenTheFolderIsReadAgain)
{
    Write("c/a.txt", "a");
    Settle();
    PowerOnIn();
    EXPECT_EQ(Listing(), std::vector<std::string>{"A.TXT=20/1"});
    // A new entry changes the folder's own time stamp, which is how the kept listing is found to
    // be out of date. The text is 20 bytes long, hence the size in the next list.
    Write("c/host.txt", "from another program");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"A.TXT=20/1", "HOST.TXT=20/20"}));
    EXPECT_NE(Open("HOST.TXT"), 0);
    // Removed without a wait, so this change may fall within the same clock tick as the write
    // before it and leave the stamp as it was. It must be noticed all the same.
    std::filesystem::remove(Path("c/host.txt"));
    EXPECT_EQ(Listing(), std::vector<std::string>{"A.TXT=20/1"});
    EXPECT_EQ(OpenError("HOST.TXT"), 2);
}

TEST_F(DosListingTest, AnOpenLooksAtTheEntryAgain)
{
    Write("c/a.txt", "a");
    Settle();
    PowerOnIn();
    EXPECT_EQ(Listing(), std::vector<std::string>{"A.TXT=20/1"});
    // Changed behind the program's back without touching the folder: the
    // size and the read-only bit come from the entry as it is now.
    Write("c/a.txt", "longer now");
    // New content and permissions change the file's stamp and not its folder's, so the kept
    // listing still looks valid and says 20h and 1 byte.
    chmod(Path("c/a.txt").c_str(), 0444);
    // With the kept attribute the file would still look writable. Error 5 shows that the entry was
    // looked at again before the open was decided.
    EXPECT_EQ(OpenError("A.TXT", 2), 5);
    pc::Registers r = DosName(0x4300, "A.TXT");
    EXPECT_EQ(r.cx, pc::kDosAttrArchive | pc::kDosAttrReadOnly);
    uint16_t h = Open("A.TXT");
    ASSERT_NE(h, 0);
    EXPECT_EQ(ReadAll(h), "longer now");
    Close(h);
    EXPECT_EQ(Listing(), std::vector<std::string>{"A.TXT=21/10"})
        << "a listing an open found stale is read again";
}

TEST_F(DosKernelTest, CodePage437NamesAreStoredAsTheirUtf8)
{
    Write("c/\xc3\x96ko.ans", "host");  // Öko.ans
    PowerOnIn();
    uint16_t h = DosName(0x3C00, "\x82t\x82.ans").ax;  // été.ans
    ASSERT_NE(h, 0);
    Close(h);
    EXPECT_TRUE(Exists("c/\xc3\xa9t\xc3\xa9.ans"));
    // The order is that of the host's UTF-8 bytes, where C3h 96h comes before C3h A9h. In the DOS
    // order of 82h and 99h the two would be the other way round.
    EXPECT_EQ(Search("*.*", 0), (std::vector<std::string>{"\x99KO.ANS=20", "\x82T\x82.ANS=20"}));
    struct Case {
        const char* name;
        uint16_t error;
    };
    // Case is ignored for the letters A to Z alone. A byte above 7Fh has to match exactly, so 99h
    // with a small "ko" is found, while 94h and 90h are not.
    const Case cases[] = {
        {"\x82T\x82.ANS", 0},
        {   "\x99KO.ANS", 0},
        {   "\x99ko.ans", 0}, // ASCII letters fold
        {   "\x94KO.ANS", 2}, // ö is not Ö: no folding beyond ASCII
        {"\x90T\x82.ANS", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OpenError(c.name), c.error) << c.name;
    }
}

TEST_F(DosKernelTest, ARenameToABadNameSaysPathNotFound)
{
    Write("c/temp.tmp", "x");
    PowerOnIn();
    // The first two names have one dot too many, and the others begin with a character that DOS
    // does not allow in a name. The code is 3, as for a missing folder, and not 2.
    for (const char* to : {"._quib.app", "A._quib.app", "<_quib.app", "|_quib.app", "+_quib.app"}) {
        pc::FarPtr name = Name(to, 0xA100);
        pc::Registers r;
        r.es = name.segment;
        r.di = name.offset;
        EXPECT_EQ(Error(DosName(0x5600, "TEMP.TMP", r)), 3) << to;
    }
    EXPECT_TRUE(Exists("c/temp.tmp"));
}

TEST_F(DosKernelTest, EachDriveKeepsItsOwnDirectory)
{
    MakeDir("c/art");
    MakeDir("d/music");
    PowerOnIn();
    EXPECT_EQ(Error(DosName(0x3B00, "ART")), 0);
    // A path with a drive letter sets the directory of that drive only, so D: remembers MUSIC
    // while C: stays current.
    EXPECT_EQ(Error(DosName(0x3B00, "D:\\MUSIC")), 0);
    EXPECT_EQ(CurrentDirectory(), "C:\\ART") << "3Bh on D: leaves the current drive";
    pc::Registers r;
    // Function 0Eh counts from 0 for A:, unlike 36h, where A: is 1. D: is therefore 3 here.
    r.SetDl(3);  // D:
    EXPECT_EQ(Dos(0x0E00, r).al(), 26) << "the number of drive letters";
    EXPECT_EQ(CurrentDirectory(), "D:\\MUSIC");
    EXPECT_STREQ(Display().cwd, "D:\\MUSIC");
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    EXPECT_EQ(std::string(here), Path("d/music"));
    // Function 0Eh has no error to return for an absent drive, so the current directory is what
    // shows that nothing changed.
    r.SetDl(16);  // Q: is absent: nothing changes
    Dos(0x0E00, r);
    EXPECT_EQ(CurrentDirectory(), "D:\\MUSIC");
    r.SetDl(2);
    Dos(0x0E00, r);
    EXPECT_EQ(CurrentDirectory(), "C:\\ART");
}

TEST_F(DosKernelTest, MemoryBlocks)
{
    PowerOnIn();
    pc::Registers r;
    // A000h paragraphs are the whole 640 KiB and cannot all be free. The request must fail, and BX
    // then gives the size of the largest free block, which this test uses as its measure.
    r.bx = 0xA000;
    r    = Dos(0x4800, r);
    EXPECT_EQ(Error(r), 8);
    uint16_t largest = r.bx;
    EXPECT_GT(largest, 0x8000) << "most of 640 KiB is free";
    EXPECT_LT(largest, 0xA000 - 0x1800);

    r.bx = 0x100;
    r    = Dos(0x4800, r);
    ASSERT_FALSE(r.carry);
    uint16_t a = r.ax;
    r.bx       = 0x200;
    r          = Dos(0x4800, r);
    ASSERT_FALSE(r.carry);
    uint16_t b = r.ax;
    EXPECT_EQ(b, a + 0x101) << "one paragraph of header between blocks";
    r.bx = 0xA000;
    // Each block costs its size and one header paragraph: 101h for the first and 201h for the
    // second, 302h together.
    EXPECT_EQ(Dos(0x4800, r).bx, largest - 0x302);

    pc::Registers f;
    f.es = a;
    EXPECT_EQ(Error(Dos(0x4900, f)), 0);
    EXPECT_EQ(Error(Dos(0x4900, f)), 9) << "freed twice";
    f.es = 0x1234;
    EXPECT_EQ(Error(Dos(0x4900, f)), 9) << "not a block";

    pc::Registers g;
    g.es = b;
    // Shrinking the block from 200h to 100h paragraphs frees the rest, which must join the free
    // block behind it for the next check to hold.
    g.bx = 0x100;
    EXPECT_EQ(Error(Dos(0x4A00, g)), 0);
    g.bx = 0xFFFF;
    g    = Dos(0x4A00, g);
    EXPECT_EQ(Error(g), 8);
    // Free behind the block are largest - 202h paragraphs, which are the old largest - 302h plus
    // the 100h given back. Adding the block's own 100h and the header that would go away gives
    // largest - 101h.
    EXPECT_EQ(g.bx, largest - 0x101) << "all behind it, joined";

    g.es = b;
    Dos(0x4900, g);
    r.bx = 0xA000;
    // The freed first block, this one and the space behind must become one block again. The two
    // headers between them return as usable memory, so the size is the first one exactly.
    EXPECT_EQ(Dos(0x4800, r).bx, largest) << "free neighbours are joined again";
}

TEST_F(DosKernelTest, EnvironmentHasTheHostsAndACommandInterpreter)
{
    const char* shell      = std::getenv("SHELL");
    std::string savedShell = shell != nullptr ? shell : "";
    // The value has small letters, a space and a second "=", so any folding or splitting of it
    // would show in the entry.
    setenv("QUIB_TEST_VALUE", "Mixed Case=ok", 1);
    unsetenv("COMSPEC");
    setenv("SHELL", "/bin/testshell", 1);
    PowerOnIn();
    // The shell can be restored before the checks, because they read the environment block that
    // was filled in at power-on.
    setenv("SHELL", savedShell.c_str(), 1);
    // Function 62h gives the segment of the program's prefix, and the word at 2Ch in it is the
    // segment of the environment.
    uint16_t psp = Dos(0x6200).bx;
    uint16_t env = pc::MemReadWord(psp, 0x2C);
    std::set<std::string> entries;
    // The block is a row of strings that each end with a zero byte, and an empty string closes it.
    // The inner loop steps past each string's zero, so a zero seen here is the end of the block.
    for (uint16_t at = 0; pc::MemReadByte(env, at) != 0;) {
        std::string e;
        while (uint8_t c = pc::MemReadByte(env, at++)) {
            e += static_cast<char>(c);
        }
        entries.insert(e);
    }
    EXPECT_TRUE(entries.count("QUIB_TEST_VALUE=Mixed Case=ok"));
    EXPECT_TRUE(entries.count("COMSPEC=/bin/testshell"));
    unsetenv("QUIB_TEST_VALUE");
}

// Adds a call of function 4Bh with the parameter block that a DOS program would build in its own
// memory.
class DosExecTest : public DosKernelTest {
  protected:
    pc::Registers Exec(std::string_view program, std::string_view tail)
    {
        constexpr uint16_t kSeg = 0xA500;
        // The command tail is a length byte, the text and a carriage return that the length does
        // not count. The length is a single byte, and DOS leaves 128 bytes for the whole tail, so
        // the text should stay within 126.
        pc::MemWriteByte(kSeg, 0x100, static_cast<uint8_t>(tail.size()));
        pc::MemWrite({kSeg, 0x101}, tail.data(), static_cast<uint16_t>(tail.size()));
        pc::MemWriteByte(kSeg, static_cast<uint16_t>(0x101 + tail.size()), 0x0D);
        pc::MemWriteWord(kSeg, 0, 0);  // the program's own environment
        // Offset and segment of the tail form a far pointer, offset first. The tail sits at 100h,
        // well clear of the parameter block at the start of the segment.
        pc::MemWriteWord(kSeg, 2, 0x100);
        pc::MemWriteWord(kSeg, 4, kSeg);
        pc::Registers r;
        r.es = kSeg;
        r.bx = 0;
        return DosName(0x4B00, program, r);
    }
};

TEST_F(DosExecTest, RunsHostProgramsInTheDosDirectory)
{
    MakeDir("c/work");
    PowerOnIn();
    EXPECT_EQ(Error(Exec("/bin/true", " ")), 0);
    EXPECT_EQ(Dos(0x4D00).al(), 0);
    // Carry reports whether the program could be started. A program that ran and failed is no
    // error for 4Bh, and function 4Dh gives its exit status of 1.
    EXPECT_EQ(Error(Exec("/bin/false", " ")), 0) << "it ran; its status is for 4Dh";
    EXPECT_EQ(Dos(0x4D00).al(), 1);
    EXPECT_EQ(Error(Exec("/no/such/program", " ")), 2);
    EXPECT_EQ(Error(Exec("NOSUCH.COM", " ")), 2);

    ASSERT_EQ(Error(DosName(0x3B00, "WORK")), 0);
    // The command after -c has no blank in it, so it stays one argument if the tail is split at
    // blanks. The relative file name puts the result wherever the program was started.
    EXPECT_EQ(Error(Exec("/bin/sh", "-c pwd>where.txt")), 0);
    EXPECT_EQ(Read("c/work/where.txt"), Path("c/work") + "\n");
}

TEST_F(DosExecTest, RunsOnlyHostProgramsNeverAFileOnADrive)
{
    // Programs on the drive named like the host's (an unpacked archive, the
    // home folder): each would leave a mark if it ran.
    const std::string mark = "#!/bin/sh\necho ran >" + Path("ran.txt") + "\n";
    // The files are executable and have the names of real host programs. They write their mark
    // through a full host path, so it is found whatever directory they would run in.
    for (const char* rel : {"c/bin/sh", "c/bin/true", "c/tools/sh", "c/RUN.COM"}) {
        Write(rel, mark);
        chmod(Path(rel).c_str(), 0755);
    }
    PowerOnIn();
    struct Case {
        const char* program;
        uint16_t error;
    } cases[] = {
        {    "/bin/true", 0},
        {      "/bin/sh", 0},
        {"C:\\TOOLS\\SH", 2},
        {  "\\TOOLS\\SH", 2},
        {     "TOOLS/SH", 2},
        {      "RUN.COM", 2},
        {         "/tmp", 2}, // a folder
    };
    // "/bin/sh" must run the host's shell although C:\BIN\SH exists as well. "-c true" makes that
    // shell end at once, and /bin/true ignores it.
    for (const Case& c : cases) {
        EXPECT_EQ(Error(Exec(c.program, "-c true")), c.error) << c.program;
        EXPECT_FALSE(Exists("ran.txt")) << c.program << " ran the file on the drive";
    }
}

}  // namespace
