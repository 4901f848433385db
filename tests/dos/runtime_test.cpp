/*
 * Exercises the runtime against directories on the host that serve as DOS drives: text and byte
 * files, searches, directories, the environment, child programs and the command tail. A test
 * typically writes host files, starts the machine with StartIn, works with DOS names and reads the
 * outcome back from the host. File failures go into one shared last result, which keeps the first
 * failure until DosLastResult takes and clears it, so the order in which a test asks for it
 * matters.
 */
#include "../pc/dos_test_tree.h"
#include "dos/runtime.h"
#include "pc/dos_codes.h"
#include "pc/dos_process.h"

#include <cstdlib>

namespace {

class RuntimeTest : public DosTreeTest {
  protected:
    // Starts the machine and then the runtime, so a test that calls this again, as the one for the
    // command tail does for each row, begins with both set up anew.
    void StartIn(std::string_view start = "c", std::string drives = {})
    {
        PowerOnIn(start, std::move(drives));
        DosRuntimeInit();
    }
};

TEST_F(RuntimeTest, ReadNumberFollowsTheConfigurationRules)
{
    struct Case {
        std::string text;
        int32_t value;
        bool fails;         // the file yields nothing afterwards
        const char* after;  // the rest of the line read after the number
    };
    // A number may have a sign and a $ for hexadecimal, and must be followed by white space, a
    // line end, Ctrl-Z or the end of the file: "2 x" gives 2, but "2x" fails. Eight hexadecimal
    // digits may fill all 32 bits, so $FFFFFFFF is -1, while decimal 2147483648 is one past the
    // largest value and fails. In "\0325" the octal escape ends after three digits, which leaves
    // the 5 as a character. In the last row the zeros use up the limit and "1234" stays unread.
    const Case cases[] = {
        {         "2 x\r\n",          2, false,   " x"},
        {         "$1F\r\n",         31, false,     ""},
        {             "$ff",        255, false,     ""},
        {          "-1\r\n",         -1, false,     ""},
        {              "+7",          7, false,     ""},
        {"  \t\r\n  42\r\n",         42, false,     ""},
        {           "3\x1a",          3, false,     ""},
        {            "-$10",        -16, false,     ""},
        {      "2147483647", 2147483647, false,     ""},
        {     "-2147483648",  INT32_MIN, false,     ""},
        {       "$FFFFFFFF",         -1, false,     ""},
        {       "abc\r\nON",          0,  true,     ""},
        {        "2x\r\nON",          0,  true,     ""},
        {                "",          0,  true,     ""},
        {           "\0325",          0,  true,     ""}, // Ctrl-Z, then 5
        {               "-",          0,  true,     ""},
        {               "$",          0,  true,     ""},
        {      "2147483648",          0,  true,     ""},
        {      "$100000000",          0,  true,     ""},
        {   "00000000000000000000000000000000"
   "1234",          0, false, "1234"         }, // 32 bytes at most
    };
    StartIn();
    for (const Case& c : cases) {
        Write("c/num.txt", c.text);
        TextFile f;
        TextReset(f, "NUM.TXT");
        // Taking the result here leaves it at 0, so the check after the read sees only what
        // TextReadNumber did.
        ASSERT_EQ(DosLastResult(), 0) << c.text;
        EXPECT_EQ(TextReadNumber(f), c.value) << "text \"" << c.text << "\"";
        EXPECT_EQ(f.failed, c.fails) << "text \"" << c.text << "\"";
        EXPECT_EQ(DosLastResult() != 0, c.fails) << "text \"" << c.text << "\"";
        EXPECT_EQ(TextReadLine(f), c.after) << "text \"" << c.text << "\"";
        if (c.fails) {
            EXPECT_TRUE(TextEof(f)) << "text \"" << c.text << "\"";
        }
        TextClose(f);
    }
}

TEST_F(RuntimeTest, TheConfigurationReadsLineByLine)
{
    struct Case {
        const char* text;
        int32_t mode;
        const char* line2;
        const char* line3;
    };
    // In "ON\x1aOFF" the Ctrl-Z ends the third line and the file. In the fourth row it comes after
    // the second line, so the third is empty although more bytes follow. The "x" is no number,
    // which makes the mode 0 and leaves nothing for the other lines.
    const Case cases[] = {
        {    "1\r\nON\r\nON\r\n\r\n", 1,  "ON",  "ON"},
        {  "2 junk\r\non\r\nON \r\n", 2,  "on", "ON "},
        {"3\r\nOFF\r\nON\x1aOFF\r\n", 3, "OFF",  "ON"},
        {    "1\r\nON\x1a\r\nON\r\n", 1,  "ON",    ""},
        {                    "1\r\n", 1,    "",    ""},
        {                "1\rON\rON", 1,  "ON",  "ON"},
        {        "x\r\nON\r\nON\r\n", 0,    "",    ""},
    };
    StartIn();
    for (const Case& c : cases) {
        Write("c/cfg.txt", c.text);
        TextFile f;
        TextReset(f, "\\cfg.txt");
        int32_t mode = TextReadNumber(f);
        // Drops what follows the number, such as " junk". TextEoln is also true at the end of the
        // file and after a failed read, without which this loop would not end for a file like "x".
        while (!TextEoln(f)) {
            TextReadByte(f);
        }
        // TextReadLine stops in front of the line end, so each line end has to be stepped over
        // before the next read.
        TextSkipLineEnd(f);
        ShortString<255> line2 = TextReadLine(f);
        TextSkipLineEnd(f);
        ShortString<255> line3 = TextReadLine(f);
        TextClose(f);
        // Takes the failure that the "x" row leaves, so that it does not carry over.
        DosLastResult();
        EXPECT_EQ(mode, c.mode) << "text \"" << c.text << "\"";
        EXPECT_EQ(line2.View(), c.line2) << "text \"" << c.text << "\"";
        EXPECT_EQ(line3.View(), c.line3) << "text \"" << c.text << "\"";
    }
}

TEST_F(RuntimeTest, EofAndEolnWithCtrlZ)
{
    // The literal is split because \x1aC would be read as a single escape. The six bytes are A,
    // CR, LF, B, Ctrl-Z and C.
    Write("c/t.txt", std::string("A\r\nB\x1a"
                                 "C",
                                 6));
    StartIn();
    TextFile f;
    TextReset(f, "T.TXT");
    EXPECT_FALSE(TextEof(f));
    EXPECT_FALSE(TextEoln(f));
    EXPECT_EQ(TextReadByte(f), 'A');
    EXPECT_TRUE(TextEoln(f)) << "at the CR";
    EXPECT_FALSE(TextEof(f));
    TextSkipLineEnd(f);
    EXPECT_EQ(TextReadByte(f), 'B');
    EXPECT_TRUE(TextEof(f)) << "a Ctrl-Z ends the file";
    EXPECT_TRUE(TextEoln(f));
    EXPECT_EQ(TextReadByte(f), 26);
    EXPECT_EQ(TextReadByte(f), 26) << "and stays where it is";
    EXPECT_EQ(TextReadLine(f), "");
    TextClose(f);
    EXPECT_EQ(DosLastResult(), 0);
}

TEST_F(RuntimeTest, SkipLineEndTakesTheCrAndOneLf)
{
    Write("c/t.txt", "ab\r\n\nc\r\rd");
    StartIn();
    TextFile f;
    TextReset(f, "T.TXT");
    // Passes over the unread "ab" as well as the CR and the first LF.
    TextSkipLineEnd(f);
    EXPECT_EQ(TextReadByte(f), '\n') << "only one LF after the CR";
    EXPECT_EQ(TextReadLine(f), "c");
    TextSkipLineEnd(f);
    EXPECT_EQ(TextReadLine(f), "") << "a lone CR ends a line";
    TextSkipLineEnd(f);
    EXPECT_EQ(TextReadLine(f), "d");
    // There is no line end after "d", so this stops at the end of the file.
    TextSkipLineEnd(f);
    EXPECT_TRUE(TextEof(f));
    TextClose(f);
}

TEST_F(RuntimeTest, ReadLineStopsAt255)
{
    Write("c/long.txt", std::string(300, 'x') + "\r\n");
    StartIn();
    TextFile f;
    TextReset(f, "LONG.TXT");
    // A ShortString<255> holds no more than 255 of the 300 characters, which leaves 300 - 255 = 45
    // for the second read.
    EXPECT_EQ(TextReadLine(f).length, 255);
    EXPECT_EQ(TextReadLine(f).length, 45) << "the rest stays for the next read";
    TextClose(f);
}

// Two states are kept apart here: the failed flag stays with the file, while the last result is
// shared and goes back to 0 once it is taken.
TEST_F(RuntimeTest, AFailedOpenIsStickyAndTheResultClearsWhenTaken)
{
    StartIn();
    TextFile f;
    TextReset(f, "MISSING.TXT");
    EXPECT_TRUE(f.failed);
    EXPECT_EQ(TextReadByte(f), 26);
    EXPECT_TRUE(TextEof(f));
    EXPECT_EQ(TextReadNumber(f), 0);
    EXPECT_EQ(TextReadLine(f), "");
    EXPECT_EQ(DosLastResult(), pc::kDosErrFileNotFound);
    EXPECT_EQ(DosLastResult(), 0) << "taking it clears it";
    EXPECT_EQ(TextReadByte(f), 26) << "the file still yields nothing";
    TextClose(f);
    EXPECT_EQ(DosLastResult(), 0);

    // The missing directory and the missing file give different codes, so the value shows which of
    // the two failures was kept.
    TextReset(f, "NONE\\MISSING.TXT");
    TextReset(f, "ALSO.TXT");
    EXPECT_EQ(DosLastResult(), pc::kDosErrPathNotFound) << "the first failure stays until taken";
}

TEST_F(RuntimeTest, WritesTextNumbersAndLineEnds)
{
    StartIn();
    TextFile f;
    TextRewrite(f, "out.txt");
    TextWriteNumber(f, 2);
    TextWriteLn(f);
    TextWrite(f, "ON");
    TextWriteLn(f);
    TextWriteNumber(f, -32768);
    // Nothing is put between two numbers, so -32768 and 0 stand in the file as "-327680".
    TextWriteNumber(f, 0);
    TextWrite(f, std::string(300, 'z'));  // past the 128-byte buffer
    TextClose(f);
    EXPECT_EQ(DosLastResult(), 0);
    EXPECT_EQ(Read("c/out.txt"), "2\r\nON\r\n-327680" + std::string(300, 'z'));

    // With the open failed, the write and the close must neither create anything nor replace the
    // first error code.
    TextRewrite(f, "NONE\\OUT.TXT");
    TextWrite(f, "lost");
    TextClose(f);
    EXPECT_EQ(DosLastResult(), pc::kDosErrPathNotFound);
    EXPECT_FALSE(Exists("c/NONE"));
}

TEST_F(RuntimeTest, ATemporaryFileTakesTheFirstFreeNameAndOpensNothingElse)
{
    // Takes the first three names in three ways: a plain file, a link to that file in capitals,
    // and a link that leads nowhere. Each must count as taken. Writing through the first link
    // would destroy the user's file, which is why that file is read again below.
    Write("c/quib.$$$", "a file of the user's");
    ASSERT_EQ(symlink("quib.$$$", Path("c/QUIB.$$1").c_str()), 0);
    ASSERT_EQ(symlink("/nowhere", Path("c/quib.$$2").c_str()), 0);
    StartIn();
    TextFile f;
    ShortString<79> name;
    TextCreateTemporary(f, "quib", name);
    EXPECT_EQ(DosLastResult(), 0);
    EXPECT_EQ(name, "quib.$$3");
    TextWrite(f, "new");
    TextClose(f);
    EXPECT_EQ(Read("c/quib.$$3"), "new");
    EXPECT_EQ(Read("c/quib.$$$"), "a file of the user's");

    // Fills the remaining names, from 4 on because .$$3 was just created. One dollar sign gives
    // way to the second digit, so .$$9 is followed by .$10 and the extension stays at three
    // characters.
    for (int n = 4; n < 100; n++) {
        char ext[8];
        std::snprintf(ext, sizeof ext, n < 10 ? ".$$%d" : ".$%d", n);
        Write(std::string("c/quib") + ext, "taken");
    }
    TextCreateTemporary(f, "quib", name);
    EXPECT_FALSE(f.open) << "every name is taken";
    EXPECT_EQ(DosLastResult(), 80);
    // The name still holds the last one tried, so it must not be taken as a sign of success.
    EXPECT_EQ(name, "quib.$99");
    EXPECT_EQ(Read("c/quib.$99"), "taken");
}

TEST_F(RuntimeTest, ByteFiles)
{
    std::string data(1000, 'a');
    // Puts the mark at offset 1000 - 128 = 872, where the last 128 bytes begin. The first read
    // therefore takes exactly what is left.
    data.replace(1000 - 128, 5, "SAUCE");
    Write("c/art.ans", data);
    StartIn();
    ByteFile f;
    ASSERT_EQ(ByteOpen(f, "ART.ANS"), 0);
    EXPECT_EQ(ByteSize(f), 1000);
    EXPECT_EQ(ByteSeek(f, 1000 - 128), 0);
    uint8_t record[128];
    uint16_t got = 0;
    EXPECT_EQ(ByteRead(f, record, 128, got), 0);
    EXPECT_EQ(got, 128);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 5), "SAUCE");
    // Reading at the end is no error: the call returns 0 and only the count tells that nothing
    // came.
    EXPECT_EQ(ByteRead(f, record, 128, got), 0);
    EXPECT_EQ(got, 0) << "at the end";
    ByteClose(f);
    EXPECT_EQ(ByteOpen(f, "NONE.ANS"), pc::kDosErrFileNotFound);
    EXPECT_FALSE(f.open);
    EXPECT_EQ(DosLastResult(), pc::kDosErrFileNotFound);
}

