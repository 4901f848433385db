// Packs as directories of the DOS kernel: searches, look-ups, opens, reads
// and seeks of members; every change refused; a pack as a whole drive.
#include "dos_test_tree.h"
#include "pack_maker.h"
#include "pc/machine.h"

#include <climits>

namespace {

constexpr pc::FarPtr kDta{0xA200, 0};
// Up to A400:0, where CurrentDirectory puts its path, there is room for 4096 bytes, exactly the
// default count of ReadMember.
constexpr pc::FarPtr kBuffer{0xA300, 0};

// Contents of 7, 11 and 5 bytes, 23 in all; the sizes in the listings and the drive total rest on
// them. No entry names the folder art itself, and Long Name.ansi does not fit 8.3, so it appears
// as LONGNA~1.ANS.
const std::vector<PackMember> kMembers = {
    {          "PIC1.ANS",  "one\x1b[0m", false, 0},
    {"art/Long Name.ansi", "a long name", false, 0},
    {       "FILE_ID.DIZ",       "about", false, 0},
};

// Drives the kernel as a DOS program would: function number in AX, arguments in registers, and on
// failure carry set with the error code in AX.
class DosPackFsTest : public DosTreeTest {
  protected:
    // Writes a zip whatever the extension of rel. A failing ASSERT_TRUE leaves only this helper,
    // so the calling test would go on.
    void MakePackFile(std::string_view rel, const std::vector<PackMember>& members)
    {
        ASSERT_TRUE(WriteHostFile(Path(rel), MakePack(PackFormat::PackZip, members)));
    }

