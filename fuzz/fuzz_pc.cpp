/*
 * Builds one emulated PC on the first call and hands the same one to later calls, so state that
 * one input leaves behind carries over to the next. The file and key helpers power it on
 * themselves, so they work in any order. Setup failures print a message and abort.
 */
#include "fuzz_pc.h"

#include "ansi/ansi_screen.h"
#include "dos/runtime.h"
#include "host/headless/headless_host.h"
#include "pc/machine.h"
#include "textui/console.h"
#include "textui/pipe_writer.h"
#include "viewer/viewer_state.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fuzz {

namespace {

struct FuzzMachine {
    host::headless::HeadlessHost host;
    std::string folder;
};

FuzzMachine* machine = nullptr;

void RemoveFolder()
{
    // The error code overload keeps a failed removal from throwing during exit.
    std::error_code ec;
    std::filesystem::remove_all(machine->folder, ec);
}

}  // namespace

const std::string& FuzzPowerOn()
{
    if (machine != nullptr) {
        return machine->folder;
    }
    machine        = new FuzzMachine;  // lives as long as the process
    // mkdtemp replaces the X's in place, so this must be a writable array.
    char pattern[] = "/tmp/quib-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    machine->folder = pattern;
    std::atexit(RemoveFolder);
    pc::PowerOnOptions options;
    options.drives      = "C=" + machine->folder;
    options.startFolder = machine->folder;
    std::string error;
    std::string warning;
    if (!pc::PcPowerOn(machine->host, options, error, warning)) {
        std::fprintf(stderr, "power on: %s\n", error.c_str());
        std::abort();
    }
    PipeInit();
    ConsoleInit();
    AnsiInit();
    DosRuntimeInit();
    ViewerStateInit();
    return machine->folder;
}

void FuzzWriteFile(const char* name, const uint8_t* data, size_t size)
{
    std::string path = FuzzPowerOn() + "/" + name;
    std::FILE* f     = std::fopen(path.c_str(), "wb");
    // With size 0 fwrite is skipped, so null data makes an empty file.
    if (f == nullptr || (size > 0 && std::fwrite(data, 1, size, f) != size) ||
        std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
}

void FuzzQueueKey(uint16_t code)
{
    FuzzPowerOn();
    machine->host.QueueKey(code);
}

}  // namespace fuzz