TEST_F(RuntimeTest, DirectoriesAndDrives)
{
    MakeDir("c/art");
    MakeDir("d/music");
    StartIn();
    EXPECT_EQ(DosCurrentDirectory(), "C:\\");
    // Each drive keeps its own current directory, so a bare "C:" later returns to C:\ART and not
    // to the root.
    EXPECT_EQ(DosChangeDirectory("art"), 0);
    EXPECT_EQ(DosCurrentDirectory(), "C:\\ART");
    EXPECT_EQ(DosChangeDirectory("D:"), 0) << "X: alone selects the drive";
    EXPECT_EQ(DosCurrentDirectory(), "D:\\");
    EXPECT_EQ(DosChangeDirectory("C:"), 0);
    EXPECT_EQ(DosCurrentDirectory(), "C:\\ART") << "in its own current directory";
    EXPECT_EQ(DosChangeDirectory("Q:"), pc::kDosErrInvalidDrive);
    EXPECT_EQ(DosCurrentDirectory(), "C:\\ART");
    EXPECT_EQ(DosChangeDirectory("D:\\NOWHERE"), pc::kDosErrPathNotFound);
    EXPECT_EQ(DosCurrentDirectory(), "C:\\ART") << "a failed change keeps the drive";
    EXPECT_EQ(DosChangeDirectory("D:\\MUSIC"), 0);
    EXPECT_EQ(DosCurrentDirectory(), "D:\\MUSIC");
    EXPECT_EQ(DosChangeDirectory(".."), 0);
    EXPECT_EQ(DosCurrentDirectory(), "D:\\");
    EXPECT_EQ(DosChangeDirectory(""), pc::kDosErrPathNotFound);
    // Takes the result that the failed changes may have left.
    DosLastResult();

    // Drives count from 1 for A, so 3 and 4 are the C and D of the test tree, and -1 answers for a
    // drive that is not there.
    EXPECT_EQ(DosDiskSize(1), -1);
    EXPECT_EQ(DosDiskSize(26), -1);
    EXPECT_GT(DosDiskSize(3), 0);
    EXPECT_GT(DosDiskSize(4), 0);
}

