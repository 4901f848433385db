/*
 * Reads the command tail and the environment through the program's PSP and starts child programs
 * with INT 21h. For a child with settings, BuildChildEnvironment lists the entries that are not
 * replaced, decides what fits, then allocates a block and copies it out. DosExecWithEnvironment
 * places the tail, that environment and the parameter block in emulated memory, makes the call and
 * frees the environment again. The shared lastFailure is cleared at each start and keeps the finer
 * reason until the next one.
 */
#include "dos/exec.h"

#include "dos/runtime_internal.h"
#include "pc/dos_codes.h"
#include "pc/dos_process.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace dos_runtime;

namespace {

ExecFailure lastFailure = ExecFailure::None;

ExecFailure FailureOf(pc::DosExecFailure f)
{
    switch (f) {
    case pc::DosExecFailure::None: return ExecFailure::None;
    case pc::DosExecFailure::NoProgram: return ExecFailure::NoProgram;
    case pc::DosExecFailure::NoTerminal: return ExecFailure::NoTerminal;
    case pc::DosExecFailure::NoChildProcesses: return ExecFailure::NoChildProcesses;
    case pc::DosExecFailure::NotStarted: return ExecFailure::NotStarted;
    }
    return ExecFailure::None;
}

// Compares without regard to case and wants '=' right after the name, so PATH does not match an
// entry PATHS=X. A zero byte ends the comparison before it can run into the next entry.
bool SameName(uint16_t segment, uint16_t offset, std::string_view name)
{
    for (size_t i = 0; i < name.size(); i++) {
        uint8_t c = pc::MemReadByte(segment, static_cast<uint16_t>(offset + i));
        if (c == 0 || UpperAscii(c) != UpperAscii(static_cast<uint8_t>(name[i]))) {
            return false;
        }
    }
    return pc::MemReadByte(segment, static_cast<uint16_t>(offset + name.size())) == '=';
}

constexpr uint16_t kPspEnvironment = 0x2C;
constexpr uint16_t kPspTail        = 0x80;

uint16_t ProgramPsp()
{
    pc::Registers r;
    r.SetAh(pc::kDosFnGetPspToo);
    return Call(r).bx;
}

uint16_t EnvironmentSegment()
{
    // The PSP holds just a segment here, so the entries start at offset 0 of it.
    return pc::MemReadWord(ProgramPsp(), kPspEnvironment);
}

// Length of the zero-terminated string at segment:offset, within the block.
uint16_t EntryLength(uint16_t segment, uint16_t offset)
{
    // The callers take a result of 0 as the end of the environment.
    uint16_t n = 0;
    while (offset + n < kEnvironmentMax &&
           pc::MemReadByte(segment, static_cast<uint16_t>(offset + n)) != 0) {
        n++;
    }
    return n;
}

bool Replaced(uint16_t segment, uint16_t offset, const DosEnvironmentSetting* settings,
              size_t count)
{
    for (size_t i = 0; i < count; i++) {
        if (SameName(segment, offset, settings[i].name)) {
            return true;
        }
    }
    return false;
}

// Leaves `at` just past the text and adds no zero byte, so name, '=' and value can follow one
// another.
void PutBytes(uint16_t segment, uint16_t& at, std::string_view text)
{
    for (char c : text) {
        pc::MemWriteByte(segment, at++, static_cast<uint8_t>(c));
    }
}

// Kept in a child's environment whatever else has to go.
bool Essential(uint16_t segment, uint16_t offset)
{
    return SameName(segment, offset, "COMSPEC") || SameName(segment, offset, "PATH") ||
           SameName(segment, offset, "HOME");
}

struct SourceEntry {
    uint16_t offset = 0;
    uint16_t length = 0;  // without its zero byte
    bool kept       = true;
};

// An entry without '=' gives its whole text.
std::string EntryName(uint16_t segment, const SourceEntry& e)
{
    std::string name;
    for (uint16_t i = 0; i < e.length; i++) {
        auto c = static_cast<char>(pc::MemReadByte(segment, static_cast<uint16_t>(e.offset + i)));
        if (c == '=') {
            break;
        }
        name += c;
    }
    return name;
}

// A copy of the program's environment with the settings in it, in a new
// memory block; 0 when DOS has no memory for it. When the block would pass
// the DOS limit, COMSPEC, PATH and HOME stay, then the settings, then the
// other entries in order while they fit; the names of those left out go to
// `leftOut`.
uint16_t BuildChildEnvironment(const DosEnvironmentSetting* settings, size_t count,
                               std::vector<std::string>& leftOut)
{
    uint16_t source = EnvironmentSegment();
    std::vector<SourceEntry> entries;
    // Entries lie end to end: one of 9 characters at offset 0 has its zero byte at 9, and the next
    // starts at 10. An empty entry closes the list.
    for (uint16_t at = 0; at < kEnvironmentMax;) {
        uint16_t n = EntryLength(source, at);
        if (n == 0) {
            break;
        }
        // A replaced entry is dropped before anything is counted, so its old text takes no room
        // and is not copied beside the new setting.
        if (!Replaced(source, at, settings, count)) {
            entries.push_back({at, n, true});
        }
        at = static_cast<uint16_t>(at + n + 1);
    }
    std::vector<bool> settingKept(count, true);
    uint32_t need = 1;  // the closing zero byte
    // Adds the bytes to `need` when the total stays within 32768. A refusal leaves `need` as it
    // was, so a shorter entry further on can still be taken.
    auto fits     = [&need](uint32_t bytes) {
        if (need + bytes > kEnvironmentMax) {
            return false;
        }
        need += bytes;
        return true;
    };
    // Counted first, so that the settings and the other entries share what these leave.
    for (SourceEntry& e : entries) {
        if (Essential(source, e.offset)) {
            need += e.length + 1u;  // they came from a block of this size
        }
    }
    for (size_t i = 0; i < count; i++) {
        // The 2 stands for the '=' and the zero byte.
        settingKept[i] = fits(static_cast<uint32_t>(std::strlen(settings[i].name) +
                                                    std::strlen(settings[i].value) + 2));
        if (!settingKept[i]) {
            leftOut.emplace_back(settings[i].name);
        }
    }
    for (SourceEntry& e : entries) {
        if (!Essential(source, e.offset)) {
            e.kept = fits(e.length + 1u);
            if (!e.kept) {
                leftOut.push_back(EntryName(source, e));
            }
        }
    }
    pc::Registers r;
    r.SetAh(pc::kDosFnAllocate);
    // Rounds up to whole paragraphs: 17 bytes take 2, and the full 32768 take 2048.
    r.bx = static_cast<uint16_t>((need + 15) / 16);
    r    = Call(r);
    if (r.carry) {
        return 0;
    }
    uint16_t block = r.ax;
    uint16_t out   = 0;
    // The same flags that made up `need` choose what is copied, so the output is just `need` bytes
    // long. Counting and copying must change together, or the writes would pass the end of the
    // block.
    for (const SourceEntry& e : entries) {
        if (e.kept) {
            // Runs up to and including length, to take the zero byte along.
            for (uint16_t i = 0; i <= e.length; i++) {
                pc::MemWriteByte(block, out++,
                                 pc::MemReadByte(source, static_cast<uint16_t>(e.offset + i)));
            }
        }
    }
    for (size_t i = 0; i < count; i++) {
        if (settingKept[i]) {
            PutBytes(block, out, settings[i].name);
            PutBytes(block, out, "=");
            PutBytes(block, out, settings[i].value);
            pc::MemWriteByte(block, out++, 0);
        }
    }
    // A zero byte where another entry would start ends the list.
    pc::MemWriteByte(block, out, 0);
    return block;
}

}  // namespace

