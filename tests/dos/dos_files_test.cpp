/*
 * Tests the DOS file functions on a real folder tree that serves as drive C. The functions return
 * DOS error codes, and those that report also store the code, and for reads and writes the byte
 * count, in two variables registered through DosSetResultVars. The tests preset these variables to
 * a marker to tell a stored 0 from no store at all. Results are checked both through DOS and in
 * the host folder.
 */
#include "../pc/dos_test_tree.h"
#include "dos/dos_files.h"

namespace {

class DosFilesTest : public DosTreeTest {
  protected:
    void SetUp() override
    {
        DosTreeTest::SetUp();
        Write("c/plain.txt", "hello");
        Write("c/.hidden", "h");
        Write("c/locked.txt", "keep");
        // Without write permission on the host the file counts as read-only in DOS, which the
        // delete and open tests rely on.
        chmod(Path("c/locked.txt").c_str(), 0444);
        MakeDir("c/folder");
        PowerOnIn();
        DosFilesInit();
        // Registers the fixture's own members, so they change as the functions run and need no
        // fetching.
        DosSetResultVars(count, error);
    }

    uint16_t count = 0xAAAA;
    uint16_t error = 0xAAAA;
};

TEST_F(DosFilesTest, FileExistsLooksForOrdinaryFilesOnly)
{
    // Wildcards and either letter case match, and a read-only file counts. The hidden file, here
    // under its short name, and the directory do not.
    struct Case {
        const char* name;
        bool exists;
    };
    const Case cases[] = {
        {  "PLAIN.TXT",  true},
        {  "plain.txt",  true},
        {"\\plain.txt",  true},
        {      "*.TXT",  true},
        {    "P?AIN.*",  true},
        { "LOCKED.TXT",  true},
        {           "",  true},
        {   "HIDDEN~1", false},
        {     "FOLDER", false},
        {"MISSING.TXT", false},
        {"NONE\\X.TXT", false},
        {        "Q:X", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DosFileExists(c.name), c.exists) << "name \"" << c.name << "\"";
    }
    EXPECT_EQ(error, 0xAAAA) << "the error variable is not touched";
}

TEST_F(DosFilesTest, DeleteRemovesFilesAndReportsNothing)
{
    DosDelete("LOCKED.TXT");
    EXPECT_TRUE(Exists("c/locked.txt")) << "a read-only file stays";
    DosDelete("FOLDER");
    EXPECT_TRUE(Exists("c/folder")) << "never a directory";
    DosDelete("MISSING.TXT");
    EXPECT_EQ(error, 0xAAAA);
    ShortString<12> name("PLAIN.TXT");
    DosDelete(name);
    EXPECT_FALSE(Exists("c/plain.txt"));
}

TEST_F(DosFilesTest, DirectoryOperations)
{
    struct Case {
        const char* what;
        uint16_t (*op)(const ShortString<255>&);
        const char* name;
        uint16_t error;
    };
    // The order matters, as each row works on what the rows before it left. NEW is made, refused a
    // second time with 5, entered, refused removal with 16 while it is current, left, removed, and
    // then no longer found, error 3.
    const Case cases[] = {
        {                     "make",   DosMakeDirectory,   "NEW",  0},
        {               "make again",   DosMakeDirectory,   "NEW",  5},
        {  "make with an empty name",   DosMakeDirectory,      "",  0},
        {                   "change",    DosSetDirectory,   "NEW",  0},
        {"change with an empty name",    DosSetDirectory,      "",  0},
        {   "remove the current one", DosRemoveDirectory, "\\NEW", 16},
        {              "change back",    DosSetDirectory,    "..",  0},
        {                   "remove", DosRemoveDirectory,   "NEW",  0},
        {     "remove a missing one", DosRemoveDirectory,   "NEW",  3},
        {"remove with an empty name", DosRemoveDirectory,      "",  0},
    };
    for (const Case& c : cases) {
        // Set back for each row, so a code left by the row before cannot pass for this one.
        error = 0xAAAA;
        EXPECT_EQ(c.op(c.name), c.error) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

TEST_F(DosFilesTest, HandleOperations)
{
    constexpr pc::FarPtr kBuffer{0xA300, 0};
    uint16_t handle = 0xAAAA;
    EXPECT_EQ(DosOpenFile("MISSING.TXT", handle), 2);
    // A failed open sets the handle to 0 and does not leave the old value in place.
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(DosOpenFile("LOCKED.TXT", handle), 5) << "open is for reading and writing";

    ASSERT_EQ(DosCreateFile("new.bin", handle), 0);
    EXPECT_EQ(error, 0);
    pc::MemWrite(kBuffer, "abcdefgh", 8);
    EXPECT_EQ(DosWriteFile(handle, kBuffer, 8), 0);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(DosSeekFile(handle, 2, kSeekFromStart), 0);
    EXPECT_EQ(DosReadFile(handle, {kBuffer.segment, 100}, 3), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(pc::MemReadByte(kBuffer.segment, 100), 'c');
    // Two before the end of 8 bytes is position 6, so the truncation leaves "abcdef".
    EXPECT_EQ(DosSeekFile(handle, -2, kSeekFromEnd), 0);
    DosTruncateFile(handle);
    // From position 6 back to 5, so the read of 10 bytes finds only the final f and counts 1,
    // without an error.
    EXPECT_EQ(DosSeekFile(handle, -1, 0), 0) << "any other origin: from the position";
    EXPECT_EQ(DosReadFile(handle, kBuffer, 10), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(pc::MemReadByte(kBuffer.segment, 0), 'f');
    DosCloseFile(handle);
    EXPECT_EQ(Read("c/new.bin"), "abcdef");

    // The handle is closed by now, hence error 6, invalid handle.
    EXPECT_EQ(DosReadFile(handle, kBuffer, 10), 6);
    EXPECT_EQ(count, 0) << "0 after a failure";
    EXPECT_EQ(DosOpenFile("NEW.BIN", handle), 0);
    EXPECT_EQ(DosReadFile(handle, kBuffer, 10), 0);
    EXPECT_EQ(count, 6);
    DosCloseFile(handle);
}

TEST_F(DosFilesTest, AttributesRenameAndSize)
{
    uint16_t attributes = 0xAAAA;
    EXPECT_EQ(DosGetAttributes("MISSING.TXT", attributes), 2);
    EXPECT_EQ(attributes, 0xAAAA) << "unchanged on failure";
    EXPECT_EQ(DosGetAttributes("PLAIN.TXT", attributes), 0);
    EXPECT_EQ(attributes, 0x20);
    // Adds the read-only bit to the archive bit, 20h. It is taken off again below, and the
    // directory bit, 10h, is refused with error 5.
    EXPECT_EQ(DosSetAttributes("PLAIN.TXT", 0x21), 0);
    EXPECT_EQ(DosGetAttributes("PLAIN.TXT", attributes), 0);
    EXPECT_EQ(attributes, 0x21);
    EXPECT_EQ(DosSetAttributes("PLAIN.TXT", 0x20), 0);
    EXPECT_EQ(DosGetAttributes("PLAIN.TXT", attributes), 0);
    EXPECT_EQ(attributes, 0x20);
    EXPECT_EQ(DosSetAttributes("PLAIN.TXT", 0x10), 5);

    EXPECT_EQ(DosRename("PLAIN.TXT", "FOLDER\\moved.txt"), 0);
    EXPECT_EQ(Read("c/folder/moved.txt"), "hello");
    // The rename moved the file into the folder, so the old name is gone and gives error 2.
    EXPECT_EQ(DosRename("PLAIN.TXT", "X.TXT"), 2);
    EXPECT_EQ(error, 2);

    EXPECT_EQ(DosFileSize("FOLDER\\MOVED.TXT"), 5u);
    EXPECT_EQ(DosFileSize("LOCKED.TXT"), 4u);
    error = 0xAAAA;
    // A missing file gives size 0 and no error code, so the size alone does not show that the file
    // exists.
    EXPECT_EQ(DosFileSize("MISSING.TXT"), 0u);
    EXPECT_EQ(DosFileSize("HIDDEN~1"), 0u) << "attributes 20h leave hidden files out";
    EXPECT_EQ(error, 0xAAAA) << "no error variable";
}

}  // namespace
