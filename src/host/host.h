#pragma once

#include "host/display.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {

constexpr uint64_t kNoDeadline = UINT64_MAX;

// Why the PC sleeps; the headless host's `idle` waits for KeyboardRead.
enum class WaitReason { Timer, Retrace, KeyboardRead, KeyPoll };

// A child process to run in the foreground with the terminal handed over.
struct ChildSpec {
    std::string program;            // host path of the executable
    std::vector<std::string> args;  // argv[1..]
    std::vector<std::string> env;   // NAME=value, the whole environment
    std::string workingDirectory;   // host folder
    // A command interpreter for the user (started with no arguments): it
    // is useless without a terminal to type into.
    bool interactive = false;
};

// What RunChild returns when the child did not run.
constexpr int kChildNotStarted  = -1;  // the program could not be started
constexpr int kChildNoTerminal  = -2;  // an interactive child, and no terminal to hand it
constexpr int kChildUnsupported = -3;  // this host runs no child processes

// The narrow interface between the PC and whatever shows it. The PC calls it
// from the program's one thread whenever it must wait or show something.
class Host {
  public:
    virtual ~Host() = default;

    // The PC keeps `display` current for the whole run; hosts read it at will.
    virtual void Attach(const Display* display) = 0;
    // Microseconds on the one clock: real, or virtual in the headless host.
    virtual uint64_t NowUs() = 0;
    // Sleep until the deadline, or until a key or other input event arrives.
    virtual void WaitUntil(uint64_t deadlineUs, WaitReason reason) = 0;
    // The next keystroke as a keyboard BIOS code (scan code << 8 | character).
    // The PC asks only while its ring buffer has room.
    virtual bool TakeKey(uint16_t& code) = 0;
    // Called once for each vertical retrace the PC clock has passed (at most
    // one call for a run of frames that passed while the PC slept).
    virtual void Present() = 0;
    // PC speaker: a square wave of this frequency; 0 silences it.
    virtual void Tone(unsigned hz) = 0;
    // Runs a child in the foreground and waits for it. Returns its exit status,
    // or one of the kChild... values above when it did not run.
    virtual int RunChild(const ChildSpec& child) = 0;
    // A file the program has finished writing (closed after creating or
    // writing it, or renamed into place), by its host path. The web page
    // keeps settings and offers downloads from here; the other hosts, whose
    // files are the user's own, need nothing.
    virtual void FileWritten(const std::string& /*hostPath*/) {}
};

}  // namespace host