// Goes through the tail once and counts a word at its first character. With "/a  /b" and index 2,
// "/a" makes words 1, the blanks clear inWord, and "/b" makes words 2 and is collected. Index 0
// gives an empty result, because words is at least 1 by the time a character could be appended.
ShortString<127> DosParamStr(uint8_t index)
{
    uint16_t psp   = ProgramPsp();
    // The count byte comes from memory, so it is cut to the longest tail before it bounds the
    // scan.
    uint8_t length = std::min(pc::MemReadByte(psp, kPspTail), static_cast<uint8_t>(kTailMax));
    ShortString<127> word;
    uint8_t words = 0;
    bool inWord   = false;
    for (uint16_t i = 1; i <= length; i++) {
        uint8_t c = pc::MemReadByte(psp, static_cast<uint16_t>(kPspTail + i));
        if (c == ' ' || c == '\t' || c == 0x0D) {
            if (inWord && words == index) {
                break;
            }
            inWord = false;
            continue;
        }
        if (!inWord) {
            inWord = true;
            words++;
        }
        if (words == index) {
            word.Append(c);
        }
    }
    return word;
}

ShortString<255> DosGetEnv(std::string_view name)
{
    ShortString<255> value;
    uint16_t segment = EnvironmentSegment();
    for (uint16_t at = 0; at < kEnvironmentMax;) {
        uint16_t n = EntryLength(segment, at);
        if (n == 0) {
            break;
        }
        if (SameName(segment, at, name)) {
            for (uint16_t i = static_cast<uint16_t>(name.size() + 1); i < n; i++) {
                value.Append(pc::MemReadByte(segment, static_cast<uint16_t>(at + i)));
            }
            return value;
        }
        at = static_cast<uint16_t>(at + n + 1);
    }
    return value;
}

