#include "launcher/launcher.h"
#include "viewer/quibview.h"

int main(int argc, char** argv)
{
    return LaunchProgram(argc, argv, QuibviewMain);
}
