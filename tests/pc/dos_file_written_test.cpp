// The host hears of a file the program has finished writing: at the close
// of a handle that created or wrote it, and at the rename that puts a file
// written under a temporary name in place (the web page keeps the settings
// and offers downloads from there).
#include "host/host.h"
#include "pc/dos_file_ops.h"
#include "pc/dos_handles.h"
#include "pc/machine.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Stands in for a real host without screen, keys or child programs, and notes the files reported
// to it.
class RecordingHost : public host::Host {
  public:
    void Attach(const host::Display*) override {}
    uint64_t NowUs() override
    {
        // WaitUntil returns at once, so time moves by one microsecond at each reading instead; a
        // loop that watches the clock still gets to its end.
        return ++nowUs;
    }
    void WaitUntil(uint64_t, host::WaitReason) override {}
    bool TakeKey(uint16_t&) override
    {
        return false;
    }
    void Present() override {}
    void Tone(unsigned) override {}
    int RunChild(const host::ChildSpec&) override
    {
        return -1;
    }
    void FileWritten(const std::string& hostPath) override
    {
        // Keeps the name without its folder, because the folder is a temporary one whose name
        // differs from run to run.
        written.push_back(std::filesystem::path(hostPath).filename().string());
    }

    // In the order reported, which the comparison also checks.
    std::vector<std::string> written;
    uint64_t nowUs = 0;
};

// Source of the bytes written. The tests put nothing there, since they look at whether a file was
// written and not at its content.
constexpr pc::FarPtr kBuffer{0xA300, 0};

// The steps are plain function pointers, so the lambdas capture nothing and act on whichever
// machine is powered on when they run.
struct Case {
    const char* name;
    void (*steps)();
    std::vector<std::string> written;
};

// Uses EXPECT because GoogleTest's ASSERT macros return without a value and cannot stand in a
// function that returns one.
uint16_t Create(const char* name)
{
    uint16_t h = 0;
    EXPECT_EQ(pc::DosCreateFile(name, 0, h), 0) << name;
    return h;
}
// Access follows DOS: 0 reads, 1 writes, 2 does both.
uint16_t Open(const char* name, uint8_t access)
{
    uint16_t h = 0;
    EXPECT_EQ(pc::DosOpenFile(name, access, h), 0) << name;
    return h;
}
void Write(uint16_t h, uint16_t count)
{
    uint16_t done = 0;
    EXPECT_EQ(pc::DosWriteFile(h, kBuffer, count, done), 0);
}

TEST(DosFileWrittenTest, TheHostHearsOfEachFileOnceItIsComplete)
{
    // Creating counts as writing even when no byte follows, but opening an existing file for
    // writing does not. The renamed file is reported twice, under the temporary name at its close
    // and under the final name at the rename, although no handle is open by then.
    const Case cases[] = {
        {                    "created, written, closed",
         [] {
         uint16_t h = Create("ANSWERS.TXT");
         Write(h, 5);
         pc::DosCloseFile(h);
         },                  {"ANSWERS.TXT"}                                                                                                  },
        {                    "created empty and closed",       [] { pc::DosCloseFile(Create("EMPTY.TXT")); },                    {"EMPTY.TXT"}},
        {                    "nothing before the close",                [] { Write(Create("OPEN.TXT"), 5); },                               {}},
        {                             "read and closed",        [] { pc::DosCloseFile(Open("OLD.TXT", 0)); },                               {}},
        {        "opened for writing, closed unwritten",        [] { pc::DosCloseFile(Open("OLD.TXT", 1)); },                               {}},
        {                          "opened and written",
         [] {
         uint16_t h = Open("OLD.TXT", 2);
         Write(h, 1);
         pc::DosCloseFile(h);
         },                      {"OLD.TXT"}                                                                                                  },
        {"written under a temporary name, then renamed",
         [] {
         uint16_t h = Create("QUIBVIEW.$$$");
         Write(h, 3);
         pc::DosCloseFile(h);
         pc::DosRenameFile("QUIBVIEW.$$$", "QUIBVIEW.CFG");
         }, {"QUIBVIEW.$$$", "QUIBVIEW.CFG"}                                                                                                  },
        {                "a failed rename says nothing", [] { pc::DosRenameFile("MISSING.TXT", "NEW.TXT"); },                               {}},
    };
    for (const Case& c : cases) {
        // mkdtemp replaces the X's in place, so the pattern must be a writable array, made anew
        // for each case.
        char pattern[] = "/tmp/quib-written-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        std::string root = pattern;
        // Written directly on the host before power-on, so it is not reported. The temporary
        // stream closes at the end of the statement, and the file is complete when the machine
        // starts.
        std::ofstream(root + "/OLD.TXT") << "old";
        RecordingHost host;
        pc::PowerOnOptions options;
        options.drives      = "C=" + root;
        options.startFolder = root;
        options.homeFolder  = "/nonexistent-home";
        std::string error;
        std::string warning;
        ASSERT_TRUE(pc::PcPowerOn(host, options, error, warning)) << error;
        c.steps();
        pc::PcPowerOff();
        // Compared after power-off, so the case that leaves OPEN.TXT open also shows that
        // switching the machine off does not report an unclosed file.
        EXPECT_EQ(host.written, c.written) << c.name;
        std::filesystem::remove_all(root);
    }
}

}  // namespace
