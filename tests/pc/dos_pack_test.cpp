/*
 * These tests build packs with MakePack, write them into a scratch folder and open them there,
 * then compare the result with what went in. The tree is flattened to one line of text by
 * Describe, a node is reached by its DOS names through Find, and Read turns its content into a
 * string, so most checks are plain string comparisons. A pack must be opened before nodes are
 * looked up or read, and the read calls take the pack as non-const. Later tests push at the
 * bounds: member size, decompression effort, member count and nesting depth.
 */
#include "pack_maker.h"
#include "pc/dos_codes.h"
#include "pc/dos_host_fs.h"
#include "pc/dos_pack.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using pc::DosPack;

// The content is `data` followed by `zeros` zero bytes, so "head" with big - 4 zeros makes a
// member of exactly `big` bytes without the test holding them itself.
PackMember File(std::string path, std::string data, uint64_t zeros = 0)
{
    return {std::move(path), std::move(data), false, zeros};
}
// Bytes that do not compress, so that a cut in a pack falls among members.
std::string Noise(size_t n, uint32_t seed)
{
    // The generator steps a 32-bit state that wraps on overflow, and takes the top byte because
    // the low bits of such a sequence repeat after few steps. The same seed gives the same bytes
    // on each run: seed 0 steps to 12345, whose top byte is 0, then to 3554416254, whose top byte
    // is D3h.
    std::string out(n, '\0');
    for (char& c : out) {
        seed = seed * 1103515245 + 12345;
        c    = static_cast<char>(seed >> 24);
    }
    return out;
}
PackMember Dir(std::string path)
{
    return {std::move(path), "", true, 0};
}

// A scratch folder for the packs one test makes.
class DosPackTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/quib-pack-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code overload keeps a failed clean-up from throwing out of TearDown.
        std::filesystem::remove_all(folder, ec);
    }

    // Writes `bytes` as `name` and opens it as a pack.
    bool Open(const std::string& name, const std::string& bytes, DosPack& pack, std::string& error)
    {
        std::string path = folder + "/" + name;
        EXPECT_TRUE(WriteHostFile(path, bytes));
        // The descriptor is moved into DosPackOpen, because later reads are given only the pack
        // and no path or descriptor.
        pc::HostFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_TRUE(fd.Valid());
        return pc::DosPackOpen(std::move(fd), pack, error);
    }
    bool Recognise(const std::string& name, const std::string& bytes)
    {
        std::string path = folder + "/" + name;
        EXPECT_TRUE(WriteHostFile(path, bytes));
        pc::HostFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
        // Get() only lends the descriptor; `fd` still owns it and closes it on return.
        return pc::DosPackRecognise(fd.Get());
    }

    std::string folder;
};

// The tree as text: each node's DOS path, "/" after a folder, "*" after a
// pack inside, the size after a file; in listing order.
void Describe(const DosPack& pack, int node, const std::string& prefix, std::string& out)
{
    // Children are visited in stored order, so the text also checks the order of the listing.
    // `out` is shared by the whole recursion, which is why the separating space depends on it
    // being non-empty and not on the position among siblings.
    for (int child : pack.nodes[node].children) {
        const pc::DosPackNode& n = pack.nodes[child];
        std::string path         = prefix + n.dosName;
        if (!out.empty()) {
            out += ' ';
        }
        // A pack is tested for before a folder and is not descended into: its members are reached
        // only by opening it with DosPackOpenMember.
        if (n.pack) {
            out += path + "*";
        } else if (n.directory) {
            out += path + "/";
            Describe(pack, child, path + "/", out);
        } else {
            out += path + "=" + std::to_string(n.size);
        }
    }
}

// Node 0 is the root. It gets no entry of its own, so an empty pack gives an empty string.
std::string Describe(const DosPack& pack)
{
    std::string out;
    Describe(pack, 0, "", out);
    return out;
}

// The node a path of DOS names leads to, -1 when none.
int Find(const DosPack& pack, const std::vector<std::string>& dosPath)
{
    // The walk starts at the root and takes one name at a time, each looked up among the children
    // of the node before. An empty path therefore gives 0, and the first name that is missing ends
    // the walk.
    int at = 0;
    for (const std::string& part : dosPath) {
        at = pc::DosPackLookup(pack, at, part);
        if (at < 0) {
            return -1;
        }
    }
    return at;
}

