#pragma once

#include <span>
#include <string>
#include <string_view>

// The programs' command line: the options a Linux program takes, and the one
// PATH a program starts at, told apart on the host before the PC powers on.

enum class CommandAction { CommandRun, CommandHelp, CommandVersion, CommandBadUsage };

struct CommandLine {
    CommandAction action = CommandAction::CommandRun;
    bool hasPath         = false;
    bool sauce           = false;  // --sauce
    std::string path;              // CommandRun with hasPath: as typed
    std::string error;             // CommandBadUsage: one line
};

// `args` without the program's name. Options are read up to "--"; the first
// of --help, --version and an unknown option decides; one PATH at most.
// --sauce is an option only where `sauceOption` says so.
CommandLine ParseCommandLine(std::span<const std::string_view> args, bool sauceOption = false);

// What PATH names, and so how the program starts.
enum class StartKind {
    StartHere,     // no PATH: the working directory as it is
    StartFolder,   // a folder: the program starts in it
    StartPicture,  // a file: the program starts in its folder, the file selected
    // A pack will come here: started in the folder that holds it, the DOS
    // layer opening it as the start directory.
};

struct StartPlace {
    StartKind kind = StartKind::StartHere;
    std::string folder;  // the host folder to start in, as typed ("." for a bare name)
    std::string entry;   // StartPicture: the file's name in `folder`
};

// Looks at PATH on the host without changing anything. False with a one-line
// reason when it does not exist, cannot be read, or is not what the program
// takes (`picturesToo` false: a folder only). Devices, pipes and sockets are
// refused, so that nothing blocks in an open before the program starts.
bool ResolveStartPlace(const std::string& path, bool picturesToo, StartPlace& place,
                       std::string& error);

// Makes the start folder the working directory, which the drive map and
// DOS's start directory are built from, as if the program had been started
// there. False with a one-line reason.
bool EnterStartPlace(const StartPlace& place, std::string& error);

// A path as an error message shows it: quoted, control bytes as '?', so that
// a name cannot break the line or reach the terminal as an escape sequence.
std::string QuotedPath(std::string_view path);
