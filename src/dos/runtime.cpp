#include "dos/runtime.h"

#include "pc/interrupts.h"
#include "pc/memory.h"

#include <array>
#include <cstring>

namespace {

constexpr uint16_t kTextBufferBytes = 128;
constexpr size_t kTextBufferCount   = 8;
constexpr size_t kDtaCount          = 8;
constexpr uint16_t kDtaBytes        = 43;
constexpr uint16_t kNameBytes       = 256;
constexpr uint16_t kTransferBytes   = 4096;
constexpr uint16_t kTailBytes       = 128;
constexpr uint16_t kParamBlockBytes = 14;
constexpr size_t kPathMax           = 79;
constexpr size_t kTailMax           = 126;
constexpr uint16_t kEnvironmentMax  = 32768;

// Run-time error codes beside the DOS ones, as the programs' run time numbers them.
constexpr uint16_t kErrDiskWrite     = 101;
constexpr uint16_t kErrInvalidNumber = 106;

constexpr uint8_t kCtrlZ = 26;
constexpr uint8_t kCr    = 13;
constexpr uint8_t kLf    = 10;

constexpr uint8_t kNumberMaxBytes         = 32;
constexpr uint16_t kDosErrInvalidFunction = 1;

struct RuntimeState {
    bool ready          = false;
    uint16_t lastResult = 0;
    pc::FarPtr name;   // first zero-terminated name
    pc::FarPtr name2;  // the new name of a rename
    pc::FarPtr transfer;
    pc::FarPtr tail;
    pc::FarPtr paramBlock;
    std::array<pc::FarPtr, kTextBufferCount> textBuffers{};
    std::array<bool, kTextBufferCount> textBufferUsed{};
    std::array<pc::FarPtr, kDtaCount> dtas{};
    size_t nextDta = 0;
};

RuntimeState rt;

void EnsureReady()
{
    if (!rt.ready) {
        DosRuntimeInit();
    }
}

void Record(uint16_t code)
{
    if (code != 0 && rt.lastResult == 0) {
        rt.lastResult = code;
    }
}

// Copies a name into a name buffer with its zero byte, cut to 255 characters.
void PutName(pc::FarPtr buffer, std::string_view text)
{
    uint16_t n = static_cast<uint16_t>(text.size() < kNameBytes - 1 ? text.size() : kNameBytes - 1);
    pc::MemWrite(buffer, text.data(), n);
    pc::MemWriteByte(buffer.segment, static_cast<uint16_t>(buffer.offset + n), 0);
}

pc::Registers Call(pc::Registers regs)
{
    pc::Interrupt(0x21, regs);
    return regs;
}

uint16_t ErrorOf(const pc::Registers& r)
{
    return r.carry ? r.ax : 0;
}

// 0 = A:.
uint8_t CurrentDrive()
{
    pc::Registers r;
    r.SetAh(0x19);
    return Call(r).al();
}

uint16_t NameCall(uint8_t function, std::string_view name, pc::Registers r = {})
{
    EnsureReady();
    PutName(rt.name, name);
    r.SetAh(function);
    r.ds = rt.name.segment;
    r.dx = rt.name.offset;
    return ErrorOf(Call(r));
}

uint8_t UpperAscii(uint8_t c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

void SetDta(pc::FarPtr dta)
{
    pc::Registers r;
    r.SetAh(0x1A);
    r.ds = dta.segment;
    r.dx = dta.offset;
    Call(r);
}

// Attribute at 15h, size at 1Ah, the zero-terminated name at 1Eh.
void ReadRecord(SearchRec& rec)
{
    auto at  = [&rec](uint16_t offset) { return static_cast<uint16_t>(rec.dta.offset + offset); };
    rec.attr = pc::MemReadByte(rec.dta.segment, at(0x15));
    rec.size = pc::MemReadWord(rec.dta.segment, at(0x1A)) |
               (static_cast<uint32_t>(pc::MemReadWord(rec.dta.segment, at(0x1C))) << 16);
    rec.name = ShortString<12>();
    for (uint16_t i = 0; i < 12; i++) {
        uint8_t c = pc::MemReadByte(rec.dta.segment, at(static_cast<uint16_t>(0x1E + i)));
        if (c == 0) {
            break;
        }
        rec.name.Append(c);
    }
}

// ---- Text files ----

void ReleaseBuffer(TextFile& f)
{
    for (size_t i = 0; i < kTextBufferCount; i++) {
        if (rt.textBufferUsed[i] && rt.textBuffers[i].segment == f.buffer.segment &&
            rt.textBuffers[i].offset == f.buffer.offset) {
            rt.textBufferUsed[i] = false;
        }
    }
    f.buffer = {};
}

bool TakeBuffer(TextFile& f)
{
    for (size_t i = 0; i < kTextBufferCount; i++) {
        if (!rt.textBufferUsed[i]) {
            rt.textBufferUsed[i] = true;
            f.buffer             = rt.textBuffers[i];
            return true;
        }
    }
    return false;
}

void Fail(TextFile& f, uint16_t code)
{
    f.failed = true;
    Record(code);
}

void StartText(TextFile& f, std::string_view name, bool writing)
{
    EnsureReady();
    if (f.open) {
        TextClose(f);
    }
    f = TextFile{};
    pc::Registers r;
    if (writing) {
        r.cx = 0;  // attributes of a new file
    } else {
        r.SetAl(0);  // read only
    }
    PutName(rt.name, name);
    r.SetAh(writing ? 0x3C : 0x3D);
    r.ds = rt.name.segment;
    r.dx = rt.name.offset;
    r    = Call(r);
    if (r.carry) {
        Fail(f, r.ax);
        return;
    }
    f.handle = r.ax;
    if (!TakeBuffer(f)) {
        pc::Registers c;
        c.SetAh(0x3E);
        c.bx = f.handle;
        Call(c);
        Fail(f, 4);  // too many open files
        return;
    }
    f.open    = true;
    f.writing = writing;
}

// The next byte without taking it; 26 at the end, on a failed or closed
// file, or on a file open for writing.
uint8_t Peek(TextFile& f)
{
    if (!f.open || f.failed || f.writing) {
        return kCtrlZ;
    }
    if (f.bufferPos >= f.bufferEnd) {
        pc::Registers r;
        r.SetAh(0x3F);
        r.bx        = f.handle;
        r.cx        = kTextBufferBytes;
        r.ds        = f.buffer.segment;
        r.dx        = f.buffer.offset;
        r           = Call(r);
        f.bufferPos = 0;
        f.bufferEnd = 0;
        if (r.carry) {
            Fail(f, r.ax);
            return kCtrlZ;
        }
        f.bufferEnd = r.ax;
        if (f.bufferEnd == 0) {
            return kCtrlZ;
        }
    }
    return pc::MemReadByte(f.buffer.segment, static_cast<uint16_t>(f.buffer.offset + f.bufferPos));
}

void Flush(TextFile& f)
{
    if (f.bufferPos == 0) {
        return;
    }
    pc::Registers r;
    r.SetAh(0x40);
    r.bx = f.handle;
    r.cx = f.bufferPos;
    r.ds = f.buffer.segment;
    r.dx = f.buffer.offset;
    r    = Call(r);
    if (r.carry) {
        Fail(f, r.ax);
    } else if (r.ax < f.bufferPos) {
        Fail(f, kErrDiskWrite);  // the disk is full
    }
    f.bufferPos = 0;
}

bool Writable(const TextFile& f)
{
    return f.open && f.writing && !f.failed;
}

int DigitValue(uint8_t c, bool hex)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    uint8_t u = UpperAscii(c);
    if (hex && u >= 'A' && u <= 'F') {
        return u - 'A' + 10;
    }
    return -1;
}

// An optional sign, then decimal digits or "$" and hexadecimal digits, as
// the numbers of a text file are written. False for anything else, and for
// a value beyond 32 bits.
bool ParseNumber(const uint8_t* text, uint8_t length, int32_t& value)
{
    uint8_t i     = 0;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        i++;
    }
    bool hex = i < length && text[i] == '$';
    if (hex) {
        i++;
    }
    if (i >= length) {
        return false;
    }
    uint64_t magnitude = 0;
    uint64_t limit     = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    for (; i < length; i++) {
        int d = DigitValue(text[i], hex);
        if (d < 0) {
            return false;
        }
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(d);
        if (magnitude > limit) {
            return false;
        }
    }
    uint32_t bits = static_cast<uint32_t>(magnitude);
    if (negative) {
        bits = 0u - bits;
    }
    value = static_cast<int32_t>(bits);
    return true;
}

