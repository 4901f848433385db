// The start-up report: the processor, Windows, DOS and ANSI.SYS lines as the
// PC answers the probes, its pauses, and the cleared screen it leaves.
#include "pc/machine.h"
#include "pc/machine_internal.h"
#include "pc_test.h"
#include "sysprobe/system_report.h"
#include "textui/console.h"
#include "textui/pipe_writer.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// What the machine replies to the probes. The defaults describe a plain 80486 without Windows or
// ANSI.SYS, so a test sets only the answer it is about.
struct Answers {
    pc::CpuModel cpu     = pc::CpuModel::Cpu80486;
    uint16_t windows4680 = 0x4680;  // unchanged: no Windows
    uint16_t windows1600 = 0x1600;
    // Goes into AL of the reply to 1A00h; FFh means installed.
    uint8_t ansiSys      = 0x00;
};

class SystemReportTest : public PcTest {
  protected:
    // Runs the report and returns its rows as they stood at `atMs`, before
    // the report clears the screen at its end.
    std::vector<std::string> Report(const Answers& a, int atMs = 2050)
    {
        // The process id keeps test processes that run side by side from sharing a dump file.
        std::string dump = (std::filesystem::temp_directory_path() /
                            ("report-" + std::to_string(getpid()) + ".txt"))
                               .string();
        // The report's pauses add up to 2100 ms and the last takes 1000 ms, so a dump at 2050 ms
        // finds every line written and the screen not yet cleared. PowerOn starts a new machine,
        // so the processor and the multiplex answers are set after it.
        PowerOn("wait " + std::to_string(atMs) + "\nscreen " + dump + "\n");
        pc::PcSetCpuModel(a.cpu);
        // Captures the answers by value, since the reference may be to a temporary of the caller,
        // as in Report({}).
        pc::PcSetMultiplexAnswer([a](uint16_t ax) -> uint16_t {
            switch (ax) {
            case 0x4680: return a.windows4680;
            case 0x1600: return a.windows1600;
            case 0x1A00: return static_cast<uint16_t>(0x1A00 | a.ansiSys);
            // AX coming back unchanged is how a call that nobody handles looks.
            default: return ax;
            }
        });
        // The text layer is set up again for the new machine before the report writes through it.
        PipeInit();
        ConsoleInit();
        EXPECT_EQ(Run(ShowSystemReport), 0);
        endUs = NowUs();
        std::ifstream in(dump);
        std::vector<std::string> rows;
        for (std::string line; std::getline(in, line);) {
            // Screen rows are padded with blanks; without them the tests can compare the bare
            // text.
            while (!line.empty() && line.back() == ' ') {
                line.pop_back();
            }
            rows.push_back(line);
        }
        std::filesystem::remove(dump);
        return rows;
    }
    // Virtual time when the report returned, in microseconds on the clock of the host that Report
    // started.
    uint64_t endUs = 0;
};

TEST_F(SystemReportTest, TheFrameAndItsAnswersOnAPlainMachine)
{
    auto rows = Report({});
    // Stops here if the dump is missing or short, before the rows are indexed.
    ASSERT_GE(rows.size(), 7u);
    EXPECT_EQ(rows[0], std::string(48, '-'));
    EXPECT_EQ(rows[1], " Detecting CPU      : 80486 Detected ...");
    EXPECT_EQ(rows[2], " Detecting Win      : Windows Not Detected ...");
    EXPECT_EQ(rows[3], " Detecting DOS      : DOS v6.22 detected ...");
    EXPECT_EQ(rows[4], " Detecting ANSI.SYS : ANSI.SYS not installed ...");
    EXPECT_EQ(rows[5], std::string(48, '-'));
    EXPECT_EQ(rows[6], " Loading QuibView v1.0 Beta ...");
    // 300 ms, four times 200 and the closing 1000 ms.
    EXPECT_GE(endUs, 2100000u);
    // Leaves less than 100 ms for everything besides the pauses, so an extra pause of 200 ms would
    // fail.
    EXPECT_LT(endUs, 2200000u);
    // It leaves a blank screen, light blue on black.
    EXPECT_EQ(ScreenRow(2), std::string(80, ' '));
}

TEST_F(SystemReportTest, EveryProcessorClassHasItsName)
{
    const struct {
        pc::CpuModel cpu;
        const char* line;
    } cases[] = {
        { pc::CpuModel::Cpu8086,  " Detecting CPU      : 8086 Detected ..."},
        {pc::CpuModel::Cpu80286, " Detecting CPU      : 80286 Detected ..."},
        {pc::CpuModel::Cpu80386, " Detecting CPU      : 80386 Detected ..."},
        {pc::CpuModel::Cpu80486, " Detecting CPU      : 80486 Detected ..."},
    };
    for (const auto& c : cases) {
        Answers a;
        a.cpu     = c.cpu;
        auto rows = Report(a);
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(rows[1], c.line);
    }
}

TEST_F(SystemReportTest, WindowsAnswersAndVersions)
{
    // In the reply to 1600h, AL is the major version and AH the minor: 0A04h reads as 4.10, and
    // 0004h, version 4.0, is shown as Windows95. AL of 00h, 80h or FFh means no Windows, unless
    // 4680h was answered with 0. The unchanged 1600h is then read as a version too, AL 0 and AH
    // 16h, which gives v0.22.
    const struct {
        uint16_t ax4680;
        uint16_t ax1600;
        const char* line;
    } cases[] = {
        {0x4680, 0x1600,   " Detecting Win      : Windows Not Detected ..."},
        {0x4680, 0x0004,     " Detecting Win      : Windows95 Detected ..."},
        {0x4680, 0x0A04, " Detecting Win      : Windows v4.10 Detected ..."},
        {0x4680, 0x0003,  " Detecting Win      : Windows v3.0 Detected ..."},
        {0x4680, 0x1680,   " Detecting Win      : Windows Not Detected ..."}, // AL 80h
        {0x4680, 0x16FF,   " Detecting Win      : Windows Not Detected ..."}, // AL FFh
  // Real or standard mode answers 4680h; 1600h then carries no version.
        {0x0000, 0x1600, " Detecting Win      : Windows v0.22 Detected ..."},
    };
    // Report powers the machine on anew for each case, so no answer carries over.
    for (const auto& c : cases) {
        Answers a;
        a.windows4680 = c.ax4680;
        a.windows1600 = c.ax1600;
        auto rows     = Report(a);
        ASSERT_GE(rows.size(), 3u);
        EXPECT_EQ(rows[2], c.line) << std::hex << c.ax4680 << " " << c.ax1600;
    }
}

TEST_F(SystemReportTest, AnsiSysIsThereOnlyWhenItAnswersFF)
{
    Answers a;
    a.ansiSys = 0xFF;
    auto rows = Report(a);
    ASSERT_GE(rows.size(), 5u);
    EXPECT_EQ(rows[4], " Detecting ANSI.SYS : ANSI.SYS detected ...");
}

}  // namespace
