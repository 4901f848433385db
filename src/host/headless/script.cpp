/*
 * Turns script text into a list of commands, and loads that text from a path. ParseScript walks
 * the text line by line, checks that each line is valid UTF-8 and hands it to ParseLine, which
 * picks the command by its first word and lets helpers for keys and waits fill the same Command.
 * The helpers return false with a bare reason, and ParseScript adds the line number. The first bad
 * line empties the result, so a caller gets the whole script or nothing.
 */
#include "host/headless/script.h"

#include "host/headless/key_names.h"
#include "host/headless/text_codec.h"
#include "host/host.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::headless {
namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// An argument in a message, cut to a readable length on a character
// boundary.
std::string Quoted(std::string_view arg)
{
    // The limit counts bytes, not characters: 39 ASCII letters followed by a two-byte character
    // keep 39 bytes, and the dots show that something was cut.
    constexpr size_t kShown = 40;
    size_t keep             = Utf8Prefix(arg, kShown);
    std::string out         = "\"" + std::string(arg.substr(0, keep));
    return out + (keep < arg.size() ? "...\"" : "\"");
}

std::string_view TrimRight(std::string_view s)
{
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// The path must not be empty, since front() needs a character; ParseLine turns away an empty name
// first. With base /a, x.png becomes /a/x.png; an empty base leaves the path as it is.
std::string MakeAbsolute(std::string_view path, const std::string& baseDir)
{
    if (path.front() == '/' || baseDir.empty()) {
        return std::string(path);
    }
    std::string out = baseDir;
    if (out.back() != '/') {
        out += '/';
    }
    out += path;
    return out;
}

// Names are tried first, so a word that is a key name never reaches the character test. What is
// left must convert to exactly one code page 437 byte; the count is taken after decoding, so a
// two-byte é passes.
bool ParseKey(std::string_view arg, Command& cmd, std::string& reason)
{
    uint16_t code = 0;
    if (KeyNameToCode(arg, code)) {
        cmd.keys.push_back(code);
        return true;
    }
    std::vector<uint8_t> chars;
    if (!Utf8ToCp437(arg, chars, reason)) {
        return false;
    }
    if (chars.size() != 1) {
        reason = "unknown key " + Quoted(arg);
        return false;
    }
    cmd.keys.push_back(CharToKeyCode(chars[0]));
    return true;
}

bool ParseWait(std::string_view arg, Command& cmd, std::string& reason)
{
    if (arg.empty()) {
        reason = "wait needs a number of milliseconds";
        return false;
    }
    uint64_t ms = 0;
    for (char c : arg) {
        if (c < '0' || c > '9') {
            reason = "wait needs a number of milliseconds, not " + Quoted(arg);
            return false;
        }
        ms = ms * 10 + static_cast<uint64_t>(c - '0');
        // Checked after each digit, so ms is at most 86400000 before the next multiplication and
        // 64 bits cannot overflow, however many digits follow. 86400001 fails on its last digit.
        if (ms > kMaxWaitMs) {
            reason = "wait of more than " + std::to_string(kMaxWaitMs) + " ms";
            return false;
        }
    }
    cmd.waitMs = ms;
    return true;
}

// One line without its end; true with `has` false for a blank or comment.
bool ParseLine(std::string_view line, const std::string& baseDir, Command& cmd, bool& has,
               std::string& reason)
{
    has = false;
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    size_t start = 0;
    while (start < line.size() && IsBlank(line[start])) {
        ++start;
    }
    line.remove_prefix(start);
    if (line.empty() || line.front() == '#') {
        return true;
    }
    size_t space          = line.find_first_of(" \t");
    std::string_view word = line.substr(0, space);
    // The argument is everything after the one blank or TAB that ends the
    // command.
    std::string_view arg =
        space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
    has = true;
    if (word == "key") {
        cmd.kind = CommandKind::Keys;
        if (arg.empty()) {
            reason = "key needs a key name or a character";
            return false;
        }
        // "key  " is the space bar; otherwise blanks after the name are dropped.
        std::string_view name = TrimRight(arg);
        return ParseKey(name.empty() ? arg.substr(0, 1) : name, cmd, reason);
    }
    if (word == "type") {
        cmd.kind = CommandKind::Keys;
        std::vector<uint8_t> chars;
        // The argument is not trimmed here, so trailing blanks are typed too; an empty one gives a
        // Keys command with no keys.
        if (!Utf8ToCp437(arg, chars, reason)) {
            return false;
        }
        for (uint8_t c : chars) {
            cmd.keys.push_back(CharToKeyCode(c));
        }
        return true;
    }
    if (word == "wait") {
        cmd.kind = CommandKind::Wait;
        return ParseWait(TrimRight(arg), cmd, reason);
    }
    if (word == "idle") {
        cmd.kind = CommandKind::Idle;
        if (!TrimRight(arg).empty()) {
            reason = "idle takes nothing after it";
            return false;
        }
        return true;
    }
    if (word == "child") {
        cmd.kind = CommandKind::Child;
        struct How {
            std::string_view word;
            int result;
        };
        constexpr How kHows[] = {
            {        "run",                 0},
            {"no-terminal",  kChildNoTerminal},
            {"unsupported", kChildUnsupported},
            {"not-started",  kChildNotStarted}
        };
        // The whole argument has to match, case included; a bare child matches no entry and gets
        // the reason below.
        for (const How& h : kHows) {
            if (TrimRight(arg) == h.word) {
                cmd.childResult = h.result;
                return true;
            }
        }
        reason = "child takes run, no-terminal, unsupported or not-started";
        return false;
    }
    struct Dump {
        std::string_view word;
        CommandKind kind;
    };
    constexpr Dump kDumps[] = {
        {"screen", CommandKind::Screen},
        {  "vram",   CommandKind::Vram},
        {   "png",    CommandKind::Png},
        { "state",  CommandKind::State}
    };
    for (const Dump& d : kDumps) {
        if (word == d.word) {
            cmd.kind              = d.kind;
            std::string_view file = TrimRight(arg);
            if (file.empty()) {
                reason = std::string(d.word) + " needs a file name";
                return false;
            }
            cmd.file = MakeAbsolute(file, baseDir);
            return true;
        }
    }
    reason = "unknown command " + Quoted(word);
    return false;
}

}  // namespace

