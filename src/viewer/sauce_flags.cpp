/*
 * Reads the SAUCE record in a file's last 128 bytes, turns it into display wishes, and switches
 * the VGA to them and back. SauceDisplayOfFile joins reading and judging: SauceReadRecord only
 * fetches bytes, and SauceDisplayOf decides whether they form a usable record. A failure on the
 * way yields a default SauceDisplay, for which SauceApplyDisplay and SauceUndoDisplay leave the
 * hardware alone.
 */
#include "viewer/sauce_flags.h"

#include "dos/byte_file.h"
#include "dos/runtime.h"
#include "pc/interrupts.h"
#include "pc/ports.h"

#include <cstring>

namespace {

// Field offsets of the record.
constexpr int kFieldFileSize = 90;  // 32-bit little-endian: the bytes before the EOF mark
constexpr int kFieldDataType = 94;
constexpr int kFieldFileType = 95;
constexpr int kFieldFlags    = 105;
constexpr int kFieldFontName = 106;  // 22 bytes, zero-padded
constexpr int kFontNameBytes = 22;

constexpr uint8_t kDataTypeCharacter = 1;
constexpr uint8_t kFileTypeLastText  = 2;  // ASCII 0, ANSI 1, ANSiMation 2
constexpr uint8_t kFlagIce           = 0x01;
constexpr uint8_t kFlagsDefined      = 0x1F;  // bits 5-7 are reserved
constexpr int kSpacingShift          = 1;
constexpr uint8_t kSpacingEight      = 1;  // 01: 8 pixels; 10: 9 pixels; 00: no preference
constexpr uint8_t kSpacingUndefined  = 3;

constexpr uint8_t kIntVideo        = 0x10;
constexpr uint8_t kSeqSyncReset    = 0x01;  // reset register: bit 1 clear, sequencer halted
constexpr uint8_t kSeqRunning      = 0x03;
constexpr uint8_t kSeqClockingMode = 0x01;
constexpr uint8_t kSeqEightDots    = 0x01;  // clocking mode bit 0

// INT 10h AX=1003h: BL 0 makes attribute bit 7 background intensity, 1 blink.
void SetBlink(bool on)
{
    pc::Registers r;
    r.ax = 0x1003;
    r.SetBl(on ? 1 : 0);
    pc::Interrupt(kIntVideo, r);
}

// The sequencer's dot clock, held in synchronous reset while it changes.
void SetEightDots(bool on)
{
    auto seq = [](uint8_t index, uint8_t value) {
        // A word written to the index port puts its low byte in the index register and its high
        // byte in the data register behind it, so index 0 with value 1 goes out as 0x0100.
        pc::PortOutWord(pc::kPortSequencerIndex, static_cast<uint16_t>(value << 8 | index));
    };
    // The current value is read first so that only bit 0 changes and the other clocking bits
    // survive.
    pc::PortOut(pc::kPortSequencerIndex, kSeqClockingMode);
    uint8_t clocking = pc::PortIn(pc::kPortSequencerData);
    clocking = static_cast<uint8_t>(on ? clocking | kSeqEightDots : clocking & ~kSeqEightDots);
    seq(0x00, kSeqSyncReset);
    seq(kSeqClockingMode, clocking);
    // Without this last write the sequencer would stay halted and the display with it.
    seq(0x00, kSeqRunning);
}

// "IBM VGA50" or "IBM VGA", alone or with a code page after a blank
// ("IBM VGA50 437"); the name ends at its first zero byte.
ViewMode FontMode(const uint8_t* field)
{
    size_t length = 0;
    // A name that fills all 22 bytes has no zero byte, so the field size must end the scan too.
    while (length < kFontNameBytes && field[length] != 0) {
        ++length;
    }
    std::string_view name(reinterpret_cast<const char*>(field), length);
    while (!name.empty() && name.back() == ' ') {
        name.remove_suffix(1);
    }
    auto named = [&](std::string_view font) {
        if (name.substr(0, font.size()) != font) {
            return false;
        }
        std::string_view rest = name.substr(font.size());
        if (rest.empty()) {
            return true;
        }
        // Whatever follows the font name must be a blank and digits. "IBM VGA50" therefore fails
        // as "IBM VGA", because its rest "50" starts with no blank, and the order of the two tests
        // below does not matter.
        if (rest.size() < 2 || rest[0] != ' ') {
            return false;
        }
        for (char c : rest.substr(1)) {
            if (c < '0' || c > '9') {
                return false;
            }
        }
        return true;
    };
    if (named("IBM VGA50")) {
        return kViewMode80x50;
    }
    if (named("IBM VGA")) {
        return kViewMode80x25;
    }
    return 0;
}

}  // namespace

bool SauceReadRecord(std::string_view name, SauceRecord& record, uint32_t& fileSize)
{
    fileSize = 0;
    ByteFile f;
    if (ByteOpen(f, name) != 0) {
        DosLastResult();
        return false;
    }
    bool got = false;
    fileSize = ByteSize(f);
    // A file of exactly 128 bytes is refused; one of 129 is read from offset 1.
    if (fileSize > kSauceRecordBytes && ByteSeek(f, fileSize - kSauceRecordBytes) == 0) {
        uint16_t count = 0;
        got =
            ByteRead(f, record.data(), kSauceRecordBytes, count) == 0 && count == kSauceRecordBytes;
    }
    ByteClose(f);
    DosLastResult();
    return got;
}

SauceDisplay SauceDisplayOf(const SauceRecord& record, uint32_t fileSize)
{
    SauceDisplay display;
    if (std::memcmp(record.data(), "SAUCE00", 7) != 0 ||
        record[kFieldDataType] != kDataTypeCharacter ||
        record[kFieldFileType] > kFileTypeLastText) {
        return display;
    }
    uint32_t dataSize = 0;
    // Goes from the highest byte down: 10 27 00 00 (hex) gives 0x2710, which is 10000.
    for (int i = 3; i >= 0; --i) {
        dataSize = dataSize << 8 | record[kFieldFileSize + i];
    }
    uint8_t flags   = record[kFieldFlags];
    // For flags 0x13, the shift gives 9 and the mask leaves 1, so 8-dot spacing is asked for; bit
    // 0 adds iCE colours.
    uint8_t spacing = (flags >> kSpacingShift) & 3;
    if (dataSize > fileSize || (flags & ~kFlagsDefined) != 0 || spacing == kSpacingUndefined) {
        return display;
    }
    display.iceColours = (flags & kFlagIce) != 0;
    display.eightDots  = spacing == kSpacingEight;
    display.fontMode   = FontMode(record.data() + kFieldFontName);
    return display;
}

SauceDisplay SauceDisplayOfFile(std::string_view name)
{
    SauceRecord record{};
    uint32_t size = 0;
    if (!SauceReadRecord(name, record, size)) {
        return SauceDisplay{};
    }
    return SauceDisplayOf(record, size);
}

void SauceApplyDisplay(const SauceDisplay& display)
{
    if (display.iceColours) {
        SetBlink(false);
    }
    if (display.eightDots) {
        SetEightDots(true);
    }
}

// Expects the same display that was applied: no earlier state is saved, so the fields alone tell
// what to reset.
void SauceUndoDisplay(const SauceDisplay& display)
{
    if (display.iceColours) {
        SetBlink(true);
    }
    if (display.eightDots) {
        SetEightDots(false);
    }
}
