// How long listing a pack takes: a pack of N pictures (500 by default, each
// about 12 KiB of ANSI text with a SAUCE record) made for the run, opened
// and listed, then every member read and its SAUCE record found, in the
// order the listing gives: by the pack reader alone, and as the browser
// does it over DOS (entering the pack, BuildFileList, then the SAUCE probe
// of every entry; the list holds 225 at most). One row per kind of pack.
// Not a test: it prints what it measured, as a Markdown table.
//
//   build/dos_pack_bench [N]
#include "dos/runtime.h"
#include "host/headless/headless_host.h"
#include "pack_maker.h"
#include "pc/dos_pack.h"
#include "pc/machine.h"
#include "textui/console.h"
#include "textui/pipe_writer.h"
#include "viewer/file_list.h"
#include "viewer/viewer_state.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 7;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A picture: rows of coloured blocks and text, then a SAUCE record.
std::string Picture(int n)
{
    std::string out;
    uint32_t seed = static_cast<uint32_t>(n) * 2654435761u;
    for (int row = 0; row < 60; row++) {
        for (int cell = 0; cell < 40; cell++) {
            seed = seed * 1103515245 + 12345;
            out += "\x1b[" + std::to_string(30 + (seed >> 28) % 8) + "m";
            out += static_cast<char>(0xB0 + (seed >> 20) % 4);
        }
        out += "\r\n";
    }
    out += '\x1a';
    char sauce[129];
    std::snprintf(sauce, sizeof sauce, "SAUCE00%-35.35s%-20.20s%-20.20s%-8.8s%-38s",
                  ("Picture number " + std::to_string(n)).c_str(), "artist", "group", "19960501",
                  "");
    out.append(sauce, 128);
    return out;
}

struct Kind {
    const char* label;
    PackFormat format;
    const char* name;
};

constexpr Kind kKinds[] = {
    {   "zip", PackFormat::PackZip, "art.zip"},
    {"tar.gz", PackFormat::PackTgz, "art.tgz"},
    {    "7z",  PackFormat::Pack7z,  "art.7z"},
};

// Lists the pack and reads every member's SAUCE record; false when a
// record is missing.
bool ListWithSauce(const std::string& path, size_t& found)
{
    pc::HostFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    pc::DosPack pack;
    std::string error;
    if (!pc::DosPackOpen(std::move(fd), pack, error)) {
        std::fprintf(stderr, "dos_pack_bench: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    found = 0;
    for (int child : pack.nodes[0].children) {
        pc::DosPackContent content;
        if (pc::DosPackRead(pack, child, content) != 0 || content.bytes->size() < 128) {
            return false;
        }
        const uint8_t* record = content.bytes->data() + content.bytes->size() - 128;
        if (std::equal(record, record + 7, "SAUCE00")) {
            found++;
        }
    }
    return found == pack.nodes[0].children.size();
}

// The browser's way: a fresh PC with C: on the folder, Enter on the pack,
// the list built and every entry's SAUCE probed. The time of the entering,
// the list and the probes; -1 when a record is missing.
double BrowseOnce(const std::string& folder, const char* packName, size_t& titled)
{
    host::headless::HeadlessHost host;
    pc::PowerOnOptions options;
    options.drives      = "C=" + folder;
    options.startFolder = folder;
    std::string error;
    std::string warning;
    if (!pc::PcPowerOn(host, options, error, warning)) {
        std::fprintf(stderr, "dos_pack_bench: %s\n", error.c_str());
        return -1;
    }
    PipeInit();
    ConsoleInit();
    DosRuntimeInit();
    ViewerStateInit();
    viewer.fileMask         = "*.*";
    Clock::time_point start = Clock::now();
    DosChangeDirectory(packName);
    BuildFileList();
    titled = 0;
    for (int i = 0; i < viewer.entryCount; i++) {
        FileEntry& e = viewer.entries[static_cast<size_t>(i)];
        if (e.kind == KindSauceFile || e.kind == KindPlainFile) {
            ProbeSauce(e);
            titled += e.kind == KindSauceFile ? 1 : 0;
        }
    }
    double ms = MsSince(start);
    pc::PcPowerOff();
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    int n = argc > 1 ? std::atoi(argv[1]) : 500;
    if (n <= 0) {
        std::fprintf(stderr, "usage: dos_pack_bench [N]\n");
        return 2;
    }
    char pattern[] = "/tmp/quib-pack-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("dos_pack_bench");
        return 1;
    }
    std::string folder = pattern;
    std::vector<PackMember> members;
    for (int i = 0; i < n; i++) {
        char name[32];
        std::snprintf(name, sizeof name, "PIC%05d.ANS", i);
        members.push_back({name, Picture(i), false, 0});
    }
    std::printf("| Pack of %d pictures | size | the reader: list, every SAUCE record (best of %d) "
                "| the browser over DOS: enter, list, probe |\n",
                n, kRuns);
    std::printf("|---|---|---|---|\n");
    int status = 0;
    for (const Kind& kind : kKinds) {
        std::string path  = folder + "/" + kind.name;
        std::string bytes = MakePack(kind.format, members);
        if (!WriteHostFile(path, bytes)) {
            std::fprintf(stderr, "dos_pack_bench: cannot write %s\n", path.c_str());
            status = 1;
            break;
        }
        double best  = 1e9;
        size_t found = 0;
        for (int run = 0; run < kRuns; run++) {
            Clock::time_point start = Clock::now();
            if (!ListWithSauce(path, found)) {
                std::fprintf(stderr, "dos_pack_bench: %s: a SAUCE record is missing\n", kind.label);
                status = 1;
            }
            best = std::min(best, MsSince(start));
        }
        double browse = 1e9;
        size_t titled = 0;
        for (int run = 0; run < kRuns; run++) {
            browse = std::min(browse, BrowseOnce(folder, kind.name, titled));
        }
        std::printf("| %s | %zu KiB | %.1f ms | %.1f ms (%zu titles) |\n", kind.label,
                    bytes.size() / 1024, best, browse, titled);
        unlink(path.c_str());
    }
    rmdir(folder.c_str());
    return status;
}
