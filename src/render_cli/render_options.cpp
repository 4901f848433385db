/*
 * Turns the words of the command line into a RenderOptions in one pass from left to right, then
 * settles what the run does, and builds the help text. Each option word is split into a name and a
 * joined value before it is matched, and small lambdas fetch values, set flags and record errors.
 * A mistake does not end the pass, but the first one is kept and outranks a request for help or
 * version. Rules between options are checked only after the last word, so the order of options
 * does not matter to them.
 */
#include "render_cli/render_options.h"

#include "viewer/picture_loader.h"
#include "viewer/tall_picture.h"

#include <charconv>

namespace {

// The messages for --scale and the help text spell this limit out by hand, so a change here needs
// both changed too.
constexpr int kMaxScale = 4;
constexpr int kMaxJobs  = 256;
// More screens than the tall buffer has rows is no screen at all.
constexpr int kMaxScreen = 3000;

// Takes the whole word or nothing: "12x" fails because parsing stops before its end, "+5" because
// from_chars accepts no plus sign, and a number too large for int by its error code. On failure
// `value` keeps what it had, so the default stays in place.
bool ParseNumber(std::string_view text, int low, int high, int& value)
{
    int n       = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), n);
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size() || n < low ||
        n > high) {
        return false;
    }
    value = n;
    return true;
}

// Cuts the word to 60 bytes as well, so that a long argument cannot flood the one-line error
// message.
std::string Shown(std::string_view word)
{
    // Control bytes would reach the terminal as they stand.
    std::string out;
    for (char c : word.substr(0, 60)) {
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    }
    return out;
}

}  // namespace

RenderOptions ParseRenderOptions(std::span<const std::string_view> args)
{
    RenderOptions o;
    // Keeps the first mistake only: once the action is RenderBadUsage, later reasons are dropped,
    // since they may just follow from the first.
    auto bad = [&](const std::string& why) {
        if (o.action != RenderAction::RenderBadUsage) {
            o.action = RenderAction::RenderBadUsage;
            o.error  = why;
        }
    };
    bool help    = false;
    bool version = false;
    bool options = true;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        // After "--" every word is a file, which is how a name starting with '-' can be given. A
        // lone "-" is shorter than two characters and so counts as a file name too.
        if (!options || a.size() < 2 || a[0] != '-') {
            o.files.emplace_back(a);
            continue;
        }
        // The value of an option: joined to a short option, after "=" of a
        // long one, or the next word.
        std::string_view name = a;
        // Three shapes arise: "--scale=2" gives "--scale" and "2", "-j8" gives "-j" and "8", and
        // "-j" alone has nothing joined. In "--scale=" the joined value is present but empty, so
        // the next word is not taken and the number check rejects it.
        std::string_view joined;
        bool hasJoined = false;
        if (a.substr(0, 2) == "--") {
            if (size_t eq = a.find('='); eq != std::string_view::npos) {
                name      = a.substr(0, eq);
                joined    = a.substr(eq + 1);
                hasJoined = true;
            }
        } else if (a.size() > 2) {
            name      = a.substr(0, 2);
            joined    = a.substr(2);
            hasJoined = true;
        }
        // Moves `i` past the word it takes, so the loop does not read that word again as an option
        // or file. The next word is taken whatever it looks like: "-o -q" names an output "-q". On
        // false the error is already recorded, and callers skip their own check.
        auto value = [&](std::string_view& out) {
            if (hasJoined) {
                out = joined;
                return true;
            }
            if (i + 1 >= args.size()) {
                bad(std::string(name) + " needs a value");
                return false;
            }
            out = args[++i];
            return true;
        };
        // Sets `f` for the option that was matched, and for a short one also the flags joined to
        // it. "-qn" arrives as name "-q" with "n" joined: the loop sets keepExisting and the last
        // line sets quiet. Only q, n and r can be joined this way, so "-qj8" is an error.
        auto flag = [&](bool& f) {
            if (hasJoined && name.substr(0, 2) != "--") {
                // "-qn": flags given together.
                for (char c : joined) {
                    std::string_view one(&c, 1);
                    if (c == 'q') {
                        o.quiet = true;
                    } else if (c == 'n') {
                        o.keepExisting = true;
                    } else if (c == 'r') {
                        o.recursive = true;
                    } else {
                        bad("unknown option -" + Shown(one) + " in " + Shown(a));
                    }
                }
            } else if (hasJoined) {
                bad(std::string(name) + " takes no value");
            }
            f = true;
        };
        std::string_view v;
        // Compares the whole word, not `name`, because "--=x" also has the name "--" and must end
        // up as an unknown option.
        if (a == "--") {
            options = false;
        } else if (name == "--help" || name == "-h") {
            help = true;
        } else if (name == "--version") {
            version = true;
        } else if (name == "-o") {
            if (value(v)) {
                o.output = v;
            }
        } else if (name == "-d") {
            if (value(v)) {
                o.folder = v;
            }
        } else if (name == "-j") {
            // The number is parsed only when there was a value, so a missing one is reported as
            // missing and not as out of range. The lower limit of 1 keeps 0, the default for one
            // worker a core, from being typed.
            if (value(v) && !ParseNumber(v, 1, kMaxJobs, o.jobs)) {
                bad("-j takes a number of workers from 1 to " + std::to_string(kMaxJobs));
            }
        } else if (name == "--scale") {
            if (value(v) && !ParseNumber(v, 1, kMaxScale, o.scale)) {
                bad("--scale takes 1, 2, 3 or 4");
            }
        } else if (name == "--screen") {
            // Screens count from 1 here because 0 in the field means all of them.
            if (value(v) && !ParseNumber(v, 1, kMaxScreen, o.screen)) {
                bad("--screen takes a screen number from 1");
            }
        } else if (name == "--mode") {
            // Both values assign the field, so the last --mode on the line wins.
            if (value(v)) {
                if (v == "50") {
                    o.fiftyRows = true;
                } else if (v == "25") {
                    o.fiftyRows = false;
                } else {
                    bad("--mode takes 25 or 50");
                }
            }
        } else if (name == "--aspect") {
            if (value(v)) {
                if (v == "4:3") {
                    o.aspect = true;
                } else if (v == "1:1") {
                    o.aspect = false;
                } else {
                    bad("--aspect takes 4:3 or 1:1");
                }
            }
        } else if (name == "-r" || name == "--recursive") {
            flag(o.recursive);
        } else if (name == "-q" || name == "--quiet") {
            flag(o.quiet);
        } else if (name == "-n" || name == "--no-replace") {
            // The long name and the short one share a branch, but only the short one may have
            // letters joined; "--no-replace=1" is refused inside the lambda.
            flag(o.keepExisting);
        } else if (name == "--all" && !hasJoined) {
            // The test of `hasJoined` sends "--all=no" to the unknown options below; without it
            // the word would switch the option on.
            o.all = true;
        } else if (name == "--sauce" && !hasJoined) {
            o.sauce = true;
        } else if (name == "--ice" && !hasJoined) {
            o.ice = true;
        } else if (name == "--8" && !hasJoined) {
            o.eightDots = true;
        } else {
            bad("unknown option " + Shown(a));
        }
    }
    // Must come before help and version, so that a mistyped option beside --help is still
    // reported.
    if (o.action == RenderAction::RenderBadUsage) {
        return o;
    }
    // Returns before the check for files, since --help or --version alone is a complete command
    // line.
    if (help) {
        o.action = RenderAction::RenderHelp;
        return o;
    }
    if (version) {
        o.action = RenderAction::RenderVersion;
        return o;
    }
    if (o.files.empty()) {
        bad("no FILE given");
    } else if (!o.output.empty() && !o.folder.empty()) {
        // One names a single image and the other a folder for many, so together they would give
        // two places for the same image.
        bad("-o and -d cannot be used together");
    } else if (!o.output.empty() && (o.files.size() != 1 || o.recursive)) {
        // With -r even a single FILE may stand for a folder with many pictures, all of which would
        // go to one path.
        bad("-o takes exactly one FILE, without -r");
    }
    return o;
}

