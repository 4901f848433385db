/*
 * Hands the viewer's entry function and its help texts to the launcher, whose result becomes the
 * exit code.
 */
#include "launcher/launcher.h"
#include "viewer/quibview.h"
#include "viewer/tall_picture.h"

namespace {

// The help text below spells out 3000 as plain characters, so a changed kTallRows stops the build
// here until both agree again.
static_assert(kTallRows == 3000, "--help names the tall pictures' rows");

constexpr ProgramInfo kQuibview = {
    "quibview",
    "[PATH]",
    "Browses ANSI art and shows it scrolling. PATH is the folder to start in, or a\n"
    "picture, selected in its folder's list; without it, the current folder.",
    "  browser: arrows, PgUp/PgDn, Home/End move; Enter opens; F1 help; Esc quits\n"
    "  viewer:  Up/Down push, PgUp/PgDn fast, Space stops, F2 mode, Esc/Enter back",
    true,
    "  QUIB_SAUCE     1 (or --sauce): each picture as its SAUCE record asks: iCE\n"
    "                 colours (bright backgrounds, no blinking), the font's 80x25 or\n"
    "                 80x50, 8-dot letter spacing; and tall pictures whole, up to\n"
    "                 3000 rows instead of 205\n",
};

}  // namespace

int main(int argc, char** argv)
{
    return LaunchProgram(argc, argv, kQuibview, QuibviewMain);
}
