#include "dos/exec.h"

#include "dos/runtime_internal.h"

#include <algorithm>
#include <cstring>

using namespace dos_runtime;

namespace {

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
    r.SetAh(0x62);
    return Call(r).bx;
}

uint16_t EnvironmentSegment()
{
    return pc::MemReadWord(ProgramPsp(), kPspEnvironment);
}

// Length of the zero-terminated string at segment:offset, within the block.
uint16_t EntryLength(uint16_t segment, uint16_t offset)
{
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

void PutBytes(uint16_t segment, uint16_t& at, std::string_view text)
{
    for (char c : text) {
        pc::MemWriteByte(segment, at++, static_cast<uint8_t>(c));
    }
}

// A copy of the program's environment with the settings in it, in a new
// memory block; 0 when there is no room.
uint16_t BuildChildEnvironment(const DosEnvironmentSetting* settings, size_t count)
{
    uint16_t source = EnvironmentSegment();
    uint32_t need   = 1;
    for (uint16_t at = 0; at < kEnvironmentMax;) {
        uint16_t n = EntryLength(source, at);
        if (n == 0) {
            break;
        }
        need += n + 1u;
        at = static_cast<uint16_t>(at + n + 1);
    }
    for (size_t i = 0; i < count; i++) {
        need += std::strlen(settings[i].name) + std::strlen(settings[i].value) + 2;
    }
    if (need > kEnvironmentMax) {
        return 0;
    }
    pc::Registers r;
    r.SetAh(0x48);
    r.bx = static_cast<uint16_t>((need + 15) / 16);
    r    = Call(r);
    if (r.carry) {
        return 0;
    }
    uint16_t block = r.ax;
    uint16_t out   = 0;
    for (uint16_t at = 0; at < kEnvironmentMax;) {
        uint16_t n = EntryLength(source, at);
        if (n == 0) {
            break;
        }
        if (!Replaced(source, at, settings, count)) {
            for (uint16_t i = 0; i <= n; i++) {
                pc::MemWriteByte(block, out++,
                                 pc::MemReadByte(source, static_cast<uint16_t>(at + i)));
            }
        }
        at = static_cast<uint16_t>(at + n + 1);
    }
    for (size_t i = 0; i < count; i++) {
        PutBytes(block, out, settings[i].name);
        PutBytes(block, out, "=");
        PutBytes(block, out, settings[i].value);
        pc::MemWriteByte(block, out++, 0);
    }
    pc::MemWriteByte(block, out, 0);
    return block;
}

}  // namespace

ShortString<127> DosParamStr(uint8_t index)
{
    uint16_t psp   = ProgramPsp();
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
    return DosExecWithEnvironment(path, tail, nullptr, 0);
}

uint16_t DosExecWithEnvironment(std::string_view path, std::string_view tail,
                                const DosEnvironmentSetting* settings, size_t count)
{
    EnsureReady();
    path = path.substr(0, path.size() < kPathMax ? path.size() : kPathMax);
    tail = tail.substr(0, tail.size() < kTailMax ? tail.size() : kTailMax);
    // The tail as DOS takes it: its length, the text, a carriage return.
    pc::MemWriteByte(rt.tail.segment, rt.tail.offset, static_cast<uint8_t>(tail.size()));
    pc::MemWrite({rt.tail.segment, static_cast<uint16_t>(rt.tail.offset + 1)}, tail.data(),
                 static_cast<uint16_t>(tail.size()));
    pc::MemWriteByte(rt.tail.segment, static_cast<uint16_t>(rt.tail.offset + 1 + tail.size()), kCr);
    uint16_t environment = 0;
    if (count > 0) {
        environment = BuildChildEnvironment(settings, count);
        if (environment == 0) {
            return 8;  // not enough memory
        }
    }
    std::array<uint8_t, kParamBlockBytes> block{};
    block[0] = static_cast<uint8_t>(environment);
    block[1] = static_cast<uint8_t>(environment >> 8);
    block[2] = static_cast<uint8_t>(rt.tail.offset);
    block[3] = static_cast<uint8_t>(rt.tail.offset >> 8);
    block[4] = static_cast<uint8_t>(rt.tail.segment);
    block[5] = static_cast<uint8_t>(rt.tail.segment >> 8);
    pc::MemWrite(rt.paramBlock, block.data(), kParamBlockBytes);
    pc::Registers r;
    r.SetAl(0);
    r.es           = rt.paramBlock.segment;
    r.bx           = rt.paramBlock.offset;
    uint16_t error = NameCall(0x4B, path, r);
    if (environment != 0) {
        pc::Registers f;
        f.SetAh(0x49);
        f.es = environment;
        Call(f);
    }
    return error;
}

void DosSwapVectors()
{
    // Nothing to swap here: the PC runs no handlers of its own in the
    // child's place, and the host hands the terminal over for the child.
}
