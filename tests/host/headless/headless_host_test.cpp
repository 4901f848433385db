/*
 * Runs small lambdas as the program inside the headless host and checks how a script, a virtual
 * clock and the program's BIOS calls work together. Each script test hands its commands to
 * PowerOn, then Run carries the lambda to its end or stops it, and returns an exit status. Time is
 * the virtual time the program waits through, so exact microsecond counts can be expected. The
 * last test leaves the program out and gives DumpScreen a display built by hand.
 */
#include "host/headless/dumps.h"
#include "host/headless/headless_host.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc_test.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

uint16_t ReadKey()
{
    pc::Registers r;
    pc::Interrupt(0x16, r);
    return r.ax;
}

// Function 01h of INT 16h only looks: the key stays in the ring, and the zero flag comes back set
// when there is none. A ReadKey must follow to take the key.
bool KeyWaiting()
{
    pc::Registers r;
    r.ax = 0x0100;
    pc::Interrupt(0x16, r);
    return !r.zero;
}

// INT 15h function 86h takes microseconds as a 32-bit number split over CX:DX. 300 ms is 300000
// us, 493E0h, so CX is 4 and DX is 93E0h. The product wraps above 4294967 ms.
void WaitMs(uint32_t ms)
{
    pc::Registers r;
    r.ax        = 0x8600;
    uint32_t us = ms * 1000;
    r.cx        = static_cast<uint16_t>(us >> 16);
    r.dx        = static_cast<uint16_t>(us);
    pc::Interrupt(0x15, r);
}

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The threads this process has now.
long ThreadCount()
{
    // Linux keeps one entry per thread in this folder, and a default iterator marks the end, so
    // the distance between the two is the number of threads.
    return std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator());
}