TEST_F(RuntimeTest, SearchesFillTheRecordAndNest)
{
    Write("c/one.ans", "12345");
    Write("c/two.ans", "");
    MakeDir("c/sub");
    StartIn();
    SearchRec outer;
    // An ordinary file is found although only the read-only attribute is asked for, as the
    // attributes widen a DOS search instead of narrowing it.
    ASSERT_EQ(DosFindFirst("*.ANS", pc::kDosAttrReadOnly, outer), 0);
    EXPECT_EQ(outer.name, "ONE.ANS");
    EXPECT_EQ(outer.size, 5u);
    EXPECT_EQ(outer.attr, pc::kDosAttrArchive);
    SearchRec inner;
    // Each record carries its own search, so this one can run to its end between two steps of the
    // outer one.
    ASSERT_EQ(DosFindFirst("*.*", pc::kDosAttrDirectory, inner), 0);
    int innerCount = 1;
    while (DosFindNext(inner) == 0) {
        innerCount++;
    }
    // The two files and SUB; the root directory has no "." and ".." entries.
    EXPECT_EQ(innerCount, 3);
    ASSERT_EQ(DosFindNext(outer), 0) << "the outer search goes on";
    EXPECT_EQ(outer.name, "TWO.ANS");
    EXPECT_EQ(DosFindNext(outer), pc::kDosErrNoMoreFiles);
    SearchRec none;
    EXPECT_EQ(DosFindFirst("*.XYZ", 0, none), pc::kDosErrNoMoreFiles);
    EXPECT_EQ(DosLastResult(), 0) << "searches never set the last result";
}

