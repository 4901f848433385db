#include "launcher/launcher.h"
#include "viewer/quibview.h"

namespace {

constexpr ProgramInfo kQuibview = {
    "quibview",
    "[PATH]",
    "Browses ANSI art and shows it scrolling. PATH is the folder to start in, a\n"
    "picture, selected in its folder's list, or an art pack (zip, lzh, rar, 7z, tar,\n"
    "cab, iso), opened as a directory; without it, the current folder.",
    "  browser: arrows, PgUp/PgDn, Home/End move; Enter opens; F1 help; Esc quits\n"
    "  viewer:  Up/Down push, PgUp/PgDn fast, Space stops, F2 mode, Esc/Enter back",
    true,
};

}  // namespace

int main(int argc, char** argv)
{
    return LaunchProgram(argc, argv, kQuibview, QuibviewMain);
}
