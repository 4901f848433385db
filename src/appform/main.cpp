#include "appform/quib_app.h"
#include "launcher/launcher.h"

int main(int argc, char** argv)
{
    return LaunchProgram(argc, argv, QuibAppMain);
}