class HeadlessHostTest : public PcTest {
  protected:
    void SetUp() override
    {
        PcTest::SetUp();
        // The process id and the test's name keep the folders of tests that run at the same time
        // apart.
        dir_ = fs::temp_directory_path() /
               ("quib-headless-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        fs::remove_all(dir_);
        PcTest::TearDown();
    }
    std::string P(const char* name)
    {
        return (dir_ / name).string();
    }
    fs::path dir_;
};

TEST_F(HeadlessHostTest, WaitLetsVirtualTimePassBeforeTheNextKey)
{
    PowerOn("wait 1000\nkey Esc\n");
    uint16_t key = 0;
    ASSERT_EQ(Run([&] { key = ReadKey(); }), host::headless::kExitProgramEnded);
    EXPECT_EQ(key, 0x011B);
    EXPECT_EQ(NowUs(), 1000000u);
}

TEST_F(HeadlessHostTest, ScriptKeysWaitInTheHostUntilTheRingHasRoom)
{
    PowerOn("type abcdefghijklmnopqrstuvwxyz0123456789ABCD\n");
    std::string got;
    // The ring of a PC BIOS holds 15 keys, so 40 characters cannot all be in it at once. The loop
    // stops at exactly 40 and returns, which gives status 0; were a key lost, the last read would
    // find nothing and the run would end with another status.
    ASSERT_EQ(Run([&] {
                  WaitMs(10);  // the whole line arrives during this wait
                  while (got.size() < 40) {
                      got += static_cast<char>(ReadKey() & 0xFF);
                      WaitMs(50);
                  }
              }),
              0);
    EXPECT_EQ(got, "abcdefghijklmnopqrstuvwxyz0123456789ABCD");
}

TEST_F(HeadlessHostTest, IdleWaitsForABlockingReadNotForKeyTests)
{
    PowerOn("idle\nkey a\n");
    ASSERT_EQ(Run([] {
                  // This loop polls without ever blocking, so idle is not satisfied and holds the
                  // next command back until its limit. Only then does the a arrive, and ReadKey
                  // takes it with no more time spent.
                  while (!KeyWaiting()) {
                  }
                  ReadKey();
              }),
              0);
    EXPECT_EQ(NowUs(), host::headless::kIdleLimitUs) << "idle gave up after 60 s";

    // Powering on again starts the clock from zero, so the second run expects 300000 us and not
    // the sum of both runs.
    PowerOn("idle\nkey a\n");
    ASSERT_EQ(Run([] {
                  WaitMs(300);
                  ReadKey();
              }),
              0);
    EXPECT_EQ(NowUs(), 300000u) << "the blocking read ended idle at once";
}

TEST_F(HeadlessHostTest, AProgramStoppedAtItsNextWaitAfterTheScript)
{
    PowerOn("key x\n");
    int reads = 0;
    EXPECT_EQ(Run([&] {
                  for (;;) {
                      ReadKey();
                      ++reads;
                  }
              }),
              host::headless::kExitScriptEnded);
    EXPECT_EQ(reads, 1) << "the last key typed still reached the program";
}

TEST_F(HeadlessHostTest, StoppedProgramsLeaveNoThreadBehind)
{
    struct Case {
        const char* name;
        std::string script;
        int status;
    };
    const Case cases[] = {
        {"stopped in a keyboard read",                                    "key x\n",host::headless::kExitScriptEnded                                                                                    },
        {   "stopped in a timed wait",                                  "wait 20\n", host::headless::kExitScriptEnded},
        {  "stopped by a failed dump", "screen " + P("no/such/folder/s.txt") + "\n",
         host::headless::kExitDumpFailed                                                                             },
    };
    // Counted before the first run, so a thread kept by any of the nine runs below shows as a
    // difference at the end.
    const long before = ThreadCount();
    for (int round = 0; round < 3; ++round) {
        for (const Case& c : cases) {
            PowerOn(c.script);
            EXPECT_EQ(Run([] {
                          for (;;) {
                              WaitMs(5);
                              ReadKey();
                          }
                      }),
                      c.status)
                << c.name;
        }
    }
    EXPECT_EQ(ThreadCount(), before) << "a stopped program left its thread behind";
}

TEST_F(HeadlessHostTest, StoppingUnwindsTheProgramPastItsOwnHandlers)
{
    // The guard writes through a reference because the flag has to outlive the program's stack
    // frame, where the guard itself dies.
    struct Released {
        bool& flag;
        ~Released()
        {
            flag = true;
        }
    };
    bool released = false;
    bool caught   = false;
    PowerOn("key x\n");
    EXPECT_EQ(Run([&] {
                  // The guard stands outside the try block. It would also be destroyed if the
                  // handler took the stop and the lambda returned normally, which is why the
                  // caught flag is checked as well.
                  Released guard{released};
                  try {
                      for (;;) {
                          ReadKey();
                      }
                  } catch (const std::exception&) {
                      caught = true;
                  }
              }),
              host::headless::kExitScriptEnded);
    EXPECT_TRUE(released) << "the program's stack was unwound";
    EXPECT_FALSE(caught) << "the stop is no standard exception a program would take";
}

TEST_F(HeadlessHostTest, DumpsLeftWhenTheProgramEndsStillRun)
{
    std::string script =
        "idle\nkey q\nwait 5000\nscreen " + P("s.txt") + "\nstate " + P("st.json") + "\n";
    PowerOn(script);
    // The program reads q at time 0, writes an A with attribute 07h in the top left cell and
    // returns. The commands after the key are then still carried out, but the 5000 ms add nothing
    // to the clock.
    ASSERT_EQ(Run([] {
                  ReadKey();
                  pc::MemWriteWord(pc::kColourTextSegment, 0, 0x0741);
              }),
              0);
    EXPECT_EQ(ReadAll(P("s.txt")).substr(0, 2), "A ");
    EXPECT_NE(ReadAll(P("st.json")).find("\"time_ms\":0,"), std::string::npos)
        << "the wait had no program left to run";
}

TEST_F(HeadlessHostTest, AFailedDumpStopsTheProgram)
{
    PowerOn("screen " + P("no/such/folder/s.txt") + "\nidle\n");
    EXPECT_EQ(Run([] { WaitMs(10); }), host::headless::kExitDumpFailed);
    EXPECT_NE(Host().Error().find("line 1: cannot write "), std::string::npos) << Host().Error();
}

TEST_F(HeadlessHostTest, DumpsToDevicesAndPipesAreWrittenStraight)
{
    // A temporary file beside /dev/null could not be renamed onto it.
    PowerOn("screen /dev/null\nstate /dev/null\nvram /dev/null\n");
    EXPECT_EQ(Run([] { WaitMs(10); }), host::headless::kExitProgramEnded) << Host().Error();
    EXPECT_FALSE(fs::exists("/dev/null.partial"));
}

TEST_F(HeadlessHostTest, PresentCallbacksToneAndChild)
{
    int presents = 0;
    Host().OnPresent([&](const host::Display& d) {
        ++presents;
        // The callback must be shown the PC's own text memory, not a copy of it.
        EXPECT_EQ(d.textMemory, pc::MemColourText());
    });
    ASSERT_EQ(Run([] { WaitMs(100); }), 0);
    EXPECT_GT(presents, 0);
    EXPECT_EQ(static_cast<uint64_t>(presents), Host().Presents());
    Host().Tone(440);
    EXPECT_EQ(Host().ToneHz(), 440u);
    // A real shell is started here, and the status it exits with, 7, has to come back unchanged.
    host::ChildSpec child{
        "/bin/sh", {       "-c", "exit 7"},
         {"PATH=/bin"         },
         "/"
    };
    EXPECT_EQ(Host().RunChild(child), 7);
    child.program = "/no/such/program";
    EXPECT_NE(Host().RunChild(child), 0);
}

TEST(DumpsTest, ScreenStartsAtTheStartAddressAndWrapsInTheSegment)
{
    std::array<uint8_t, 0x10000> text{};
    host::Display d;
    d.textMemory   = text.data();
    d.rows         = 25;
    // The start address counts cells of two bytes: 7FF8h cells are byte FFF0h, which leaves 16
    // bytes, or 8 cells, before the wrap.
    d.startAddress = 0x7FF8;  // 8 cells before the end of the 64 KiB
    text[0xFFF0]   = 'Z';
    text[0xFFF2]   = 0x01;  // a smiling face
    text[0x0000]   = 'W';   // cell 8 of the first row comes from the start again
    std::string s  = host::headless::DumpScreen(d);
    EXPECT_EQ(s.substr(0, 1), "Z");
    // The face is one cell but three bytes of UTF-8. With Z before it and six blanks after it, the
    // W of cell 8 stands at byte 1 + 3 + 6 = 10.
    EXPECT_EQ(s.substr(1, 3), "\xE2\x98\xBA");
    EXPECT_EQ(s.substr(4, 6), "      ") << "00h is a space";
    EXPECT_EQ(s.substr(10, 1), "W");
    d.rows            = 50;
    std::string fifty = host::headless::DumpScreen(d);
    EXPECT_EQ(std::count(fifty.begin(), fifty.end(), '\n'), 50);
}

}  // namespace