bool ParseScript(std::string_view text, const std::string& baseDir, Script& script,
                 std::string& error)
{
    script.clear();
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    int lineNo = 0;
    while (!text.empty()) {
        ++lineNo;
        size_t end            = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The newline goes with its line, so text that ends in one yields no extra empty line; a
        // last line without one takes all that is left.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Runs before ParseLine, so even a comment has to be valid text. Utf8Prefix stops at the
        // first bad sequence, so a result shorter than the line means there is one.
        if (line.find('\0') != std::string_view::npos ||
            Utf8Prefix(line, line.size()) < line.size()) {
            error = "line " + std::to_string(lineNo) + ": not text";
            script.clear();
            return false;
        }
        Command cmd;
        cmd.line = lineNo;
        bool has = false;
        std::string reason;
        if (!ParseLine(line, baseDir, cmd, has, reason)) {
            error = "line " + std::to_string(lineNo) + ": " + reason;
            script.clear();
            return false;
        }
        if (has) {
            script.push_back(std::move(cmd));
        }
    }
    return true;
}

bool ReadScriptFile(const std::string& path, std::string& text, std::string& error)
{
    text.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        // The message is taken before close, which may change errno. The zeroed st is no
        // directory, so a failed fstat reports errno.
        error = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : std::strerror(errno);
        ::close(fd);
        return false;
    }
    // Read as a stream whatever it is (a pipe has no size), to one byte past
    // the limit.
    bool ok = true;
    char buf[65536];
    // A script of exactly 16 MiB still asks for one byte more: end of file there means it fits,
    // while one more byte makes the size 16777217 and fails the test after the loop.
    while (text.size() <= kMaxScriptBytes) {
        size_t want = std::min(sizeof buf, kMaxScriptBytes + 1 - text.size());
        ssize_t n   = ::read(fd, buf, want);
        // A signal came before any data was read, so trying again loses nothing.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = std::strerror(errno);
            ok    = false;
            break;
        }
        if (n == 0) {
            break;
        }
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    if (ok && text.size() > kMaxScriptBytes) {
        error = "larger than 16 MiB";
        ok    = false;
    }
    // A failed read may have left part of the script in text; the caller must not see it.
    if (!ok) {
        text.clear();
    }
    return ok;
}

}  // namespace host::headless