TEST_F(RuntimeTest, DeleteAndRenameSetTheLastResult)
{
    Write("c/a.txt", "a");
    StartIn();
    EXPECT_EQ(DosRenameFile("A.TXT", "B.TXT"), 0);
    EXPECT_EQ(Read("c/B.TXT"), "a");
    // The rename took this name away, so the failure also shows that no copy was left behind.
    EXPECT_EQ(DosDeleteFile("A.TXT"), pc::kDosErrFileNotFound);
    EXPECT_EQ(DosLastResult(), pc::kDosErrFileNotFound);
    EXPECT_EQ(DosDeleteFile("b.txt"), 0);
    EXPECT_FALSE(Exists("c/B.TXT"));
}

TEST_F(RuntimeTest, EnvironmentVersionAndPrograms)
{
    // Set before the start and removed right after it, so the lookups below can only succeed from
    // what was taken over at the start.
    setenv("QuibMixed", "value one", 1);
    StartIn();
    unsetenv("QuibMixed");
    EXPECT_EQ(DosGetEnv("QUIBMIXED"), "value one") << "names matched without case";
    EXPECT_EQ(DosGetEnv("quibmixed"), "value one");
    EXPECT_EQ(DosGetEnv("QUIBMIX"), "");
    EXPECT_FALSE(DosGetEnv("COMSPEC").Empty());
    // The major version is in the low byte and the minor one in the high byte.
    EXPECT_EQ(DosVersion(), pc::kDosVersionMajor | (pc::kDosVersionMinor << 8));

    EXPECT_EQ(DosExec("/bin/true", " "), 0);
    EXPECT_EQ(DosExec("/no/such/shell", " "), pc::kDosErrFileNotFound);
    EXPECT_EQ(DosExec("", " "), pc::kDosErrFileNotFound) << "an unset COMSPEC";
    const DosEnvironmentSetting prompt[] = {
        {      "PS1",   "quib> "},
        {"QUIBMIXED", "replaced"}
    };
    // The shell writes its environment to a file in the current directory, the root of C, where
    // the test reads it from the host side.
    EXPECT_EQ(DosExecWithEnvironment("/bin/sh", "-c env>env.txt", prompt), 0);
    std::string env = Read("c/env.txt");
    EXPECT_NE(env.find("PS1=quib> \n"), std::string::npos) << env;
    EXPECT_NE(env.find("QUIBMIXED=replaced\n"), std::string::npos);
    EXPECT_EQ(env.find("QuibMixed="), std::string::npos) << "replaced, whatever its case";
    EXPECT_EQ(DosGetEnv("PS1"), "") << "the program's own environment is unchanged";
    // Two DosExec calls failed above, so 0 shows that they report only through their return value.
    EXPECT_EQ(DosLastResult(), 0);
}

