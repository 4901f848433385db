#pragma once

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
//
// A `#` at the start of a line (after any blanks) makes it a comment.
namespace host::headless {

enum class CommandKind { Keys, Wait, Idle, Screen, Vram, Png, State };

struct Command {
    CommandKind kind = CommandKind::Idle;
    int line         = 0;        // 1-based, for messages
    std::vector<uint16_t> keys;  // Keys: BIOS key codes in order
    uint64_t waitMs = 0;         // Wait
    std::string file;            // dumps: the path, made absolute at parse time
};

using Script = std::vector<Command>;

// The longest `wait`: a day of virtual time.
constexpr uint64_t kMaxWaitMs = 86400000;

// Parses `text`. Relative dump paths count from `baseDir` (the folder the
// script runs in; the program may change the working directory later).
// False with "line N: reason" in `error`.
bool ParseScript(std::string_view text, const std::string& baseDir, Script& script,
                 std::string& error);

}  // namespace host::headless