// A failure and a cut are folded into the returned text, so one comparison with the expected
// content also shows that the read succeeded and was whole.
std::string Read(DosPack& pack, int node)
{
    pc::DosPackContent content;
    if (pc::DosPackRead(pack, node, content) != 0) {
        return "<error>";
    }
    std::string text(content.bytes->begin(), content.bytes->end());
    // `size` is the member's full length and `bytes` what was kept of it; they differ when the
    // member is longer than the read limit.
    if (content.size != content.bytes->size()) {
        text += "<cut at " + std::to_string(content.bytes->size()) + " of " +
                std::to_string(content.size) + ">";
    }
    return text;
}

// Nothing declares art/deep as a folder, so it has to be made from the path of NEWS. The spaces,
// small letters and four-letter extension of the long name force a DOS alias.
const std::vector<PackMember> kArt = {
    File("PIC1.ANS", "one"),
    Dir("art/"),
    File("art/Long Name.ansi", "a long name"),
    File("art/deep/NEWS", "news"),
    File("FILE_ID.DIZ", "about"),
};

// The same members go through each format and must give the same tree, sizes and contents, so no
// expectation here may depend on the format.
TEST_F(DosPackTest, EveryFormatListsItsTreeAndReadsItsMembers)
{
    struct Case {
        const char* label;
        PackFormat format;
        const char* name;
    };
    const Case cases[] = {
        {         "zip",       PackFormat::PackZip, "a.zip"},
        {  "stored zip", PackFormat::PackZipStored, "a.zip"},
        {          "7z",        PackFormat::Pack7z,  "a.7z"},
        {         "tar",       PackFormat::PackTar, "a.tar"},
        {      "tar.gz",       PackFormat::PackTgz, "a.tgz"},
        {     "tar.bz2",       PackFormat::PackTbz, "a.tbz"},
        {      "tar.xz",       PackFormat::PackTxz, "a.txz"},
        {         "iso",       PackFormat::PackIso, "a.iso"},
        {"lzh, level 0",       PackFormat::PackLzh, "a.lzh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string bytes = MakePack(c.format, kArt);
        EXPECT_TRUE(Recognise(c.name, bytes));
        DosPack pack;
        std::string error;
        ASSERT_TRUE(Open(c.name, bytes, pack, error)) << error;
        EXPECT_TRUE(pack.complete) << pack.stopReason;
        // Siblings stand in byte order of their names in the pack, not of their DOS names:
        // capitals sort before small letters, so PIC1.ANS precedes art, and Long Name.ansi
        // precedes deep. The alias drops the space, keeps six characters, adds ~1 and cuts the
        // extension to three.
        EXPECT_EQ(Describe(pack), "FILE_ID.DIZ=5 PIC1.ANS=3 ART/ ART/LONGNA~1.ANS=11 ART/DEEP/ "
                                  "ART/DEEP/NEWS=4");
        // Only file contents count: 3 + 11 + 4 + 5 = 23, with nothing for the folders.
        EXPECT_EQ(pack.totalBytes, 23u);
        // The order of these reads matters. The long name comes after PIC1.ANS in kArt, so the
        // second read goes back to an earlier member, while the two after it go forward again.
        EXPECT_EQ(Read(pack, Find(pack, {"ART", "LONGNA~1.ANS"})), "a long name");
        EXPECT_EQ(Read(pack, Find(pack, {"PIC1.ANS"})), "one");  // behind the reader: afresh
        EXPECT_EQ(Read(pack, Find(pack, {"ART", "DEEP", "NEWS"})), "news");
        EXPECT_EQ(Read(pack, Find(pack, {"FILE_ID.DIZ"})), "about");
        EXPECT_EQ(Read(pack, Find(pack, {"ART"})), "<error>");
        const pc::DosPackNode& pic = pack.nodes[Find(pack, {"PIC1.ANS"})];
        uint16_t time              = 0;
        uint16_t date              = 0;
        pc::DosPackTime(pic.mtime, time, date);
        // A DOS date keeps the years since 1980 in its top seven bits, so 20 stands for 2000.
        EXPECT_EQ(date >> 9, 20) << "the year 2000";
        EXPECT_EQ(pc::DosPackAttributes(pic), pc::kDosAttrArchive | pc::kDosAttrReadOnly);
        EXPECT_EQ(pc::DosPackAttributes(pack.nodes[Find(pack, {"ART"})]),
                  pc::kDosAttrDirectory | pc::kDosAttrReadOnly);
    }
}

TEST_F(DosPackTest, ACabinetListsAndReads)
{
    // The cabinet is made by an outside program, so the test is skipped where that program is not
    // on the path.
    if (system("command -v gcab >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "gcab is not installed (scripts/setup)";
    }
    ASSERT_TRUE(WriteHostFile(folder + "/PIC1.ANS", "one"));
    std::filesystem::create_directories(folder + "/art");
    ASSERT_TRUE(WriteHostFile(folder + "/art/Long Name.ansi", "a long name"));
    // Changing into the folder first makes the stored names relative to it, and the inner quotes
    // keep the name with a space as one argument.
    std::string command = "cd '" + folder + "' && gcab -c -z a.cab PIC1.ANS 'art/Long Name.ansi'";
    ASSERT_EQ(system(command.c_str()), 0);
    std::string path = folder + "/a.cab";
    pc::HostFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // The same descriptor is recognised and then opened, so recognising must leave it fit for
    // DosPackOpen whatever it has read from it.
    ASSERT_TRUE(pc::DosPackRecognise(fd.Get()));
    DosPack pack;
    std::string error;
    ASSERT_TRUE(pc::DosPackOpen(std::move(fd), pack, error)) << error;
    EXPECT_TRUE(pack.complete) << pack.stopReason;
    EXPECT_EQ(Describe(pack), "PIC1.ANS=3 ART/ ART/LONGNA~1.ANS=11");
    EXPECT_EQ(Read(pack, Find(pack, {"ART", "LONGNA~1.ANS"})), "a long name");
    EXPECT_EQ(Read(pack, Find(pack, {"PIC1.ANS"})), "one");
}

// Only the name is judged and no file exists. Case is ignored, the last extension alone decides,
// so pic.tar.gz counts as gz, and there must be something before the dot.
TEST_F(DosPackTest, OnlyPackExtensionsCount)
{
    struct Case {
        const char* name;
        bool pack;
    };
    const Case cases[] = {
        {"acid0596.zip",  true},
        {     "OLD.LZH",  true},
        {     "old.lha",  true},
        {     "new.rar",  true},
        {      "new.7z",  true},
        {    "some.tar",  true},
        {    "some.tgz",  true},
        {    "some.tbz",  true},
        {    "some.txz",  true},
        {    "some.cab",  true},
        {      "cd.ISO",  true},
        {     "old.arj", false},
        {  "pic.tar.gz", false},
        {     "zip.ans", false},
        {        ".zip", false},
        {         "zip", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::DosPackHasPackName(c.name), c.pack) << c.name;
    }
}

TEST_F(DosPackTest, AFileLibarchiveDoesNotRecogniseIsNoPack)
{
    struct Case {
        const char* label;
        std::string bytes;
    };
    const std::string text(2000, 'x');
    // The length is given because the fourth byte is zero and would otherwise end the string after
    // three.
    const std::string arj = std::string("\x60\xea\x26\x00", 4) + std::string(60, 1);
    const Case cases[]    = {
           {  "empty",                           ""},
           {"picture", "\x1b[1;33mhello\x1b[0m\r\n"},
           {   "text",                         text},
           {    "arj",                          arj},
    };
    for (const Case& c : cases) {
        // The name says zip in each case, so the refusal can come only from the content. A failed
        // open must also leave a message in `error`.
        EXPECT_FALSE(Recognise("x.zip", c.bytes)) << c.label;
        DosPack pack;
        std::string error;
        EXPECT_FALSE(Open("x.zip", c.bytes, pack, error)) << c.label;
        EXPECT_FALSE(error.empty()) << c.label;
    }
}

TEST_F(DosPackTest, NamesNeverReachOutsideThePack)
{
    const std::vector<PackMember> members = {
        File("../../etc/passwd.ans", "a"),
        File("/abs/olute/PATH.ANS", "b"),
        File("dos\\style\\PARTS.ANS", "c"),
        File("./dot/./.././x.ans", "d"),
        File("a//b///EMPTY.ANS", "e"),
        File("ctl\x1b[2Jname.ans", "f"),
        File("..", "g"),
        File("/", "h"),
    };
    DosPack pack;
    std::string error;
    ASSERT_TRUE(Open("n.tar", MakePack(PackFormat::PackTar, members), pack, error)) << error;
    // Paths are split at both kinds of slash, and empty, "." and ".." parts are dropped, not
    // resolved: ./dot/./.././x.ans becomes DOT/X.ANS and not X.ANS. The members ".." and "/" have
    // no part left and so give no node. In the alias the escape character and the bracket each
    // become an underscore, making CTL__2 the six characters kept.
    EXPECT_EQ(Describe(pack), "A/ A/B/ A/B/EMPTY.ANS=1 ABS/ ABS/OLUTE/ ABS/OLUTE/PATH.ANS=1 "
                              "CTL__2~1.ANS=1 DOS/ DOS/STYLE/ DOS/STYLE/PARTS.ANS=1 DOT/ "
                              "DOT/X.ANS=1 ETC/ ETC/PASSWD.ANS=1");
    // `name` keeps the member's own spelling, control characters included; only `dosName` has them
    // replaced. Code that prints `name` has to allow for that.
    EXPECT_EQ(pack.nodes[Find(pack, {"CTL__2~1.ANS"})].name, "ctl\x1b[2Jname.ans");
}

// A later member replaces an earlier one at the same path even when the kind changes: the file
// was.file gives way to a folder, and the folder dir, with A.ANS in it, to a file. Naming the
// folder d2 again is no replacement, so KEPT.ANS stays.
TEST_F(DosPackTest, TheLastOfTwoSamePathsWins)
{
    const std::vector<PackMember> members = {
        File("SAME.ANS", "first"),
        File("SAME.ANS", "second"),
        File("was.file", "plain"),
        File("was.file/IN.ANS", "inside"),
        File("dir/A.ANS", "a"),
        File("dir", "now a file"),
        Dir("d2/"),
        File("d2/KEPT.ANS", "kept"),
        Dir("d2/"),
    };
    DosPack pack;
    std::string error;
    ASSERT_TRUE(Open("s.zip", MakePack(PackFormat::PackZip, members), pack, error)) << error;
    EXPECT_EQ(Describe(pack), "SAME.ANS=6 D2/ D2/KEPT.ANS=4 DIR=10 WAS~1.FIL/ WAS~1.FIL/IN.ANS=6");
    EXPECT_EQ(Read(pack, Find(pack, {"SAME.ANS"})), "second");
    EXPECT_EQ(Read(pack, Find(pack, {"DIR"})), "now a file");
    // Replaced members must leave the total as well: 6 + 4 + 10 + 6 = 26, without the 11 bytes of
    // "first", "plain" and "a".
    EXPECT_EQ(pack.totalBytes, 26u);
}

TEST_F(DosPackTest, RawNamesAreTheDosNamesTheyWereAndUtf8NamesBecomeThem)
{
    // 82h is e acute in code page 437: a character of DOS names. Both
    // spellings name the same member, which a host would spell in UTF-8.
    const std::vector<PackMember> raw  = {File("caf\x82.ans", "raw"), File("PLAIN.ANS", "p")};
    // C3h A9h is e acute in UTF-8. The contents "raw" and "utf" are both three bytes long, so one
    // expected listing serves both spellings.
    const std::vector<PackMember> utf8 = {File("caf\xc3\xa9.ans", "utf"), File("PLAIN.ANS", "p")};
    struct Case {
        const char* label;
        PackFormat format;
        const std::vector<PackMember>* members;
        bool utf8Names;
    };
    const Case cases[] = {
        {        "zip, raw", PackFormat::PackZip,  &raw, false},
        { "zip, UTF-8 flag", PackFormat::PackZip, &utf8,  true},
        {      "ustar, raw", PackFormat::PackTar,  &raw, false},
        {"pax, UTF-8 names", PackFormat::PackTgz, &utf8,  true},
        {"7z, UTF-16 names",  PackFormat::Pack7z, &utf8,  true},
        {        "lzh, raw", PackFormat::PackLzh,  &raw, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DosPack pack;
        std::string error;
        ASSERT_TRUE(Open("c.pak", MakePack(c.format, *c.members, c.utf8Names), pack, error))
            << error;
        // ASCII letters are raised to capitals while 82h stays as it is. PLAIN.ANS comes first
        // since its capital P sorts before the small c of the other name.
        EXPECT_EQ(Describe(pack), "PLAIN.ANS=1 CAF\x82.ANS=3");
        int cafe = Find(pack, {"CAF\x82.ANS"});
        ASSERT_GE(cafe, 0);
        EXPECT_EQ(pack.nodes[cafe].name, "caf\xc3\xa9.ans");
    }
}

TEST_F(DosPackTest, AMemberPastTheLimitListsWithItsSizeAndReadsUpToIt)
{
    // With the limit at 4194304 this is 4195304 bytes, of which the last 1000 must not be
    // returned.
    const uint64_t big                    = pc::kDosPackMemberLimit + 1000;
    const std::vector<PackMember> members = {
        File("BIG.ANS", "head", big - 4),
        File("SMALL.ANS", "small"),
    };
    for (PackFormat format : {PackFormat::PackZip, PackFormat::PackTgz, PackFormat::Pack7z}) {
        SCOPED_TRACE(static_cast<int>(format));
        DosPack pack;
        std::string error;
        ASSERT_TRUE(Open("b.pak", MakePack(format, members), pack, error)) << error;
        EXPECT_EQ(Describe(pack), "BIG.ANS=" + std::to_string(big) + " SMALL.ANS=5");
        pc::DosPackContent content;
        // A cut read still returns 0, so a caller learns of the cut only by comparing `size` with
        // the length of `bytes`.
        ASSERT_EQ(pc::DosPackRead(pack, Find(pack, {"BIG.ANS"}), content), 0);
        EXPECT_EQ(content.bytes->size(), pc::kDosPackMemberLimit);
        EXPECT_EQ(content.size, big);
        EXPECT_EQ(std::string(content.bytes->begin(), content.bytes->begin() + 4), "head");
        // The read before this one stopped inside BIG.ANS, and the next member must still come out
        // whole.
        EXPECT_EQ(Read(pack, Find(pack, {"SMALL.ANS"})), "small");
    }
}

TEST_F(DosPackTest, ABombCostsABoundedPassAndAClearStop)
{
    // 256 MiB of zeros: a few hundred kilobytes compressed. Where skipping a member is
    // a seek (zip) the listing goes past it; where it means decompressing
    // (tar.gz, 7z) the pass's budget ends the listing there.
    const std::vector<PackMember> members = {
        File("BEFORE.ANS", "before"),
        File("BOMB.BIN", "", 256ull << 20),
        File("AFTER.ANS", "after"),
    };
    struct Case {
        PackFormat format;
        const char* listing;
        bool complete;
    };
    const Case cases[] = {
        {PackFormat::PackZip, "AFTER.ANS=5 BEFORE.ANS=6 BOMB.BIN=268435456",  true},
        {PackFormat::PackTgz,             "BEFORE.ANS=6 BOMB.BIN=268435456", false},
    };
    // Without its central directory and the sizes in its local headers a zip
    // is read as a stream: the bomb's length is unknown and only
    // decompressing finds its end.
    std::string zip    = MakePack(PackFormat::PackZip, members);
    // PK 01 02 starts an entry of the central directory, which follows all members, so cutting at
    // the first one leaves just the local headers and their data.
    std::string stream = zip.substr(0, zip.find("PK\x01\x02"));
    // Sizes in the local headers cleared, as a writer to a pipe leaves them
    // (the data descriptor after each member has them).
    for (size_t at = stream.find("PK\x03\x04"); at != std::string::npos;
         at        = stream.find("PK\x03\x04", at + 4)) {
        // In a local header the compressed size is at offset 18 and the full size at 22, four
        // bytes each. Eight bytes are replaced by eight, so nothing after them moves and the
        // search can go on from the same position.
        stream.replace(at + 18, 8, 8, '\0');
    }
    DosPack streamed;
    std::string streamError;
    // Running out of budget is not a failure to open: the call succeeds, and `complete` and
    // `stopReason` tell that the listing is short. BOMB.BIN is listed with size 0 because its
    // length was not yet known, and AFTER.ANS is not reached.
    ASSERT_TRUE(Open("stream.zip", stream, streamed, streamError)) << streamError;
    EXPECT_EQ(Describe(streamed), "BEFORE.ANS=6 BOMB.BIN=0");
    EXPECT_FALSE(streamed.complete);
    EXPECT_EQ(streamed.stopReason, "too much to decompress");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listing);
        DosPack pack;
        std::string error;
        ASSERT_TRUE(Open("bomb.pak", MakePack(c.format, members), pack, error)) << error;
        EXPECT_EQ(Describe(pack), c.listing);
        EXPECT_EQ(pack.complete, c.complete);
        if (!c.complete) {
            EXPECT_EQ(pack.stopReason, "too much to decompress");
        }
        // The listing's budget does not stop a read: the bomb gives its first 4194304 bytes even
        // where the pass ended at it. Reading BEFORE.ANS next goes back to the start of the pack.
        EXPECT_EQ(Read(pack, Find(pack, {"BOMB.BIN"})),
                  std::string(pc::kDosPackMemberLimit, '\0') + "<cut at 4194304 of 268435456>");
        EXPECT_EQ(Read(pack, Find(pack, {"BEFORE.ANS"})), "before");
    }
}

TEST_F(DosPackTest, ATruncatedOrDamagedPackListsWhatCameBefore)
{
    std::vector<PackMember> members;
    for (int i = 0; i < 40; i++) {
        // Each member has its own seed, so reading the wrong one would not match. Adding 100 to
        // the number keeps the names equally long, P100 to P139, and their order that of the
        // members.
        std::string data = Noise(3000, static_cast<uint32_t>(i));
        members.push_back(File("P" + std::to_string(100 + i) + ".ANS", data));
    }
    std::string zip     = MakePack(PackFormat::PackZip, members);
    std::string tgz     = MakePack(PackFormat::PackTgz, members);
    std::string damaged = tgz;
    // XOR with a value other than zero changes each of the 64 bytes, whatever it was.
    for (size_t i = damaged.size() / 2; i < damaged.size() / 2 + 64; i++) {
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    }
    struct Case {
        const char* label;
        std::string bytes;
    };
    const Case cases[] = {
        {             "zip cut in half", zip.substr(0, zip.size() / 2)},
        {          "tar.gz cut in half", tgz.substr(0, tgz.size() / 2)},
        {"tar.gz damaged in the middle",      damaged                },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DosPack pack;
        std::string error;
        ASSERT_TRUE(Open("t.pak", c.bytes, pack, error)) << error;
        EXPECT_FALSE(pack.complete);
        EXPECT_FALSE(pack.stopReason.empty());
        // How many members survive depends on the format and on where the cut falls, so only the
        // upper bound is fixed. If there are any, the first member must be among them and read
        // back whole.
        size_t listed = pack.nodes[0].children.size();
        EXPECT_LT(listed, members.size());
        if (listed > 0) {
            EXPECT_EQ(Read(pack, Find(pack, {"P100.ANS"})), members[0].data);
        }
    }
}

TEST_F(DosPackTest, TenThousandEmptyMembersListAndMoreStopAtTheBound)
{
    std::vector<PackMember> members;
    for (int i = 0; i < 10000; i++) {
        members.push_back(File("E" + std::to_string(i) + ".ANS", ""));
    }
    DosPack pack;
    std::string error;
    ASSERT_TRUE(Open("e.zip", MakePack(PackFormat::PackZip, members), pack, error)) << error;
    EXPECT_TRUE(pack.complete);
    EXPECT_EQ(pack.nodes[0].children.size(), 10000u);
    // An empty member reads as an empty text, which is distinct from the "<error>" of a failed
    // read.
    EXPECT_EQ(Read(pack, Find(pack, {"E9999.ANS"})), "");

    // The list grows to ten past the bound, 20010 members, so the stop comes from the count and
    // not from the end of the pack.
    for (int i = 10000; i < pc::kDosPackMaxHeaders + 10; i++) {
        members.push_back(File("E" + std::to_string(i) + ".ANS", ""));
    }
    // `pack` still holds the 10000 nodes of the zip. The exact count below shows that opening
    // replaces them and does not add to them.
    ASSERT_TRUE(Open("e.tar", MakePack(PackFormat::PackTar, members), pack, error)) << error;
    EXPECT_FALSE(pack.complete);
    EXPECT_EQ(pack.stopReason, "more than 20000 members");
    EXPECT_EQ(pack.nodes[0].children.size(), static_cast<size_t>(pc::kDosPackMaxHeaders));
}

// The packs are built from the inside out and opened from the outside in. The loop wraps `inner`
// kDosPackMaxDepth times, which makes one pack more than may be opened.
TEST_F(DosPackTest, APackInsideAPackOpensFromMemoryToABoundedDepth)
{
    std::string inner = MakePack(PackFormat::PackZip, kArt);
    std::string level = inner;
    // Each level holds the one below as IN.ZIP.
    for (int depth = 0; depth < pc::kDosPackMaxDepth; depth++) {
        std::vector<PackMember> members = {File("IN.ZIP", level), File("README", "r")};
        // Every second level is a tar.gz although the level above stores it as IN.ZIP, so a pack
        // inside is opened by its content whatever its extension says.
        level = MakePack(depth % 2 == 0 ? PackFormat::PackTgz : PackFormat::PackZip, members);
    }
    DosPack outer;
    std::string error;
    ASSERT_TRUE(Open("outer.tgz", level, outer, error)) << error;
    EXPECT_EQ(Describe(outer), "IN.ZIP* README=1");
    // The vector gets its full size at the start because `at` points into it, and growing it would
    // leave that pointer dangling. `outer` has depth 1, so depth 2 goes to chain[1] and chain[0]
    // stays unused.
    std::vector<DosPack> chain(pc::kDosPackMaxDepth);
    DosPack* at = &outer;
    for (int depth = 2; depth <= pc::kDosPackMaxDepth; depth++) {
        SCOPED_TRACE(depth);
        int node = Find(*at, {"IN.ZIP"});
        ASSERT_GE(node, 0);
        ASSERT_TRUE(at->nodes[node].pack);
        DosPack& next = chain[depth - 1];
        ASSERT_TRUE(pc::DosPackOpenMember(*at, node, next, error)) << error;
        EXPECT_EQ(next.depth, depth);
        at = &next;
    }
    // The innermost level's IN.ZIP is a plain file: the depth is spent.
    int last = Find(*at, {"IN.ZIP"});
    ASSERT_GE(last, 0);
    EXPECT_FALSE(at->nodes[last].pack);
    // A pack that is too deep is not lost: it reads as a file, byte for byte what was put in.
    EXPECT_EQ(Read(*at, last), inner);
}

TEST_F(DosPackTest, APackInsideLargerThanTheLimitIsAPlainFile)
{
    std::vector<PackMember> big     = {File("HUGE.BIN", "", pc::kDosPackMemberLimit)};
    // The member alone is as long as the limit, and stored without compression the zip's own
    // headers take it past. Compressed, the zeros would shrink to far below the limit.
    std::string inner               = MakePack(PackFormat::PackZipStored, big);
    std::vector<PackMember> members = {
        File("INNER.ZIP", inner), {"SMALL.ZIP", MakePack(PackFormat::PackZip, kArt)}
    };
    DosPack pack;
    std::string error;
    ASSERT_TRUE(Open("o.zip", MakePack(PackFormat::PackZip, members), pack, error)) << error;
    // SMALL.ZIP is the counter-check: in the same outer pack, a zip below the limit is still
    // marked as a pack.
    EXPECT_EQ(Describe(pack), "INNER.ZIP=" + std::to_string(inner.size()) + " SMALL.ZIP*");
}

}  // namespace
