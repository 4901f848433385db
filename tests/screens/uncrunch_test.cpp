/*
 * Decodes short byte streams into colour text memory with UncrunchScreen and compares the whole
 * segment, so a stray write fails just as a missing one does. FillTextMemory has to run before the
 * decoder, because ExpectMemory takes a cell that no run lists to be one that still holds
 * kUntouched. The cases table drives the parameterized test. The plain tests cover state carried
 * from one call to the next and streams that end inside a command; for the latter, GuardedStream
 * makes a read past the length fault instead of passing unnoticed.
 */
#include "screens/uncrunch.h"
#include "text_memory.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

using screens_test::CellAt;
using screens_test::FillTextMemory;
using screens_test::kCells;
using screens_test::kUntouched;
using screens_test::MakeCell;

// A run of `count` equal cells the decoder is expected to write, in order.
struct CellRun {
    // A byte offset into the segment, not a cell index: column 1 of row 0 is offset 2.
    uint16_t offset;
    uint8_t character;
    uint8_t attribute;
    int count = 1;
};

struct Case {
    const char* name;
    std::vector<uint8_t> stream;
    uint16_t destination;
    std::vector<CellRun> expected;
    int length = -1;  // -1: the whole stream
};

// clang-format off
const Case cases[] = {
    {"zero length writes nothing", {0x0F, 'A', 0x19, 0x10}, 0, {}, 0},
    {"literals before any colour are black on black", {'A', 'B'}, 0,
     {{0, 'A', 0x00}, {2, 'B', 0x00}}},
    {"foreground, background, blink, foreground",
     {0x0F, 'a', 0x10, 'b', 0x14, 'c', 0x1B, 'd', 0x02, 'e'}, 0,
     {{0, 'a', 0x0F}, {2, 'b', 0x0F}, {4, 'c', 0x4F}, {6, 'd', 0xCF}, {8, 'e', 0xC2}}},
    {"blink toggles back off", {0x1B, 0x1B, 0x07, 'x'}, 0, {{0, 'x', 0x07}}},
    {"19 00 is one space", {0x07, 0x19, 0x00}, 0, {{0, ' ', 0x07}}},
    {"19 FF is 256 spaces over more than three rows", {0x1E, 0x17, 0x19, 0xFF, '!'}, 0,
     {{0, ' ', 0x70, 256}, {512, '!', 0x70}}},
    {"1A 02 11 is three pointer glyphs", {0x0F, 0x1A, 0x02, 0x11}, 0, {{0, 0x11, 0x0F, 3}}},
    {"1A 00 41 is one A", {0x0A, 0x1A, 0x00, 0x41}, 0, {{0, 'A', 0x0A}}},
    {"1A repeats command bytes as characters", {0x1A, 0x01, 0x18, 0x1A, 0x00, 0x1A}, 0,
     {{0, 0x18, 0x00, 2}, {4, 0x1A, 0x00}}},
    {"new line after a short line", {0x07, 'a', 'b', 0x18, 'c'}, 0,
     {{0, 'a', 0x07}, {2, 'b', 0x07}, {160, 'c', 0x07}}},
    {"new line after a line past column 79 starts 160 bytes below the last start",
     {0x07, 0x19, 0xFF, 0x18, 'B', 0x18, 'C'}, 0,
     {{0, ' ', 0x07, 256}, {160, 'B', 0x07}, {320, 'C', 0x07}}},
    {"lines at offset 0204h start in column 18", {0x0B, 'a', 'b', 0x18, 'c', 0x18, 0x18, 'd'},
     0x0204,
     {{0x0204, 'a', 0x0B}, {0x0206, 'b', 0x0B}, {0x0204 + 160, 'c', 0x0B},
      {0x0204 + 480, 'd', 0x0B}}},
    {"1C to 1F change neither colour nor position",
     {0x0C, 0x1C, 0x1D, 0x1E, 0x1F, 'x', 0x1F, 'y'}, 0x00A0,
     {{0x00A0, 'x', 0x0C}, {0x00A2, 'y', 0x0C}}},
    {"background keeps blink and the bright foreground", {0x1B, 0x0E, 0x13, 'q'}, 0,
     {{0, 'q', 0xBE}}},
    {"offsets wrap at 16 bits", {0x09, 'a', 'b', 0x18, 'c'}, 0xFFFE,
     {{0xFFFE, 'a', 0x09}, {0x0000, 'b', 0x09}, {0x009E, 'c', 0x09}}},
    {"a length shorter than the stream stops there", {0x07, 'a', 'b', 'c'}, 0,
     {{0, 'a', 0x07}, {2, 'b', 0x07}}, 3},
};
// clang-format on

class UncrunchTest : public ::testing::TestWithParam<Case> {};