void WriteRaw(TextFile& f, const uint8_t* bytes, size_t n)
{
    for (size_t i = 0; i < n && Writable(f); i++) {
        pc::MemWriteByte(f.buffer.segment, static_cast<uint16_t>(f.buffer.offset + f.bufferPos),
                         bytes[i]);
        f.bufferPos++;
        if (f.bufferPos >= kTextBufferBytes) {
            Flush(f);
        }
    }
}

uint16_t SeekCall(const ByteFile& f, uint8_t origin, uint32_t offset, uint32_t& position)
{
    pc::Registers r;
    r.SetAh(0x42);
    r.SetAl(origin);
    r.bx     = f.handle;
    r.cx     = static_cast<uint16_t>(offset >> 16);
    r.dx     = static_cast<uint16_t>(offset);
    r        = Call(r);
    position = (static_cast<uint32_t>(r.dx) << 16) | r.ax;
    return ErrorOf(r);
}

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

uint16_t EnvironmentSegment()
{
    pc::Registers r;
    r.SetAh(0x62);
    uint16_t psp = Call(r).bx;
    return pc::MemReadWord(psp, 0x2C);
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

void DosRuntimeInit()
{
    rt            = RuntimeState{};
    rt.name       = pc::MemReserveData(kNameBytes);
    rt.name2      = pc::MemReserveData(kNameBytes);
    rt.transfer   = pc::MemReserveData(kTransferBytes);
    rt.tail       = pc::MemReserveData(kTailBytes);
    rt.paramBlock = pc::MemReserveData(kParamBlockBytes);
    for (pc::FarPtr& b : rt.textBuffers) {
        b = pc::MemReserveData(kTextBufferBytes);
    }
    for (pc::FarPtr& d : rt.dtas) {
        d = pc::MemReserveData(kDtaBytes);
    }
    rt.ready = true;
}

uint16_t DosLastResult()
{
    uint16_t code = rt.lastResult;
    rt.lastResult = 0;
    return code;
}

ShortString<79> DosCurrentDirectory()
{
    EnsureReady();
    uint8_t drive = CurrentDrive();
    pc::Registers r;
    r.SetAh(0x47);
    r.SetDl(0);
    r.ds = rt.name.segment;
    r.si = rt.name.offset;
    Call(r);
    ShortString<79> text;
    text.Append(static_cast<uint8_t>('A' + drive));
    text.Append(":\\");
    for (uint16_t i = 0; i < kNameBytes; i++) {
        uint8_t c = pc::MemReadByte(rt.name.segment, static_cast<uint16_t>(rt.name.offset + i));
        if (c == 0) {
            break;
        }
        text.Append(c);
    }
    return text;
}

uint16_t DosChangeDirectory(std::string_view name)
{
    EnsureReady();
    if (name.empty()) {
        Record(kDosErrPathNotFound);
        return kDosErrPathNotFound;
    }
    if (name.size() >= 2 && name[1] == ':') {
        uint8_t wanted = static_cast<uint8_t>(UpperAscii(static_cast<uint8_t>(name[0])) - 'A');
        uint8_t before = CurrentDrive();
        pc::Registers r;
        r.SetAh(0x0E);
        r.SetDl(wanted);
        Call(r);
        if (CurrentDrive() != wanted) {
            Record(kDosErrInvalidDrive);
            return kDosErrInvalidDrive;
        }
        if (name.size() == 2) {
            return 0;
        }
        uint16_t error = NameCall(0x3B, name);
        if (error != 0) {
            // A failed change leaves the drive as it was, too.
            pc::Registers back;
            back.SetAh(0x0E);
            back.SetDl(before);
            Call(back);
            Record(error);
        }
        return error;
    }
    uint16_t error = NameCall(0x3B, name);
    Record(error);
    return error;
}

int32_t DosDiskSize(uint8_t drive)
{
    pc::Registers r;
    r.SetAh(0x36);
    r.SetDl(drive);
    r = Call(r);
    if (r.ax == 0xFFFF) {
        return -1;
    }
    // DOS sizes are signed 32-bit: a large disk shows as the largest size.
    uint64_t bytes = uint64_t{r.ax} * r.cx * r.dx;
    return static_cast<int32_t>(bytes > 0x7FFFFFFF ? 0x7FFFFFFF : bytes);
}

uint16_t DosDeleteFile(std::string_view name)
{
    uint16_t error = NameCall(0x41, name);
    Record(error);
    return error;
}

uint16_t DosRenameFile(std::string_view from, std::string_view to)
{
    EnsureReady();
    PutName(rt.name2, to);
    pc::Registers r;
    r.es           = rt.name2.segment;
    r.di           = rt.name2.offset;
    uint16_t error = NameCall(0x56, from, r);
    Record(error);
    return error;
}

uint16_t DosFindFirst(std::string_view mask, uint8_t attributes, SearchRec& rec)
{
    EnsureReady();
    if (rec.dta.segment == 0) {
        // Each record has a transfer area of its own, so searches can nest.
        rec.dta    = rt.dtas[rt.nextDta];
        rt.nextDta = (rt.nextDta + 1) % kDtaCount;
    }
    SetDta(rec.dta);
    pc::Registers r;
    r.cx           = attributes;
    uint16_t error = NameCall(0x4E, mask, r);
    if (error == 0) {
        ReadRecord(rec);
    }
    return error;
}

uint16_t DosFindNext(SearchRec& rec)
{
    if (rec.dta.segment == 0) {
        return kDosErrNoMoreFiles;
    }
    SetDta(rec.dta);
    pc::Registers r;
    r.SetAh(0x4F);
    uint16_t error = ErrorOf(Call(r));
    if (error == 0) {
        ReadRecord(rec);
    }
    return error;
}

void TextReset(TextFile& f, std::string_view name)
{
    StartText(f, name, false);
}

void TextRewrite(TextFile& f, std::string_view name)
{
    StartText(f, name, true);
}

void TextClose(TextFile& f)
{
    if (!f.open) {
        return;
    }
    if (f.writing && !f.failed) {
        Flush(f);
    }
    pc::Registers r;
    r.SetAh(0x3E);
    r.bx = f.handle;
    Record(ErrorOf(Call(r)));
    ReleaseBuffer(f);
    f.open = false;
}

uint8_t TextReadByte(TextFile& f)
{
    uint8_t c = Peek(f);
    if (c != kCtrlZ) {
        f.bufferPos++;
    }
    return c;  // a Ctrl-Z is the end and stays where it is
}

bool TextEof(TextFile& f)
{
    return Peek(f) == kCtrlZ;
}

bool TextEoln(TextFile& f)
{
    uint8_t c = Peek(f);
    return c == kCtrlZ || c == kCr;
}

void TextSkipLineEnd(TextFile& f)
{
    for (;;) {
        uint8_t c = TextReadByte(f);
        if (c == kCtrlZ) {
            return;
        }
        if (c == kCr) {
            if (Peek(f) == kLf) {
                f.bufferPos++;
            }
            return;
        }
    }
}

int32_t TextReadNumber(TextFile& f)
{
    uint8_t c = Peek(f);
    while (c <= 32 && c != kCtrlZ) {
        f.bufferPos++;
        c = Peek(f);
    }
    std::array<uint8_t, kNumberMaxBytes> text{};
    uint8_t length = 0;
    while (length < kNumberMaxBytes && c > 32) {
        text[length++] = c;
        f.bufferPos++;
        c = Peek(f);
    }
    int32_t value = 0;
    if (f.failed) {
        return 0;
    }
    if (!ParseNumber(text.data(), length, value)) {
        Fail(f, kErrInvalidNumber);  // and every later read yields nothing
        return 0;
    }
    return value;
}

ShortString<255> TextReadLine(TextFile& f)
{
    ShortString<255> line;
    while (line.length < 255) {
        uint8_t c = Peek(f);
        if (c == kCtrlZ || c == kCr) {
            break;
        }
        line.Append(c);
        f.bufferPos++;
    }
    return line;
}

void TextWrite(TextFile& f, std::string_view text)
{
    WriteRaw(f, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void TextWriteNumber(TextFile& f, int32_t value)
{
    char digits[12];
    int n = 0;
    uint32_t magnitude =
        value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        digits[n++] = '-';
    }
    char text[12];
    for (int i = 0; i < n; i++) {
        text[i] = digits[n - 1 - i];
    }
    TextWrite(f, std::string_view(text, static_cast<size_t>(n)));
}

void TextWriteLn(TextFile& f)
{
    TextWrite(f, "\r\n");
}

uint16_t ByteOpen(ByteFile& f, std::string_view name)
{
    if (f.open) {
        ByteClose(f);
    }
    f = ByteFile{};
    pc::Registers r;
    r.SetAl(0);  // read only: a read-only file can be looked at too
    EnsureReady();
    PutName(rt.name, name);
    r.SetAh(0x3D);
    r.ds = rt.name.segment;
    r.dx = rt.name.offset;
    r    = Call(r);
    if (r.carry) {
        Record(r.ax);
        return r.ax;
    }
    f.handle = r.ax;
    f.open   = true;
    return 0;
}

int32_t ByteSize(ByteFile& f)
{
    if (!f.open) {
        Record(kDosErrInvalidHandle);
        return 0;
    }
    uint32_t here    = 0;
    uint32_t end     = 0;
    uint32_t ignored = 0;
    uint16_t error   = SeekCall(f, 1, 0, here);
    if (error == 0) {
        error = SeekCall(f, 2, 0, end);
    }
    if (error == 0) {
        error = SeekCall(f, 0, here, ignored);
    }
    if (error != 0) {
        Record(error);
        return 0;
    }
    return static_cast<int32_t>(end > 0x7FFFFFFF ? 0x7FFFFFFF : end);
}

uint16_t ByteSeek(ByteFile& f, int32_t position)
{
    if (!f.open) {
        Record(kDosErrInvalidHandle);
        return kDosErrInvalidHandle;
    }
    if (position < 0) {
        Record(kDosErrInvalidFunction);
        return kDosErrInvalidFunction;
    }
    uint32_t at    = 0;
    uint16_t error = SeekCall(f, 0, static_cast<uint32_t>(position), at);
    Record(error);
    return error;
}

uint16_t ByteRead(ByteFile& f, uint8_t* to, uint16_t count, uint16_t& got)
{
    got = 0;
    if (!f.open) {
        Record(kDosErrInvalidHandle);
        return kDosErrInvalidHandle;
    }
    EnsureReady();
    while (got < count) {
        uint16_t want =
            static_cast<uint16_t>(count - got < kTransferBytes ? count - got : kTransferBytes);
        pc::Registers r;
        r.SetAh(0x3F);
        r.bx = f.handle;
        r.cx = want;
        r.ds = rt.transfer.segment;
        r.dx = rt.transfer.offset;
        r    = Call(r);
        if (r.carry) {
            Record(r.ax);
            return r.ax;
        }
        pc::MemRead(rt.transfer, to + got, r.ax);
        got = static_cast<uint16_t>(got + r.ax);
        if (r.ax < want) {
            break;  // the end of the file
        }
    }
    return 0;
}

void ByteClose(ByteFile& f)
{
    if (!f.open) {
        return;
    }
    pc::Registers r;
    r.SetAh(0x3E);
    r.bx = f.handle;
    Record(ErrorOf(Call(r)));
    f.open = false;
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

uint16_t DosVersion()
{
    pc::Registers r;
    r.SetAh(0x30);
    return Call(r).ax;
}
