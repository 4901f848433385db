#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The key script of the headless host: one command a line, parsed whole
// before anything runs.
//
//   key NAME      one keystroke: a printable character or a key name
//   type TEXT     each character of the rest of the line (UTF-8)
//   wait MS       lets MS milliseconds of virtual time pass
//   idle          runs until the program blocks in a keyboard read with no
//                 key left to deliver, or 60 virtual seconds pass
//   screen FILE   the visible rows as UTF-8 text
//   vram FILE     the 64 KiB of colour text memory, raw
//   png FILE      the display as the VGA shows it
//   state FILE    the machine's state as one JSON object
//   child HOW     how the children started from now on fare: `run` (the
//                 default: they run), or they do not run and RunChild says
//                 why: `no-terminal`, `unsupported` or `not-started`
//
// A blank or a TAB ends the command word. A `#` at the start of a line
// (after any blanks) makes it a comment. The script is UTF-8 text (a
// leading byte-order mark is skipped); a NUL byte or a byte sequence that
// is not UTF-8 makes its line "not text".
namespace host::headless {

enum class CommandKind { Keys, Wait, Idle, Screen, Vram, Png, State, Child };

struct Command {
    CommandKind kind = CommandKind::Idle;
    int line         = 0;        // 1-based, for messages
    std::vector<uint16_t> keys;  // Keys: BIOS key codes in order
    uint64_t waitMs = 0;         // Wait
    std::string file;            // dumps: the path, made absolute at parse time
    int childResult = 0;         // Child: 0 to run them, else a kChild... value
};

using Script = std::vector<Command>;

// The longest `wait`: a day of virtual time.
constexpr uint64_t kMaxWaitMs = 86400000;

// The largest script read; reading stops there, so an endless stream ends.
constexpr size_t kMaxScriptBytes = size_t{16} << 20;

// Reads the script at `path` (a file, a pipe or a device) up to the limit.
// False with a one-line reason in `error`: cannot be opened, a directory, a
// read error, or more than kMaxScriptBytes.
bool ReadScriptFile(const std::string& path, std::string& text, std::string& error);

// Parses `text`. Relative dump paths count from `baseDir` (the folder the
// script runs in; the program may change the working directory later).
// False with "line N: reason" in `error`.
bool ParseScript(std::string_view text, const std::string& baseDir, Script& script,
                 std::string& error);

}  // namespace host::headless