TEST_F(RuntimeTest, ParamStrTakesTheWordsOfTheCommandTail)
{
    // The length byte decides where the tail ends, and at most 126 bytes
    // count whatever it says.
    const std::string longTail = " " + std::string(125, 'x');
    struct Case {
        std::string tail;  // after the length byte, without the CR
        uint8_t length;    // the length byte, which may claim more than DOS allows
        std::string first;
        std::string second;
    };
    const Case cases[] = {
        {             "",   0,                 "",    ""},
        {     " ART.ANS",   8,          "ART.ANS",    ""},
        { "\tone  two\t",  10,              "one", "two"},
        {     " one two",   4,              "one",    ""},
        {longTail + "yz", 255, longTail.substr(1),    ""},
    };
    for (const Case& c : cases) {
        StartIn();
        uint16_t psp = pc::DosPsp();
        // The length byte is at offset 0x80 of the PSP and the tail follows from 0x81. With a
        // length of 4, " one two" ends after "one".
        pc::MemWriteByte(psp, 0x80, c.length);
        for (size_t i = 0; i < c.tail.size(); i++) {
            pc::MemWriteByte(psp, static_cast<uint16_t>(0x81 + i), static_cast<uint8_t>(c.tail[i]));
        }
        EXPECT_EQ(DosParamStr(1), c.first) << c.tail;
        EXPECT_EQ(DosParamStr(2), c.second) << c.tail;
        EXPECT_EQ(DosParamStr(0), "") << c.tail;
    }
}

}  // namespace
