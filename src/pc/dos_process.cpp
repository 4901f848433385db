/*
 * Lays out the running program's environment block and PSP in the machine's memory, and runs host
 * programs as its children. DosProcessPowerOn has to succeed before the rest: it allocates both
 * blocks and records the PSP segment, through which DosExecProgram finds the environment when the
 * caller names none. DosExecProgram reads environment and tail back out of machine memory, turns
 * them into a host child and waits for its status. The outcome stays in one shared ProcessState,
 * which the small getters at the end read.
 */
#include "pc/dos_process.h"

#include "host/host.h"
#include "pc/dos_arena.h"
#include "pc/dos_host_fs.h"
#include "pc/dos_names.h"
#include "pc/dos_paths.h"
#include "pc/dos_shell_rc.h"
#include "pc/machine.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

extern char** environ;

namespace pc {
namespace {

constexpr uint16_t kPspParagraphs  = 16;
constexpr uint16_t kPspEnvironment = 0x2C;
constexpr uint16_t kPspTail        = 0x80;
// The count byte is at 0x80 and the text starts at 0x81, so 126 characters end at 0xFE and leave
// 0xFF, the last byte of the 256-byte PSP, for the carriage return.
constexpr uint16_t kTailMax        = 126;

// A failed start changes only failure, so returnCode still holds the status of the last child that
// ran.
struct ProcessState {
    uint16_t psp           = 0;
    uint8_t returnCode     = 0;
    DosExecFailure failure = DosExecFailure::None;
};

ProcessState g;

// Compares the part before "=" in upper case, so `name` must be given in capitals. The length test
// comes first because it makes the index valid; "PATHEXT=x" is not PATH, as its fifth character is
// "E".
bool NameIs(std::string_view entry, std::string_view name)
{
    if (entry.size() <= name.size() || entry[name.size()] != '=') {
        return false;
    }
    return DosUpper(entry.substr(0, name.size())) == name;
}

std::string ReadAsciz(FarPtr at, size_t limit)
{
    std::string text;
    for (size_t i = 0; i < limit; i++) {
        uint8_t c = MemReadByte(at.segment, static_cast<uint16_t>(at.offset + i));
        if (c == 0) {
            break;
        }
        text += static_cast<char>(c);
    }
    return text;
}

// An empty string marks the end of the block. The size limit ends the walk when no such mark turns
// up, and keeps the offset at 32769 or less, so it cannot wrap.
std::vector<std::string> ReadEnvironment(uint16_t segment)
{
    std::vector<std::string> env;
    uint16_t offset = 0;
    while (offset < kEnvironmentMaxBytes) {
        std::string entry = ReadAsciz({segment, offset}, kEnvironmentMaxBytes - offset);
        if (entry.empty()) {
            break;
        }
        offset = static_cast<uint16_t>(offset + entry.size() + 1);
        env.push_back(std::move(entry));
    }
    return env;
}

// A DOS path such as "C:\X" fails at the leading "/". Folders usually carry the execute bit too,
// hence the test for a regular file; stat follows links, so a link to a program passes.
bool IsHostProgram(const std::string& path)
{
    struct stat st = {};
    return !path.empty() && path[0] == '/' && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::vector<uint8_t> DosBuildEnvironment(const std::vector<std::string>& hostEnvironment,
                                         std::string_view shell)
{
    std::vector<std::string> entries;
    bool hasComspec = false;
    for (const std::string& e : hostEnvironment) {
        // The find comes first so that an empty string is skipped before e[0] is looked at.
        if (e.find('=') == std::string::npos || e[0] == '=') {
            continue;
        }
        hasComspec = hasComspec || NameIs(e, "COMSPEC");
        entries.push_back(e);
    }
    if (!hasComspec) {
        entries.insert(entries.begin(),
                       "COMSPEC=" + std::string(shell.empty() ? "/bin/sh" : shell));
    }
    // COMSPEC, PATH and HOME have room first, wherever the host has them;
    // then the rest in order while they fit.
    std::vector<bool> kept(entries.size(), false);
    size_t size = 1;  // the closing zero byte
    // Two passes choose, the essential names first, but only mark entries in `kept`; the block is
    // then written in list order. With 100 bytes left, an entry of 99 characters still fits with
    // its zero byte, while one of 100 is passed over and shorter ones after it are still tried.
    for (int essential = 1; essential >= 0; essential--) {
        for (size_t i = 0; i < entries.size(); i++) {
            const std::string& e = entries[i];
            bool isEssential     = NameIs(e, "COMSPEC") || NameIs(e, "PATH") || NameIs(e, "HOME");
            if (isEssential == (essential == 1) && size + e.size() + 1 <= kEnvironmentMaxBytes) {
                kept[i] = true;
                size += e.size() + 1;
            }
        }
    }
    std::vector<uint8_t> block;
    for (size_t i = 0; i < entries.size(); i++) {
        if (kept[i]) {
            block.insert(block.end(), entries[i].begin(), entries[i].end());
            block.push_back(0);
        }
    }
    block.push_back(0);
    return block;
}

std::vector<std::string> DosSplitTail(std::string_view tail)
{
    std::vector<std::string> words;
    size_t pos = 0;
    while (pos < tail.size()) {
        while (pos < tail.size() && (tail[pos] == ' ' || tail[pos] == '\t')) {
            pos++;
        }
        size_t end = pos;
        while (end < tail.size() && tail[end] != ' ' && tail[end] != '\t') {
            end++;
        }
        // Blanks at the end of the tail leave end equal to pos, and no empty word is added: " -c
        // ls " gives "-c" and "ls". Quotes are ordinary characters here.
        if (end > pos) {
            words.emplace_back(tail.substr(pos, end - pos));
        }
        pos = end;
    }
    return words;
}

bool DosProcessPowerOn(std::string_view tail)
{
    g = ProcessState{};
    std::vector<std::string> host;
    for (char** e = environ; e != nullptr && *e != nullptr; e++) {
        host.emplace_back(*e);
    }
    const char* shell          = std::getenv("SHELL");
    std::vector<uint8_t> block = DosBuildEnvironment(host, shell != nullptr ? shell : "");
    block.push_back(0);  // no program name follows: a count of 0
    block.push_back(0);
    // Rounds up to whole paragraphs: the largest block, 32768 bytes and the two of the count,
    // takes 2049.
    uint16_t envParagraphs = static_cast<uint16_t>((block.size() + 15) / 16);
    uint16_t envSegment    = 0;
    uint16_t psp           = 0;
    uint16_t largest       = 0;
    if (DosAllocate(envParagraphs, envSegment, largest) != 0 ||
        DosAllocate(kPspParagraphs, psp, largest) != 0) {
        return false;
    }
    // Both blocks belong to the program, as DOS gives them at load.
    MemWriteWord(static_cast<uint16_t>(envSegment - 1), 1, psp);
    // The owner is a word at offset 1 of the header paragraph just below each block. It is filled
    // in by hand because the PSP segment is unknown until both allocations are done.
    MemWriteWord(static_cast<uint16_t>(psp - 1), 1, psp);
    DosArenaSetOwner(psp);
    MemWrite({envSegment, 0}, block.data(), static_cast<uint16_t>(block.size()));
    // Stored low byte first, the word becomes the instruction bytes CD 20.
    MemWriteWord(psp, 0x00, 0x20CD);  // INT 20h, the old way back to DOS
    MemWriteWord(psp, 0x02, kArenaEnd);
    MemWriteWord(psp, kPspEnvironment, envSegment);
    uint8_t length = static_cast<uint8_t>(std::min<size_t>(tail.size(), kTailMax));
    MemWriteByte(psp, kPspTail, length);
    MemWrite({psp, kPspTail + 1}, tail.data(), length);
    MemWriteByte(psp, static_cast<uint16_t>(kPspTail + 1 + length), 0x0D);
    g.psp = psp;
    return true;
}

uint16_t DosPsp()
{
    return g.psp;
}

uint16_t DosExecProgram(std::string_view program, FarPtr parameterBlock)
{
    // Cleared on entry, so that a reason left by an earlier call is not reported for this one.
    g.failure = DosExecFailure::None;
    // Only the host's own programs run: a file on a drive (an unpacked
    // archive, say) never does, whatever its name.
    host::ChildSpec child;
    child.program = std::string(program);
    if (!IsHostProgram(child.program)) {
        g.failure = DosExecFailure::NoProgram;
        return kDosErrFileNotFound;
    }

    uint16_t envSegment = MemReadWord(parameterBlock.segment, parameterBlock.offset);
    if (envSegment == 0) {
        envSegment = MemReadWord(g.psp, kPspEnvironment);
    }
    child.env = ReadEnvironment(envSegment);
    // The block holds the tail's offset at 2 and its segment at 4, while FarPtr takes the segment
    // first.
    FarPtr tail{
        MemReadWord(parameterBlock.segment, static_cast<uint16_t>(parameterBlock.offset + 4)),
        MemReadWord(parameterBlock.segment, static_cast<uint16_t>(parameterBlock.offset + 2))};
    uint8_t length = MemReadByte(tail.segment, tail.offset);
    std::string text;
    // The count byte may claim up to 255, so the loop also stops at 126 characters or at a
    // carriage return, whichever comes first.
    for (uint16_t i = 1; i <= length && i <= kTailMax; i++) {
        uint8_t c = MemReadByte(tail.segment, static_cast<uint16_t>(tail.offset + i));
        if (c == 0x0D) {
            break;
        }
        text += static_cast<char>(c);
    }
    child.args = DosSplitTail(text);
    // The child starts in our working directory, which follows the DOS one
    // through the walk; a path text would follow links anew.
    child.workingDirectory.clear();

    // No arguments: a command interpreter for the user, as COMSPEC is run.
    child.interactive = child.args.empty();
    ShellRcFile rc;  // removed once the child has ended, or failed to start
    // Whether the child is interactive was settled above from the caller's own tail, so nothing
    // done to the arguments here can change it.
    ShellPrepareStart(child.program, child.args, child.env, rc);

    int status = PcHost().RunChild(child);
    // Negative values mean that no child ran; zero and above is an exit status, of which the low
    // byte is kept.
    if (status < 0) {
        g.failure = status == host::kChildNoTerminal    ? DosExecFailure::NoTerminal
                    : status == host::kChildUnsupported ? DosExecFailure::NoChildProcesses
                                                        : DosExecFailure::NotStarted;
        return g.failure == DosExecFailure::NoChildProcesses ? kDosErrInvalidFunction
                                                             : kDosErrBadFormat;
    }
    g.returnCode = static_cast<uint8_t>(status);
    return 0;
}

uint8_t DosChildReturnCode()
{
    return g.returnCode;
}

DosExecFailure DosLastExecFailure()
{
    return g.failure;
}

}  // namespace pc
