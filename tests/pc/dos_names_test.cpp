/*
 * Pins down how host file names and DOS 8.3 names translate into each other, with code page 437 on
 * the DOS side and UTF-8 on the host side. Most tests walk a table of inputs and expected results.
 * DosAssignNames takes a whole sorted listing and answers with one DOS name per entry, at the same
 * index, while the other functions work on single names. The only state carried between calls is a
 * DosAliasMemory that the caller passes in, and where one is used, later calls depend on earlier
 * ones.
 */
#include "pc/dos_names.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A valid name has one to eight base characters and, if there is a dot, one to three extension
// characters after it. ABCDEFGHI fails with nine, A.ABCD with four, and FOO. because nothing
// follows its dot.
TEST(DosNamesTest, ValidShortNames)
{
    struct Case {
        const char* name;
        bool valid;
    };
    // A hex escape in a C++ literal swallows every hex digit after it, so a row that goes on with
    // 0-9 or A-F needs its literal split in two.
    const Case cases[] = {
        {       "README.TXT",  true},
        {       "readme.txt",  true},
        {                "A",  true},
        {     "ABCDEFGH.ABC",  true},
        {        "ABCDEFGHI", false},
        {           "A.ABCD", false},
        {            "A.B.C", false},
        {          ".HIDDEN", false},
        {             "FOO.", false},
        {          "MY FILE", false},
        {              "A+B", false},
        {        "FOO~1.TXT",  true},
        {         "!#$%&'()",  true},
        {         "-@^_`{}~",  true},
        {          "CAF\x82",  true}, // code page 437 bytes are characters
        {"\x90\xe9\xff.\x99",  true},
        {         "\x1b[31m", false},
        {           "TAB\tX", false},
        {                 "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::DosIsValidShortName(c.name), c.valid) << "name \"" << c.name << "\"";
    }
}

TEST(DosNamesTest, AliasesAndCollisions)
{
    struct Case {
        const char* what;
        std::vector<std::string> host;  // sorted byte-wise, as a listing gives them
        // Same length and order as host: dos[i] is the name given to host[i].
        std::vector<std::string> dos;
    };
    // An alias drops blanks and all dots but the last, folds to upper case, turns unusable bytes
    // into _ and cuts the stem so that stem, tilde and number fit in eight characters. "Long File
    // A.ans" goes from LONGFILEA to LONGFI and ends as LONGFI~1.ANS. The number is added even
    // where the stem alone would fit, as in HIDDEN~1, and a stem with nothing left becomes _.
    const Case cases[] = {
        {                            "8.3 names only change case",{"Art.ANS", "zz.txt"},{"ART.ANS", "ZZ.TXT"}                                                                                         },
        {"case collision: the upper-case spelling keeps the name",
         {"README.TXT", "ReadMe.txt", "readme.txt"},
         {"README.TXT", "README~1.TXT", "README~2.TXT"}                                                                  },
        {                             "long names share a prefix",
         {"Long File A.ans", "Long File B.ans"},
         {"LONGFI~1.ANS", "LONGFI~2.ANS"}                                                                                },
        {             "an alias never takes an existing 8.3 name",
         {"LONGFI~1.ANS", "longfile name.ans"},
         {"LONGFI~1.ANS", "LONGFI~2.ANS"}                                                                                },
        {       "several dots: the last one starts the extension",          {"a.tar.gz"},                   {"ATAR~1.GZ"}},
        {                               "a long extension is cut",         {"page.html"},                  {"PAGE~1.HTM"}},
        {                              "leading dots are dropped", {".hidden", ".x.cfg"},         {"HIDDEN~1", "X~1.CFG"}},
        {      "UTF-8 of code page 437 lists as those characters",   {"caf\xc3\xa9.ans"},                 {"CAF\x82.ANS"}},
        {        "case folds in ASCII only: É and é stay apart",
         {"\xc3\x89t\xc3\xa9.ans", "\xc3\xa9t\xc3\xa9.ans"},
         {"\x90T\x82.ANS", "\x82T\x82.ANS"}                                                                              },
        {                  "characters, not bytes, count for 8.3",
         {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.ans"},
         {"\x82\x82\x82\x82\x82\x82\x82\x82.ANS"}                                                                        },
        {                      "bytes that are no UTF-8 become _",       {"caf\xe9.ans"},                  {"CAF_~1.ANS"}},
        {         "a character code page 437 lacks: every byte _", {"x\xe2\x82\xac.ans"},                  {"X___~1.ANS"}},
        {     "the symbol of a control byte is no name character",     {"a\xe2\x98\xba"},                      {"A___~1"}},
        {                          "an overlong form is no UTF-8",          {"\xc1\x81"},                        {"__~1"}},
        {           "escape sequences and control bytes become _",
         {"\x1b[31mred.ans", "bell\a.txt"},
         {"__31MR~1.ANS", "BELL_~1.TXT"}                                                                                 },
        {                         "a trailing dot is no 8.3 name",              {"FOO."},                       {"FOO~1"}},
        {                                      "a name of blanks",               {"   "},                         {"_~1"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::DosAssignNames(c.host), c.dos) << c.what;
    }
}

// The number grows at the cost of the stem, so the base stays within eight characters: LONGNA~9 is
// six plus two, LONGN~10 five plus three.
TEST(DosNamesTest, TenAndMoreAliasesShortenThePrefix)
{
    std::vector<std::string> host;
    for (int i = 0; i < 12; i++) {
        // The letters a to l are appended in order, so the list is already sorted and entry i is
        // due number i + 1.
        host.push_back("long name " + std::string(1, static_cast<char>('a' + i)) + ".txt");
    }
    std::vector<std::string> dos = pc::DosAssignNames(host);
    EXPECT_EQ(dos[0], "LONGNA~1.TXT");
    EXPECT_EQ(dos[8], "LONGNA~9.TXT");
    EXPECT_EQ(dos[9], "LONGN~10.TXT");
    EXPECT_EQ(dos[11], "LONGN~12.TXT");
}

TEST(DosNamesTest, RememberedAliasesStayWithTheirEntries)
{
    // Shared by the calls that pass it, so their order matters: each one expects the aliases
    // handed out before it.
    pc::DosAliasMemory memory;
    std::vector<std::string> host = {"Long Name One.ans", "Long Name Two.ans"};
    EXPECT_EQ(pc::DosAssignNames(host, &memory),
              (std::vector<std::string>{"LONGNA~1.ANS", "LONGNA~2.ANS"}));
    // Abc sorts before both known entries, yet must not push them along: ~1 and ~2 are bound to
    // One and Two, which leaves ~3.
    host = {"Long Name Abc.ans", "Long Name One.ans", "Long Name Two.ans"};
    EXPECT_EQ(pc::DosAssignNames(host, &memory),
              (std::vector<std::string>{"LONGNA~3.ANS", "LONGNA~1.ANS", "LONGNA~2.ANS"}))
        << "a new entry sorting first takes the next free number";
    EXPECT_EQ(pc::DosAssignNames(host),
              (std::vector<std::string>{"LONGNA~1.ANS", "LONGNA~2.ANS", "LONGNA~3.ANS"}))
        << "without memory, the order decides";
    // One is gone and Aaa is new. Aaa gets ~4 rather than the ~1 no longer in use, so an old alias
    // cannot come to mean a different file; Abc keeps the ~3 it got in the second call.
    host = {"Long Name Aaa.ans", "Long Name Abc.ans", "Long Name Two.ans"};
    EXPECT_EQ(pc::DosAssignNames(host, &memory),
              (std::vector<std::string>{"LONGNA~4.ANS", "LONGNA~3.ANS", "LONGNA~2.ANS"}))
        << "the alias of a vanished entry is not handed to another";
}

TEST(DosNamesTest, NamesOfOneStemSkipEveryNumberTakenOrOnceGiven)
{
    // ~1 was given to an entry now gone, ~2 stays with the entry that has
    // it, ~3 is an entry's own 8.3 name: the new long names of the stem take
    // 4, 5, ... in order, "~10" cutting the stem a letter.
    pc::DosAliasMemory memory;
    std::vector<std::string> host = {"Long Name Gone.ans", "Long Name Kept.ans"};
    EXPECT_EQ(pc::DosAssignNames(host, &memory),
              (std::vector<std::string>{"LONGNA~1.ANS", "LONGNA~2.ANS"}));
    // Gone leaves the listing and a file really named LONGNA~3.ANS joins it. That name is valid
    // 8.3 and keeps itself, which blocks ~3 without an alias being given.
    host = {"LONGNA~3.ANS", "Long Name Kept.ans"};
    EXPECT_EQ(pc::DosAssignNames(host, &memory),
              (std::vector<std::string>{"LONGNA~3.ANS", "LONGNA~2.ANS"}));
    // Eight new names are enough to run past ~9: with 1 to 3 blocked they take 4 to 11.
    for (char c = 'a'; c <= 'h'; c++) {
        host.push_back(std::string("Long Name ") + c + ".ans");
    }
    host.push_back("long other.ans");  // a stem of its own
    // DosAssignNames expects byte-wise order, where upper case comes before lower: LONGNA~3.ANS
    // leads, Kept precedes a to h, and "long other.ans" is last, which the check on dos.back()
    // relies on.
    std::sort(host.begin(), host.end());
    std::vector<std::string> dos = pc::DosAssignNames(host, &memory);
    std::vector<std::string> aliases;
    for (size_t i = 0; i < host.size(); i++) {
        // rfind with position 0 is a prefix test. It is case-sensitive, so it passes over
        // LONGNA~3.ANS and "long other.ans"; Kept has the prefix too and must be excluded by name.
        if (host[i].rfind("Long Name ", 0) == 0 && host[i] != "Long Name Kept.ans") {
            aliases.push_back(dos[i]);
        }
    }
    EXPECT_EQ(aliases, (std::vector<std::string>{"LONGNA~4.ANS", "LONGNA~5.ANS", "LONGNA~6.ANS",
                                                 "LONGNA~7.ANS", "LONGNA~8.ANS", "LONGNA~9.ANS",
                                                 "LONGN~10.ANS", "LONGN~11.ANS"}));
    // Numbers are counted per stem: LONGOT starts at ~1 although LONGNA has used up its first
    // eleven.
    EXPECT_EQ(dos.back(), "LONGOT~1.ANS");
}

// Unlike DosAssignNames, these two functions make no alias: they cut a name to eight plus three
// characters, and answer with an empty string for a name they refuse. Creation keeps the letter
// case, look-up folds it to upper case.
TEST(DosNamesTest, NamesAsAProgramPassesThem)
{
    struct Case {
        const char* name;
        const char* created;  // as the file is made on the host
        const char* lookup;   // as it is compared with the folder's DOS names
    };
    // LongFileName.Text is cut to LongFile.Tex. A trailing dot is dropped, whereas wildcards, a
    // second dot, a leading dot and blanks are refused. The row of high bytes has nine characters
    // plus four, cut to eight plus three, and stays in code page 437 in both results.
    const Case cases[] = {
        {                                          "XX_quib.app","XX_quib.app",                                   "XX_QUIB.APP"                                                                 },
        {                                         "quibview.cfg", "quibview.cfg",                                  "QUIBVIEW.CFG"},
        {                                    "LongFileName.Text", "LongFile.Tex",                                  "LONGFILE.TEX"},
        {                                                 "FOO.",          "FOO",                                           "FOO"},
        {                                         "LONGFI~1.ANS", "LONGFI~1.ANS",                                  "LONGFI~1.ANS"},
        {                                                "*.TXT",             "",                                              ""},
        {                                                  "A?B",             "",                                              ""},
        {                                                "a.b.c",             "",                                              ""},
        {                                                 ".cfg",             "",                                              ""},
        {                                              "my file",             "",                                              ""},
        {                                              "caf\x82",      "caf\x82",                                       "CAF\x82"}, // case folds in ASCII only
        {"\x82\x82\x82\x82\x82\x82\x82\x82\x82.\x94\x94\x94\x94",
         "\x82\x82\x82\x82\x82\x82\x82\x82.\x94\x94\x94", "\x82\x82\x82\x82\x82\x82\x82\x82.\x94\x94\x94"                        },
        {                                                   "..",             "",                                              ""},
        {                                                     "",             "",                                              ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::DosCreationName(c.name), c.created) << "name \"" << c.name << "\"";
        EXPECT_EQ(pc::DosLookupName(c.name), c.lookup) << "name \"" << c.name << "\"";
    }
}

// Each DOS name goes to UTF-8 and back, so the mapping has to be reversible for these characters.
// One byte becomes two or three: B0h turns into E2 96 91.
TEST(DosNamesTest, HostSpellingsOfDosNames)
{
    struct Case {
        const char* dos;
        const char* host;
    };
    const Case cases[] = {
        {   "README.TXT",               "README.TXT"},
        {"\x82_quib.app",        "\xc3\xa9_quib.app"}, // é
        {"\x99_quib.app",        "\xc3\x96_quib.app"}, // Ö
        {     "\xe1\xff",         "\xc3\x9f\xc2\xa0"}, // ß and the no-break space
        {     "\xb0\xdb", "\xe2\x96\x91\xe2\x96\x88"}, // shade and block
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::DosHostSpelling(c.dos), c.host) << c.host;
        std::string back;
        // The DOS name comes back through the second argument; the return value tells whether the
        // spelling could be translated at all.
        EXPECT_TRUE(pc::DosSpellingOfHost(c.host, back)) << c.host;
        EXPECT_EQ(back, c.dos) << c.host << ": the host spelling lists as the DOS name";
    }
    std::string dos;
    EXPECT_FALSE(pc::DosSpellingOfHost("\xce\xb2", dos)) << "beta is only a look-alike of E1h";
    EXPECT_FALSE(pc::DosSpellingOfHost("\xed\xa0\x80", dos)) << "a surrogate is no UTF-8";
    EXPECT_FALSE(pc::DosSpellingOfHost("\xc3", dos)) << "a cut character";
}

// Both sides are first brought to the fixed FCB form, eight plus three characters padded with
// blanks, and only then compared.
TEST(DosNamesTest, WildcardsMatchAsDos)
{
    struct Case {
        const char* mask;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {       "*.*", "README.TXT",  true},
        {       "*.*",     "README",  true},
        {       "*.*",         "..",  true},
        {         "*",     "README",  true},
        {         "*", "README.TXT", false},
        {     "*.ANS",    "ART.ANS",  true},
        {     "*.ans",    "ART.ANS",  true},
        {     "*.ANS",    "ART.ASC", false},
        {     "A?T.*",    "ART.ANS",  true},
        {     "A?T.*",     "AT.ANS", false},
        {      "??.*",     "AT.ANS",  true},
        {      "??.*",      "A.ANS",  true},
        {   "A*Z.TXT",    "ABC.TXT",  true},
        {      "*.A*",      "X.ANS",  true},
        {      "*.A*",          "X", false},
        {"README.TXT", "README.TXT",  true},
        {        "..",         "..",  true},
        {        "..",          ".", false},
        {         ".",          ".",  true},
        {        "*.",     "README",  true},
        {        "*.", "README.TXT", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::DosFcbMatches(pc::DosMaskToFcb(c.mask), pc::DosNameToFcb(c.name)), c.match)
            << "mask \"" << c.mask << "\" name \"" << c.name << "\"";
    }
}

}  // namespace
