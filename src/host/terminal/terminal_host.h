#pragma once

#include "host/host.h"
#include "host/key_queue.h"
#include "host/terminal/key_decoder.h"
#include "host/terminal/screen_plan.h"
#include "host/terminal/term_frame.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The terminal host: shows the PC's display in the terminal on standard
// input and output and types its keys into the PC.
namespace host::terminal {

// True when standard input and standard output are both terminals.
bool TerminalAvailable();

class TerminalHost final : public Host {
  public:
    // Takes the terminal. Null with a one-line reason when there is no
    // terminal or a setting (QUIB_CHARSET) is malformed.
    static std::unique_ptr<TerminalHost> Open(std::string& error);
    ~TerminalHost() override;
    TerminalHost(const TerminalHost&)            = delete;
    TerminalHost& operator=(const TerminalHost&) = delete;

    // The program has ended: gives the terminal back with what the program
    // left above its cursor standing above the terminal's cursor, and the
    // keys left in the BIOS buffer typed for whatever reads the terminal
    // next. Also done by the destructor and at exit().
    void Close();

    void Attach(const Display* display) override;
    uint64_t NowUs() override;
    void WaitUntil(uint64_t deadlineUs, WaitReason reason) override;
    bool TakeKey(uint16_t& code) override;
    void Present() override;
    void Tone(unsigned hz) override;
    int RunChild(const ChildSpec& child) override;

  private:
    TerminalHost() = default;

    uint64_t FramesAt(uint64_t nowUs) const;
    void ServiceEvents();
    void PresentFrame(uint64_t frames);
    void ReadInput();
    bool DecodeInput(bool paused);
    std::string LeaveRows(const Snapshot& snapshot) const;
    void Emit(const std::string& bytes);

    const Display* display = nullptr;
    PlanOptions plan;
    bool blockAsSpace    = false;
    bool charsetByLocale = false;  // ASCII stand-ins because of the locale: say so at the end
    KeyTable terminfo;
    uint64_t startNs      = 0;
    uint64_t escapeWaitUs = kEscapeWaitMs * 1000;
    int termCols          = 80;
    int termRows          = 25;
    bool insideTmux       = false;
    bool sizeKnown        = false;
    bool tooSmall         = false;
    bool closed           = false;
    bool toneOn           = false;

    // What the terminal shows and what it was made from.
    TermState state;
    Snapshot shown;
    Snapshot scratch;
    Snapshot lastScreen;  // the display when it was detached
    bool haveLastScreen = false;
    bool shownBlinkOn   = true;
    bool blinks         = false;  // the shown frame has blinking cells
    Frame frame;
    std::string output;

    // Bytes read but not yet a keystroke, and keystrokes not yet taken.
    std::array<uint8_t, 256> input{};
    size_t inputCount     = 0;
    uint64_t inputSinceUs = 0;
    KeyQueue queue{4096};
};

}  // namespace host::terminal