    // Every match of a search: "NAME=attr/size", in search order.
    std::vector<std::string> Search(std::string_view mask, uint8_t attributes = 0x10)
    {
        // The DTA has to be set first, since both search functions write their matches there.
        pc::Registers set;
        set.ds = kDta.segment;
        set.dx = kDta.offset;
        Dos(0x1A00, set);
        std::vector<std::string> found;
        pc::Registers r;
        r.cx = attributes;
        // 4Eh starts the search and 4Fh continues it until carry is set. The follow-up call can
        // pass fresh registers because the search state lives in the DTA, so nothing may overwrite
        // that between two steps.
        for (r = DosName(0x4E00, mask, r); !r.carry; r = Dos(0x4F00)) {
            std::string name;
            for (uint16_t i = 0x1E; uint8_t c = pc::MemReadByte(kDta.segment, i); i++) {
                name += static_cast<char>(c);
            }
            char rest[24];
            // Only the low word of the size is read, so a member of 64 KB or more would show up
            // too small.
            std::snprintf(rest, sizeof rest, "=%02X/%u", pc::MemReadByte(kDta.segment, 0x15),
                          pc::MemReadWord(kDta.segment, 0x1A));
            found.push_back(name + rest);
        }
        return found;
    }
    uint16_t Error(const pc::Registers& r)
    {
        return r.carry ? r.ax : 0;
    }
    // Opens, reads `count` bytes from `at` (from the end when negative) and
    // closes; "<error N>" when a step fails.
    std::string ReadMember(std::string_view name, long at = 0, uint16_t count = 4096)
    {
        pc::Registers r = DosName(0x3D00, name);
        if (r.carry) {
            return "<open error " + std::to_string(r.ax) + ">";
        }
        uint16_t handle = r.ax;
        pc::Registers seek;
        seek.bx = handle;
        // The offset travels as CX:DX. For -3 the cast gives FFFFFFFDh, hence CX FFFFh and DX
        // FFFDh, which 4202h counts back from the end.
        seek.cx = static_cast<uint16_t>(static_cast<uint32_t>(at) >> 16);
        seek.dx = static_cast<uint16_t>(at);
        seek    = Dos(at < 0 ? 0x4202 : 0x4200, seek);
        pc::Registers read;
        read.bx = handle;
        read.cx = count;
        read.ds = kBuffer.segment;
        read.dx = kBuffer.offset;
        read    = Dos(0x3F00, read);
        pc::Registers close;
        close.bx = handle;
        // Closed before the read result is examined, so a failed read leaves no handle open.
        Dos(0x3E00, close);
        if (read.carry) {
            return "<read error " + std::to_string(read.ax) + ">";
        }
        std::string text(read.ax, '\0');
        pc::MemRead(kBuffer, text.data(), read.ax);
        return text;
    }
    std::string CurrentDirectory()
    {
        pc::Registers r;
        r.ds = 0xA400;
        r.si = 0;
        r.SetDl(0);
        Dos(0x4700, r);
        // 47h returns the path without drive and leading backslash, so both are put in front; 19h
        // counts drives from 0, so 2 gives C.
        std::string text(1, static_cast<char>('A' + Dos(0x1900).al()));
        text += ":\\";
        for (uint16_t i = 0; uint8_t c = pc::MemReadByte(0xA400, i); i++) {
            text += static_cast<char>(c);
        }
        return text;
    }
    // The working directory of the test process itself. getcwd returns a path with symbolic links
    // resolved, which is why the tests compare it with a canonical one.
    std::string HostWorkingDirectory()
    {
        char buffer[PATH_MAX];
        return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
    }
};

TEST_F(DosPackFsTest, APackIsADirectoryAndItsMembersFilesInside)
{
    MakePackFile("c/acid0596.zip", kMembers);
    Write("c/notapack.zip", "just text");
    Write("c/old.arj", "`\xea");
    PowerOnIn("c");
    // Attribute bits add up: 10h directory, 20h archive, 01h read-only. A pack is a read-only
    // directory of size 0, while a .zip whose content is no pack stays a plain file.
    EXPECT_EQ(Search("*.*"),
              (std::vector<std::string>{"ACID0596.ZIP=11/0", "NOTAPACK.ZIP=20/9", "OLD.ARJ=20/2"}));
    EXPECT_EQ(Search("ACID0596.ZIP\\*.*"),
              (std::vector<std::string>{".=10/0", "..=10/0", "FILE_ID.DIZ=21/5", "PIC1.ANS=21/7",
                                        "ART=11/0"}));
    EXPECT_EQ(Search("ACID0596.ZIP\\ART\\*.*"),
              (std::vector<std::string>{".=10/0", "..=10/0", "LONGNA~1.ANS=21/11"}));
    EXPECT_EQ(ReadMember("acid0596.zip\\art\\longna~1.ans"), "a long name");
    // Position 2 of "one", ESC, "[0m" is the e, so three bytes give e, ESC and [.
    EXPECT_EQ(ReadMember("ACID0596.ZIP\\PIC1.ANS", 2, 3), "e\x1b[");
    EXPECT_EQ(ReadMember("ACID0596.ZIP\\PIC1.ANS", -3), "[0m");
    EXPECT_EQ(ReadMember("ACID0596.ZIP\\NONE.ANS"), "<open error 2>");
    EXPECT_EQ(ReadMember("ACID0596.ZIP"), "<open error 5>") << "a directory, to DOS";
    uint16_t attr   = 0;
    pc::Registers r = DosName(0x4300, "ACID0596.ZIP\\PIC1.ANS");
    attr            = r.cx;
    EXPECT_EQ(attr, 0x21);
}

TEST_F(DosPackFsTest, EnteringAPackKeepsTheHostWorkingDirectoryAtItsFolder)
{
    MakeDir("c/packs");
    MakePackFile("c/packs/acid.zip", kMembers);
    PowerOnIn("c");
    EXPECT_EQ(Error(DosName(0x3B00, "PACKS\\ACID.ZIP\\ART")), 0);
    EXPECT_EQ(CurrentDirectory(), "C:\\PACKS\\ACID.ZIP\\ART");
    // The host cannot enter a pack file, so its directory stops at the folder holding the pack.
    EXPECT_EQ(HostWorkingDirectory(), std::filesystem::canonical(Path("c/packs")).string());
    EXPECT_EQ(ReadMember("LONGNA~1.ANS"), "a long name");
    EXPECT_EQ(ReadMember("..\\PIC1.ANS", 0, 3), "one");
    EXPECT_EQ(Error(DosName(0x3B00, "..\\..")), 0);
    EXPECT_EQ(CurrentDirectory(), "C:\\PACKS");
    EXPECT_EQ(Error(DosName(0x3B00, "ACID.ZIP\\PIC1.ANS")), 3) << "a member is no directory";
}

TEST_F(DosPackFsTest, EveryChangeInsideAPackIsRefusedAndThePackStaysAsItWas)
{
    MakePackFile("c/acid.zip", kMembers);
    PowerOnIn("c");
    std::string before = Read("c/acid.zip");
    // Target of the rename, passed in ES:DI. The loop sets it for every case, though the other
    // functions do not use it.
    pc::FarPtr to      = Name("ACID.ZIP\\NEW.ANS", 0xA100);
    struct Case {
        const char* what;
        uint16_t ax;
        const char* name;
        uint16_t cx;
    };
    const Case cases[] = {
        {          "create", 0x3C00,  "ACID.ZIP\\NEW.ANS",    0},
        { "create over one", 0x3C00, "ACID.ZIP\\PIC1.ANS",    0},
        {      "create new", 0x5B00,  "ACID.ZIP\\NEW.ANS",    0},
        {"open for writing", 0x3D01, "ACID.ZIP\\PIC1.ANS",    0},
        {   "open for both", 0x3D02, "ACID.ZIP\\PIC1.ANS",    0},
        {          "delete", 0x4100, "ACID.ZIP\\PIC1.ANS",    0},
        { "delete the pack", 0x4100,           "ACID.ZIP",    0},
        {  "set attributes", 0x4301, "ACID.ZIP\\PIC1.ANS", 0x20},
        {           "mkdir", 0x3900,      "ACID.ZIP\\NEW",    0},
        {           "rmdir", 0x3A00,      "ACID.ZIP\\ART",    0},
        {  "rmdir the pack", 0x3A00,           "ACID.ZIP",    0},
        {          "rename", 0x5600, "ACID.ZIP\\PIC1.ANS",    0},
    };
    for (const Case& c : cases) {
        pc::Registers r;
        r.cx = c.cx;
        r.es = to.segment;
        r.di = to.offset;
        EXPECT_EQ(Error(DosName(c.ax, c.name, r)), 5) << c.what;
        // Compared after each call, so a change is reported under the operation that caused it.
        EXPECT_EQ(Read("c/acid.zip"), before) << c.what;
    }
    EXPECT_EQ(Search("ACID.ZIP\\*.*").size(), 5u);
}

TEST_F(DosPackFsTest, APackInsideAPackIsADirectoryToo)
{
    std::string inner = MakePack(PackFormat::PackTgz, kMembers);
    MakePackFile("c/outer.zip", {
                                    {"INNER.TGZ", inner, false, 0},
                                    {   "README",   "r", false, 0}
    });
    PowerOnIn("c");
    // The inner pack is listed among the files by name, whereas the ART folder of kMembers comes
    // after them.
    EXPECT_EQ(Search("OUTER.ZIP\\*.*"),
              (std::vector<std::string>{".=10/0", "..=10/0", "INNER.TGZ=11/0", "README=21/1"}));
    EXPECT_EQ(ReadMember("OUTER.ZIP\\INNER.TGZ\\ART\\LONGNA~1.ANS"), "a long name");
    EXPECT_EQ(Error(DosName(0x3B00, "OUTER.ZIP\\INNER.TGZ")), 0);
    EXPECT_EQ(HostWorkingDirectory(), std::filesystem::canonical(Path("c")).string());
}

TEST_F(DosPackFsTest, APackMapsAsAWholeReadOnlyDrive)
{
    MakePackFile("d/acid-0596.zip", kMembers);
    Write("d/beside.txt", "not on the drive");
    PowerOnIn("c", "C=" + Path("c") + ";E=" + Path("d/acid-0596.zip"));
    // The pack's root is the root of the drive, so the . and .. entries are absent, as in any DOS
    // root.
    EXPECT_EQ(Search("E:\\*.*"),
              (std::vector<std::string>{"FILE_ID.DIZ=21/5", "PIC1.ANS=21/7", "ART=11/0"}));
    EXPECT_EQ(ReadMember("E:\\ART\\LONGNA~1.ANS"), "a long name");
    EXPECT_EQ(ReadMember("E:\\BESIDE.TXT"), "<open error 2>");
    EXPECT_EQ(ReadMember("E:\\..\\BESIDE.TXT"), "<open error 2>");
    EXPECT_EQ(Error(DosName(0x3C00, "E:\\quibview.cfg")), 5);
    pc::Registers r;
    // 36h counts drives from 1, so E: is 5; 0Eh further down counts from 0 and takes 4.
    r.SetDl(5);
    r              = Dos(0x3600, r);
    // Sectors per cluster times bytes per sector times clusters; widening the first factor keeps
    // the product from overflowing.
    uint64_t total = uint64_t{r.ax} * r.cx * r.dx;
    uint64_t free  = uint64_t{r.ax} * r.cx * r.bx;
    EXPECT_EQ(free, 0u);
    EXPECT_GE(total, 23u);
    EXPECT_LE(total, 512u) << "the members' total, in whole sectors";
    // Sets the directory of E: while C: is still current; 0Eh then makes E: the current drive.
    EXPECT_EQ(Error(DosName(0x3B00, "E:\\ART")), 0);
    pc::Registers select;
    select.SetDl(4);  // E:
    Dos(0x0E00, select);
    EXPECT_EQ(CurrentDirectory(), "E:\\ART");
    EXPECT_EQ(HostWorkingDirectory(), std::filesystem::canonical(Path("d")).string());
}

TEST_F(DosPackFsTest, AnUnreadablePackDriveIsLeftOutWithOneLine)
{
    Write("d/broken.zip", "not a zip at all");
    pc::PowerOnOptions options;
    options.drives      = "C=" + Path("c") + ";E=" + Path("d/broken.zip");
    options.startFolder = Path("c");
    options.homeFolder  = "/nonexistent-home";
    std::string error;
    std::string warning;
    PowerOnIn("c");
    // Powered off again so that PcPowerOn can be called directly with these options and its
    // warning inspected.
    pc::PcPowerOff();
    ASSERT_TRUE(pc::PcPowerOn(Host(), options, error, warning)) << error;
    EXPECT_EQ(warning, "drive E: left out, pack \"" + Path("d/broken.zip") + "\" cannot be read");
    // The rest of the machine starts normally, but E: does not exist: 15 is the DOS error for an
    // invalid drive.
    EXPECT_EQ(Error(DosName(0x3D00, "E:\\X")), 15);
}

}  // namespace