// Builds the expected segment in a model first and then compares cell by cell. Later runs
// overwrite earlier ones in the model, as later writes do in memory.
void ExpectMemory(const std::vector<CellRun>& expected, const char* name)
{
    std::vector<uint16_t> model(kCells, kUntouched);
    for (const CellRun& run : expected) {
        for (int i = 0; i < run.count; ++i) {
            // The cast wraps the offset at 16 bits before it is halved to an index. A run of two
            // cells from FFFEh therefore falls on cells 7FFFh and 0, and the index stays below
            // kCells.
            model[static_cast<uint16_t>(run.offset + 2 * i) / 2] =
                MakeCell(run.character, run.attribute);
        }
    }
    int wrong = 0;
    // Stops after five wrong cells, since one misplaced run could otherwise report thousands.
    for (int i = 0; i < kCells && wrong < 5; ++i) {
        const uint16_t actual = CellAt(static_cast<uint16_t>(2 * i));
        if (actual != model[i]) {
            ADD_FAILURE() << name << ": cell at offset " << std::hex << 2 * i << " is " << actual
                          << ", expected " << model[i];
            ++wrong;
        }
    }
}

TEST_P(UncrunchTest, WritesExactlyTheExpectedCells)
{
    const Case& c = GetParam();
    FillTextMemory();
    // Only a negative length stands for the whole stream. Zero is passed on as it is, which the
    // case that must write nothing depends on.
    const auto length = static_cast<uint16_t>(c.length < 0 ? c.stream.size() : c.length);
    UncrunchScreen(c.stream.data(), c.destination, length);
    ExpectMemory(c.expected, c.name);
}

INSTANTIATE_TEST_SUITE_P(Streams, UncrunchTest, ::testing::ValuesIn(cases));

TEST(Uncrunch, TwoCallsShareNoState)
{
    FillTextMemory();
    // Blink (80h), background 4 (40h) and foreground 0Fh add up to CFh, an attribute with every
    // part set, so anything left over would show in the second call.
    const uint8_t first[]  = {0x1B, 0x14, 0x0F, 'a', 0x18, 'b'};
    const uint8_t second[] = {'c', 0x18, 'd'};
    UncrunchScreen(first, 0x0000, sizeof first);
    UncrunchScreen(second, 0x0640, sizeof second);
    // Memory is not refilled between the calls, so the cells of both are expected. The second
    // stream sets no colour and must start from 00h, and its new line must count from its own
    // destination: 0640h + 00A0h = 06E0h.
    ExpectMemory(
        {
            {0x0000, 'a', 0xCF},
            {0x00A0, 'b', 0xCF},
            {0x0640, 'c', 0x00},
            {0x06E0, 'd', 0x00}
    },
        "second call");
}

// A stream placed against an unreadable page: reading one byte past the
// given length faults, in every build.
class GuardedStream {
  public:
    GuardedStream()
    {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        // Two pages in one mapping: the stream goes at the end of the first, and the second
        // becomes the barrier. Protection works on whole pages, hence the page size from sysconf.
        void* p =
            mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(p, MAP_FAILED);
        base_ = static_cast<uint8_t*>(p);
        EXPECT_EQ(mprotect(base_ + page_, page_, PROT_NONE), 0);
    }
    ~GuardedStream()
    {
        // Unmaps the barrier page together with the readable one, as both came from one mmap.
        munmap(base_, 2 * page_);
    }
    // A copy would unmap the same pages a second time.
    GuardedStream(const GuardedStream&)            = delete;
    GuardedStream& operator=(const GuardedStream&) = delete;

    // Copies the bytes so that the last one is the last readable byte.
    const uint8_t* Place(const std::vector<uint8_t>& bytes)
    {
        // The bytes must fit in one page. With a 4096-byte page, a stream of 3 bytes starts at
        // base_ + 4093 and its end touches the barrier.
        uint8_t* at = base_ + page_ - bytes.size();
        std::memcpy(at, bytes.data(), bytes.size());
        return at;
    }

  private:
    size_t page_   = 0;
    uint8_t* base_ = nullptr;
};

TEST(Uncrunch, CutOffRunsAreDroppedWithoutReadingPastTheLength)
{
    struct CutCase {
        const char* name;
        std::vector<uint8_t> stream;
        std::vector<CellRun> expected;
    };
    // clang-format off
    const CutCase cutCases[] = {
        {"19 without its count", {0x07, 'a', 0x19}, {{0, 'a', 0x07}}},
        {"1A without operands", {0x07, 'a', 0x1A}, {{0, 'a', 0x07}}},
        {"1A with its count but no character", {0x07, 'a', 0x1A, 0x05}, {{0, 'a', 0x07}}},
        {"a complete run as the last command", {0x07, 0x1A, 0x01, 'z'}, {{0, 'z', 0x07, 2}}},
    };
    // clang-format on
    GuardedStream guard;
    // One guard serves all cases: Place puts each stream at the end of the page again, and bytes
    // left from a longer one lie before its start, outside what the decoder is given.
    for (const CutCase& c : cutCases) {
        FillTextMemory();
        const uint8_t* stream = guard.Place(c.stream);
        UncrunchScreen(stream, 0, static_cast<uint16_t>(c.stream.size()));
        ExpectMemory(c.expected, c.name);
    }
}

}  // namespace
