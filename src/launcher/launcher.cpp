#include "launcher/launcher.h"

#include <cstdio>

int LaunchProgram(int argc, char** argv, void (*programMain)())
{
    (void)argc;
    (void)argv;
    (void)programMain;
    std::fprintf(stderr, "quibview: no display host is built yet; set QUIB_DISPLAY=headless\n");
    return 2;
}