// The row and size limits come from the loader's own constants, so the text follows them when they
// change; the shift by 20 turns bytes into MiB.
std::string RenderUsage()
{
    return "Usage: quib-render [OPTION]... FILE...\n"
           "       quib-render -o OUT.png FILE\n"
           "       quib-render -d DIR [-r] FILE|FOLDER...\n"
           "Draws ANSI art files as PNG images, exactly as quibview's viewer shows them:\n"
           "the same interpreter loads each picture on a PC of its own, and the VGA\n"
           "rasteriser draws rows 1 to the lowest row the picture reaches. Each FILE's\n"
           "image goes beside it as FILE.png.\n"
           "\n"
           "  -o OUT.png    the one FILE's image to OUT.png\n"
           "  -d DIR        every image into DIR (made when missing)\n"
           "  -r            the pictures (.ANS .ASC .ICE .NFO .DIZ .TXT) in the FOLDERs\n"
           "                and below; under -d their relative paths are kept\n"
           "  --all         the whole picture, up to " +
           std::to_string(kTallRows) +
           " rows (default: as the viewer\n"
           "                loads it, up to " +
           std::to_string(kViewerRowLimit) +
           " rows)\n"
           "  --mode 25|50  the 8x16 font of 80x25 (default) or the 8x8 font of 80x50\n"
           "  --sauce       the SAUCE-aware viewer's rules: the record's font, iCE colours\n"
           "                and letter spacing, and the whole picture as with --all\n"
           "  --ice         bright backgrounds instead of blinking characters\n"
           "  --8           8-pixel columns (640 wide) instead of 9 (720)\n"
           "  --scale N     every pixel N times (1-4)\n"
           "  --aspect 4:3  lines repeated as a 4:3 monitor showed them (720x400 to 720x540)\n"
           "  --screen N    only the Nth screen: its 25 rows (50 in 80x50)\n"
           "  -j N          N worker processes (default: one a core)\n"
           "  -n            never replace an existing image (it counts as done)\n"
           "  -q            no progress line\n"
           "  --help, --version\n"
           "\n"
           "A file is read up to its first Ctrl-Z, at most " +
           std::to_string(kPictureByteLimit >> 20) +
           " MiB of it. Exit status: 0 when every\n"
           "image was written, 1 when some failed (one line each on standard error), 2 for\n"
           "bad usage.\n";
}
