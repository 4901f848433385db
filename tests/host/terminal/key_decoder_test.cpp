/*
 * Feeds terminal input bytes to KeyDecode and compares the result with BIOS key words. Each call
 * looks at the bytes from the current position and answers with a status, a code and the number of
 * bytes used; the caller moves on by that number. When the bytes could still grow into something
 * longer the decoder asks for more, and a second call with the pause flag set forces a decision.
 * Sequences from a terminfo table are optional and are tried before the built-in ones.
 */
#include "host/terminal/key_decoder.h"
#include "pc/key_codes.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace host::terminal {
namespace {

// Decodes everything, taking the pause at the end (as the host does when
// nothing more comes).
std::vector<uint16_t> DecodeAll(const std::string& bytes, const KeyTable* extra = nullptr)
{
    // Decodes the whole string from left to right and collects the keys in order. Input that is
    // used up without giving a key, such as a focus report, adds nothing to the result.
    std::vector<uint16_t> codes;
    auto data  = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t pos = 0;
    while (pos < bytes.size()) {
        DecodeResult r = KeyDecode(data + pos, bytes.size() - pos, false, extra);
        // The string holds all there will be, so a request for more is answered at once by
        // repeating the call at the same position with the pause flag set.
        if (r.status == DecodeStatus::DecodeNeedMore) {
            r = KeyDecode(data + pos, bytes.size() - pos, true, extra);
        }
        EXPECT_GT(r.used, 0u) << "no progress";
        // Without this a decoder that uses no bytes would keep the loop running for ever; the
        // expectation above has already recorded the failure.
        if (r.used == 0) {
            break;
        }
        if (r.status == DecodeStatus::DecodeKey) {
            codes.push_back(r.code);
        }
        pos += r.used;
    }
    return codes;
}

// A code is a BIOS key word with the scan code in the high byte and the character in the low one:
// 1E61h is scan code 1Eh with the letter a (61h).
struct Case {
    const char* name;
    std::string bytes;
    std::vector<uint16_t> codes;
};

// rxvt sends Alt with a key of its own sequence as ESC before that sequence:
// Alt and the key, or nothing where the BIOS has no code for it; never Esc.
TEST(KeyDecoder, AnEscBeforeASequenceIsAlt)
{
    KeyTable terminfo;
    // Gives F1 as the terminal's own description would, to show that the Alt prefix also works on
    // a sequence found in the table: plain F1 is 3B00h, Alt-F1 6800h.
    KeyTableAdd(terminfo, "\x1b[11~", 0x3B00);
    // Alt moves the scan code of F1 to F10 up by 2Dh: F3 is 3Dh, so Alt-F3 is 6Ah. A sequence
    // without an Alt code is still used up whole, so the a after Alt-Down arrives alone. An Esc
    // counts as a prefix only if a key follows: three in a row are three keys. Literals are split
    // before a c because C++ would read it as part of the hex escape.
    const Case cases[] = {
        {                                      "Alt-F3","\x1b\x1b[13~",                                            {0x6A00}                                                        },
        {                         "Alt-F1, xterm's SS3",   "\x1b\x1bOP",                                            {0x6800}},
        {                                     "Alt-F10", "\x1b\x1b[21~",                                            {0x7100}},
        {"Alt-Shift-F2 (rxvt's Shift-F2 is F12's code)", "\x1b\x1b[24~",                                                  {}},
        {                                 "Alt-Ctrl-F5", "\x1b\x1b[15^",                                            {0x6C00}},
        {                      "Alt-Down: no BIOS code",   "\x1b\x1b[B",                                                  {}},
        {                      "Alt-PgDn: no BIOS code",  "\x1b\x1b[6~",                                                  {}},
        {                             "Alt-Down then a",  "\x1b\x1b[Ba",                                            {0x1E61}},
        {                        "Alt-F1 from terminfo", "\x1b\x1b[11~",                                            {0x6800}},
        {                             "Esc, then Alt-C",
         "\x1b\x1b"
         "c",                           {pc::kKeyWordEsc, 0x2E00}                                                           },
        {                                  "three Escs", "\x1b\x1b\x1b", {pc::kKeyWordEsc, pc::kKeyWordEsc, pc::kKeyWordEsc}},
        {"a typed \u00e2 is the character, never Alt-B",     "\xc3\xa2",                                            {0x0083}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeAll(c.bytes, &terminfo), c.codes) << c.name;
    }
    // Half of it so far: wait for the rest rather than take an Esc.
    const std::string half = "\x1b\x1b[1";
    // ESC ESC [ 1 can still become an Alt key such as ESC ESC [ 1 5 ^, so no byte may be taken
    // yet.
    EXPECT_EQ(KeyDecode(reinterpret_cast<const uint8_t*>(half.data()), half.size(), false, nullptr)
                  .status,
              DecodeStatus::DecodeNeedMore);
    // Two Escs alone are just as open: a bracket may follow. Only the pause turns them into two
    // Esc keys.
    const std::string two = "\x1b\x1b";
    EXPECT_EQ(
        KeyDecode(reinterpret_cast<const uint8_t*>(two.data()), two.size(), false, nullptr).status,
        DecodeStatus::DecodeNeedMore);
}

// Covers the dialects of several terminals with no table given: xterm, rxvt, VT220 and the Linux
// console send different bytes for the same key, and they all have to end in the same code. What
// has no BIOS code gives nothing, but its bytes must not leak out as typed characters.
TEST(KeyDecoder, SequencesGiveBiosCodes)
{
    // In xterm's form the number after the semicolon is 1 plus Shift 1, Alt 2 and Ctrl 4, so ESC [
    // 21;3~ is Alt-F10 and ESC [ 1;5P is Ctrl-F1. The unknown and the overlong CSI are each
    // followed by a letter, which shows that the decoder drops them up to their final byte and no
    // further. Characters outside ASCII come as their code page 437 byte with scan code 0: e acute
    // is 0082h.
    const Case cases[] = {
        {                  "letter a","a",                                   {0x1E61}                                      },
        {                 "capital A",                      "A",                                   {0x1E41}},
        {                   "digit 1",                      "1",                                   {0x0231}},
        {                      "bang",                      "!",                                   {0x0221}},
        {                      "pipe",                      "|",                                   {0x2B7C}},
        {                     "space",                      " ",                                   {0x3920}},
        {               "Enter as CR",                     "\r",                        {pc::kKeyWordEnter}},
        {          "Ctrl-Enter as LF",                     "\n",                                   {0x1C0A}},
        {                       "Tab",                     "\t",                          {pc::kKeyWordTab}},
        {          "Backspace as DEL",                   "\x7f",                    {pc::kKeyWordBackspace}},
        {           "Backspace as BS",                   "\x08",                    {pc::kKeyWordBackspace}},
        {                    "Ctrl-A",                   "\x01",                                   {0x1E01}},
        {  "Ctrl-S (no flow control)",                   "\x13",                                   {0x1F13}},
        {  "lone Esc after the pause",                   "\x1b",                          {pc::kKeyWordEsc}},
        {                  "two Escs",               "\x1b\x1b",         {pc::kKeyWordEsc, pc::kKeyWordEsc}},
        {                     "Alt-C",
         "\x1b"
         "c",                                   {0x2E00}                                                   },
        {               "Alt-Shift-C",
         "\x1b"
         "C",                                   {0x2E00}                                                   },
        {                     "Alt-D",
         "\x1b"
         "d",                                   {0x2000}                                                   },
        {                     "Alt-1",
         "\x1b"
         "1",                                   {0x7800}                                                   },
        {                     "Alt-0",
         "\x1b"
         "0",                                   {0x8100}                                                   },
        {"Esc then Enter in one read",                 "\x1b\r",       {pc::kKeyWordEsc, pc::kKeyWordEnter}},
        {                        "Up",                 "\x1b[A",                           {pc::kKeyWordUp}},
        {                      "Down",                 "\x1b[B",                         {pc::kKeyWordDown}},
        {                     "Right",                 "\x1b[C",                        {pc::kKeyWordRight}},
        {                      "Left",                 "\x1b[D",                         {pc::kKeyWordLeft}},
        {      "Up, application mode",                 "\x1bOA",                           {pc::kKeyWordUp}},
        {                      "Home",                 "\x1b[H",                         {pc::kKeyWordHome}},
        {                       "End",                 "\x1b[F",                          {pc::kKeyWordEnd}},
        {               "Home, VT220",                "\x1b[1~",                         {pc::kKeyWordHome}},
        {                "End, VT220",                "\x1b[4~",                          {pc::kKeyWordEnd}},
        {                "Home, rxvt",                "\x1b[7~",                         {pc::kKeyWordHome}},
        {                 "End, rxvt",                "\x1b[8~",                          {pc::kKeyWordEnd}},
        {                 "Home, SS3",                 "\x1bOH",                         {pc::kKeyWordHome}},
        {                       "Ins",                "\x1b[2~",                          {pc::kKeyWordIns}},
        {                       "Del",                "\x1b[3~",                          {pc::kKeyWordDel}},
        {                      "PgUp",                "\x1b[5~",                         {pc::kKeyWordPgUp}},
        {                      "PgDn",                "\x1b[6~",                         {pc::kKeyWordPgDn}},
        {                  "F1 xterm",                 "\x1bOP",                                   {0x3B00}},
        {                  "F4 xterm",                 "\x1bOS",                                   {0x3E00}},
        {                   "F1 rxvt",               "\x1b[11~",                                   {0x3B00}},
        {          "F1 Linux console",                "\x1b[[A",                                   {0x3B00}},
        {          "F5 Linux console",                "\x1b[[E",                                   {0x3F00}},
        {                        "F5",               "\x1b[15~",                                   {0x3F00}},
        {                        "F6",               "\x1b[17~",                                   {0x4000}},
        {                       "F10",               "\x1b[21~",                                   {0x4400}},
        {"F11 has no basic BIOS code",               "\x1b[23~",                                         {}},
        {                  "Shift-F1",              "\x1b[1;2P",                                   {0x5400}},
        {                   "Ctrl-F1",              "\x1b[1;5P",                                   {0x5E00}},
        {                   "Alt-F10",             "\x1b[21;3~",                                   {0x7100}},
        {                  "Shift-F5",             "\x1b[15;2~",                                   {0x5800}},
        {                 "Ctrl-Left",              "\x1b[1;5D",                                   {0x7300}},
        {                "Ctrl-Right",              "\x1b[1;5C",                                   {0x7400}},
        {                 "Ctrl-PgUp",              "\x1b[5;5~",                                   {0x8400}},
        {                 "Ctrl-PgDn",              "\x1b[6;5~",                                   {0x7600}},
        {            "Shift-Up is Up",              "\x1b[1;2A",                           {pc::kKeyWordUp}},
        {              "rxvt Ctrl-F1",               "\x1b[11^",                                   {0x5E00}},
        {             "rxvt Shift-Up",                 "\x1b[a",                           {pc::kKeyWordUp}},
        {                 "Shift-Tab",                 "\x1b[Z",                     {pc::kKeyWordShiftTab}},
        {              "keypad Enter",                 "\x1bOM",                        {pc::kKeyWordEnter}},
        {                  "keypad 5",                 "\x1bOu",                                   {0x4C35}},
        {    "unknown CSI is skipped",            "\x1b[?1;2cX",                                   {0x2D58}},
        {      "focus report skipped",                 "\x1b[I",                                         {}},
        {      "overlong CSI dropped", "\x1b[" + std::string(40,                                '1') + "~a",{0x1E61}},
        {             "UTF-8 e acute",               "\xc3\xa9",                                   {0x0082}                                          },
        {  "UTF-8 without CP437 form",           "\xe2\x82\xac",                                         {}},
        {   "stray continuation byte",
         "\x80"
         "a",                                   {0x1E61}                                                                                               },
        {              "several keys",              "ab\x1b[Bc", {0x1E61, 0x3062, pc::kKeyWordDown, 0x2E63}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeAll(c.bytes), c.codes) << c.name;
    }
}

TEST(KeyDecoder, UnfinishedSequencesWaitForMoreOrThePause)
{
    // Each of these is a proper start of something longer: an Esc, a CSI or SS3 sequence, or a
    // UTF-8 character. C3h lacks one more byte and E2 82 the last of three.
    const char* prefixes[] = {"\x1b",  "\x1b[",  "\x1b[1", "\x1b[1;", "\x1b[1;5",
                              "\x1bO", "\x1b[[", "\xc3",   "\xe2\x82"};
    for (const char* p : prefixes) {
        std::string s = p;
        DecodeResult r =
            KeyDecode(reinterpret_cast<const uint8_t*>(s.data()), s.size(), false, nullptr);
        EXPECT_EQ(r.status, DecodeStatus::DecodeNeedMore) << "prefix of length " << s.size();
        // The same bytes after the pause must be settled one way or another, and at least one byte
        // must be used, or the caller would never get past them.
        r = KeyDecode(reinterpret_cast<const uint8_t*>(s.data()), s.size(), true, nullptr);
        EXPECT_NE(r.status, DecodeStatus::DecodeNeedMore) << "paused, length " << s.size();
        EXPECT_GT(r.used, 0u);
    }
}

TEST(KeyDecoder, TerminfoStringsComeFirst)
{
    KeyTable table;
    KeyTableAdd(table, "\x1b[25~", 0x3B00);  // an odd terminal's F1
    KeyTableAdd(table,
                "\x1b"
                "[X1",
                0x4400);
    KeyTableAdd(table, "x", 0x1234);  // single bytes are not sequences: ignored
    // The one-byte string is not stored and not counted. Had it been accepted, a typed x would
    // turn into 1234h.
    EXPECT_EQ(table.count, 2u);
    EXPECT_EQ(DecodeAll("\x1b[25~", &table), std::vector<uint16_t>{0x3B00});
    // ESC [ X is already a complete CSI by its form, so without the table the 1 would be a typed
    // digit. The longer match from the table has to win.
    EXPECT_EQ(DecodeAll("\x1b[X1", &table), std::vector<uint16_t>{0x4400});
    // A table adds to the built-in sequences and does not replace them: Up is not in it and is
    // still decoded.
    EXPECT_EQ(DecodeAll("\x1b[A", &table), std::vector<uint16_t>{pc::kKeyWordUp});
    std::string partial = "\x1b[X";
    DecodeResult r =
        KeyDecode(reinterpret_cast<const uint8_t*>(partial.data()), partial.size(), false, &table);
    // For the same reason ESC [ X has to wait here: it is the start of a table entry, and skipping
    // it as an unknown CSI would break the key when its bytes come in two reads.
    EXPECT_EQ(r.status, DecodeStatus::DecodeNeedMore);
}

}  // namespace
}  // namespace host::terminal