uint16_t DosExec(std::string_view path, std::string_view tail)
{
    std::vector<std::string> leftOut;
    // Without settings the environment segment stays 0, which makes DOS give the child a copy of
    // the program's own environment.
    return DosExecWithEnvironment(path, tail, nullptr, 0, leftOut);
}

uint16_t DosExecWithEnvironment(std::string_view path, std::string_view tail,
                                const DosEnvironmentSetting* settings, size_t count,
                                std::vector<std::string>& leftOut)
{
    leftOut.clear();
    lastFailure = ExecFailure::None;
    EnsureReady();
    // Both are cut before anything is stored: the length byte, 126 characters and the carriage
    // return just fill the 128-byte tail buffer.
    path = path.substr(0, path.size() < kPathMax ? path.size() : kPathMax);
    tail = tail.substr(0, tail.size() < kTailMax ? tail.size() : kTailMax);
    // The tail as DOS takes it: its length, the text, a carriage return.
    pc::MemWriteByte(rt.tail.segment, rt.tail.offset, static_cast<uint8_t>(tail.size()));
    pc::MemWrite({rt.tail.segment, static_cast<uint16_t>(rt.tail.offset + 1)}, tail.data(),
                 static_cast<uint16_t>(tail.size()));
    pc::MemWriteByte(rt.tail.segment, static_cast<uint16_t>(rt.tail.offset + 1 + tail.size()), kCr);
    uint16_t environment = 0;
    if (count > 0) {
        environment = BuildChildEnvironment(settings, count, leftOut);
        if (environment == 0) {
            return 8;  // not enough memory
        }
    }
    // Words are stored low byte first: the environment segment, then the offset and segment of the
    // tail. The last eight bytes, the two FCB pointers, stay zero.
    std::array<uint8_t, kParamBlockBytes> block{};
    block[0] = static_cast<uint8_t>(environment);
    block[1] = static_cast<uint8_t>(environment >> 8);
    block[2] = static_cast<uint8_t>(rt.tail.offset);
    block[3] = static_cast<uint8_t>(rt.tail.offset >> 8);
    block[4] = static_cast<uint8_t>(rt.tail.segment);
    block[5] = static_cast<uint8_t>(rt.tail.segment >> 8);
    pc::MemWrite(rt.paramBlock, block.data(), kParamBlockBytes);
    pc::Registers r;
    // AL 0 asks DOS to load the program and run it.
    r.SetAl(0);
    r.es           = rt.paramBlock.segment;
    r.bx           = rt.paramBlock.offset;
    uint16_t error = NameCall(pc::kDosFnExec, path, r);
    // The finer reason is fetched for an error alone, so a child that ran leaves None.
    if (error != 0) {
        lastFailure = FailureOf(pc::DosLastExecFailure());
    }
    // DOS gives the child a copy of its own, so this block is freed whether the call worked or
    // not.
    if (environment != 0) {
        pc::Registers f;
        f.SetAh(pc::kDosFnFree);
        f.es = environment;
        Call(f);
    }
    return error;
}

ExecFailure DosLastExecFailure()
{
    return lastFailure;
}

void DosSwapVectors()
{
    // Nothing to swap here: the PC runs no handlers of its own in the
    // child's place, and the host hands the terminal over for the child.
}
