/*
 * Moves text between DOS file handles and 128-byte buffers in emulated memory, one from a shared
 * pool for each open file. StartText opens or creates the file and takes a buffer; TextClose
 * writes what is left and gives the buffer back. Reading goes through Peek, which refills the
 * buffer but leaves the byte in place, so its callers advance bufferPos themselves. Writing goes
 * through WriteRaw and Flush, where bufferPos counts the bytes waiting. Fail marks the file, after
 * which reads see Ctrl-Z and writes do nothing.
 */
#include "dos/text_file.h"

#include "dos/runtime_internal.h"

#include <cstring>

using namespace dos_runtime;

namespace {

void ReleaseBuffer(TextFile& f)
{
    for (size_t i = 0; i < kTextBufferCount; i++) {
        // The file keeps no pool index, so its buffer is found again by address.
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

// The flag stops this one file, while the code waits for DosLastResult. Taking the code does not
// clear the flag.
void Fail(TextFile& f, uint16_t code)
{
    f.failed = true;
    Record(code);
}

void StartText(TextFile& f, std::string_view name, uint8_t function)
{
    bool writing = function != pc::kDosFnOpen;
    EnsureReady();
    // Closed before the reset below, which would otherwise lose the old handle and buffer.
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
    r = DosCallWithName(function, rt.name, name, r);
    if (r.carry) {
        Fail(f, r.ax);
        return;
    }
    f.handle = r.ax;
    // With all the buffers taken, the new handle is closed here, because f.open is still false and
    // TextClose would pass the file by.
    if (!TakeBuffer(f)) {
        pc::Registers c;
        c.SetAh(pc::kDosFnClose);
        c.bx = f.handle;
        Call(c);
        Fail(f, pc::kDosErrTooManyOpenFiles);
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
        // The limit is tested just before a refill, so a read can go past it within one block:
        // with a limit of 100 the first read still asks for 128 bytes. A limit of 0 means none.
        if (f.readLimit != 0 && f.bytesRead >= f.readLimit) {
            return kCtrlZ;
        }
        pc::Registers r;
        r.SetAh(pc::kDosFnRead);
        r.bx        = f.handle;
        r.cx        = kTextBufferBytes;
        r.ds        = f.buffer.segment;
        r.dx        = f.buffer.offset;
        r           = Call(r);
        // Emptied before the result is looked at, so a failed read leaves no old bytes to hand
        // out.
        f.bufferPos = 0;
        f.bufferEnd = 0;
        if (r.carry) {
            Fail(f, r.ax);
            return kCtrlZ;
        }
        f.bufferEnd = r.ax;
        f.bytesRead += r.ax;
        // DOS reports the end of the file as a read of 0 bytes without an error.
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
    r.SetAh(pc::kDosFnWrite);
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
    // The bytes are dropped after a failure too and are not tried again.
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
    // Decimal numbers keep to the signed 32-bit range, which reaches one further below zero, to
    // -2147483648. Hexadecimal may use all 32 bits, so $FFFFFFFF is accepted and gives -1.
    uint64_t limit     = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    for (; i < length; i++) {
        int d = DigitValue(text[i], hex);
        if (d < 0) {
            return false;
        }
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(d);
        // Tested after each digit, so the 64-bit magnitude cannot overflow however long the text
        // is.
        if (magnitude > limit) {
            return false;
        }
    }
    uint32_t bits = static_cast<uint32_t>(magnitude);
    // Negating the unsigned value avoids a signed overflow: 80000000h turns into itself and is
    // then read as -2147483648.
    if (negative) {
        bits = 0u - bits;
    }
    value = static_cast<int32_t>(bits);
    return true;
}

void WriteRaw(TextFile& f, const uint8_t* bytes, size_t n)
{
    // Writable is asked again for each byte, because a Flush inside the loop can fail the file.
    for (size_t i = 0; i < n && Writable(f); i++) {
        pc::MemWriteByte(f.buffer.segment, static_cast<uint16_t>(f.buffer.offset + f.bufferPos),
                         bytes[i]);
        f.bufferPos++;
        // A full buffer is written at once, so there is room when the next byte comes.
        if (f.bufferPos >= kTextBufferBytes) {
            Flush(f);
        }
    }
}

}  // namespace

void TextReset(TextFile& f, std::string_view name)
{
    StartText(f, name, pc::kDosFnOpen);
}

void TextRewrite(TextFile& f, std::string_view name)
{
    StartText(f, name, pc::kDosFnCreate);
}

// Tries up to 100 extensions with the DOS function that refuses an existing file, so testing a
// name and taking it are one step. On return `name` holds the last one tried, also after a
// failure.
void TextCreateTemporary(TextFile& f, std::string_view base, ShortString<79>& name)
{
    constexpr uint16_t kErrFileExists = 80;
    constexpr int kNames              = 100;  // ".$$$", then ".$$1" to ".$99"
    for (int n = 0; n < kNames; n++) {
        char ext[] = ".$$$";
        if (n > 0) {
            // For n = 7 the extension is .$$7, and for n = 42 it is .$42.
            ext[3] = static_cast<char>('0' + n % 10);
            if (n >= 10) {
                ext[2] = static_cast<char>('0' + n / 10);
            }
        }
        name.Assign(base);
        name.Append(ext);
        StartText(f, name.View(), pc::kDosFnCreateNew);
        if (!f.failed) {
            return;
        }
        uint16_t error = DosLastResult();  // a taken name is no failure while others remain
        // Taking the result cleared it, so an error that ends the attempts is recorded again. Any
        // error but a taken name ends them at once.
        if (error != kErrFileExists || n + 1 == kNames) {
            Record(error);
            return;
        }
    }
}

void TextClose(TextFile& f)
{
    if (!f.open) {
        return;
    }
    // The last, partly filled buffer has to be written while the handle is still open.
    if (f.writing && !f.failed) {
        Flush(f);
    }
    pc::Registers r;
    r.SetAh(pc::kDosFnClose);
    r.bx = f.handle;
    // An error in closing is recorded, but the buffer goes back to the pool all the same.
    Record(ErrorOf(Call(r)));
    ReleaseBuffer(f);
    f.open = false;
}

uint8_t TextReadByte(TextFile& f)
{
    uint8_t c = Peek(f);
    // Peek returns Ctrl-Z also when the buffer holds nothing, so the position moves for other
    // bytes alone.
    if (c != kCtrlZ) {
        f.bufferPos++;
    }
    return c;  // a Ctrl-Z is the end and stays where it is
}

bool TextEof(TextFile& f)
{
    return Peek(f) == kCtrlZ;
}

// A carriage return ends a line; a line feed by itself does not.
bool TextEoln(TextFile& f)
{
    uint8_t c = Peek(f);
    return c == kCtrlZ || c == kCr;
}

// Passes over the rest of the line, its carriage return and a line feed if one follows. Peek
// refills the buffer when needed, so a pair split between two blocks is still taken whole.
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

// Skips blanks, control characters and line ends, then collects up to 32 characters. Ctrl-Z is
// below 33 and so ends the collecting. With nothing left to read the text is empty, and asking for
// a number at the end of the file fails with 106.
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
    // A read error has recorded its own code and may have cut the text short, so nothing is
    // parsed.
    if (f.failed) {
        return 0;
    }
    if (!ParseNumber(text.data(), length, value)) {
        Fail(f, kErrInvalidNumber);  // and every later read yields nothing
        return 0;
    }
    return value;
}

// Stops in front of the carriage return, so TextSkipLineEnd has to follow; without it the next
// call gives an empty line. Of a line longer than 255 characters the rest stays for the next read.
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
    // The unsigned negation gives 2147483648 for the lowest value, which int32_t cannot hold.
    uint32_t magnitude =
        value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    // Digits come out lowest first and are turned round below; testing at the end gives 0 its one
    // digit. The longest text, -2147483648, has 11 characters and fits the arrays.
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
