#pragma once

#include "host/headless/script.h"
#include "host/host.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

// The headless host: virtual time, keys and dumps from a script.
//
// The program runs under Run() on the calling thread. Script commands run at
// the program's waits (WaitUntil): at each wait, every command whose time has
// come runs in order; a `wait` or `idle` then lets virtual time jump ahead,
// and the wait returns so the PC can show the frames passed, before the
// commands of the new time run at the next wait. When the script is used up
// (or a dump fails), the program's next wait throws a stop exception private
// to this host, which unwinds the program back to Run(); Run() returns 3 (or
// 4). Program code therefore lets exceptions it does not know pass through,
// and does not wait in a destructor.
namespace host::headless {

constexpr int kExitProgramEnded = 0;
constexpr int kExitScriptEnded  = 3;
constexpr int kExitDumpFailed   = 4;
constexpr uint64_t kIdleLimitUs = 60000000;  // `idle` gives up after 60 virtual seconds

class HeadlessHost : public Host {
  public:
    explicit HeadlessHost(Script script = {});
    ~HeadlessHost() override                     = default;
    HeadlessHost(const HeadlessHost&)            = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    void Attach(const Display* display) override;
    uint64_t NowUs() override;
    void WaitUntil(uint64_t deadlineUs, WaitReason reason) override;
    bool TakeKey(uint16_t& code) override;
    void Present() override;
    void Tone(unsigned hz) override;
    int RunChild(const ChildSpec& child) override;

    // Runs `program` under the script; returns kExitProgramEnded (the dumps
    // left in the script have run), kExitScriptEnded or kExitDumpFailed
    // (Error() says which line and why).
    int Run(const std::function<void()>& program);
    const std::string& Error() const
    {
        return error_;
    }

    // More commands after the script's end (tests add an `idle` per run).
    void AppendScript(const Script& more);

    // For tests: keys typed straight into the host's queue, a call at every
    // Present (the display as the frame shows it), and what happened so far.
    void QueueKey(uint16_t code);
    size_t KeysQueued() const
    {
        return keys_.size();
    }
    void OnPresent(std::function<void(const Display&)> callback);
    uint64_t Presents() const
    {
        return presents_;
    }
    unsigned ToneHz() const
    {
        return toneHz_;
    }
    const Display* AttachedDisplay() const
    {
        return display_;
    }
    bool ScriptDone() const
    {
        return next_ >= script_.size();
    }

  private:
    // Runs the commands whose time has come; true when keys were queued.
    bool RunReadyCommands(WaitReason reason);
    bool RunDump(const Command& cmd);
    // The time the pending `wait` or `idle` ends, or kNoDeadline.
    uint64_t PendingCommandDeadline() const;
    [[noreturn]] void StopProgram(int status);

    Script script_;
    size_t next_           = 0;      // the next command to run
    bool commandStarted_   = false;  // the pending wait or idle has begun
    uint64_t commandEndUs_ = 0;      // ... and ends then
    uint64_t nowUs_        = 0;
    std::deque<uint16_t> keys_;
    const Display* display_ = nullptr;
    std::function<void(const Display&)> onPresent_;
    uint64_t presents_ = 0;
    unsigned toneHz_   = 0;
    std::string error_;
    bool dumpFailed_ = false;
    bool running_    = false;  // inside Run(): a wait may stop the program
    int childResult_ = 0;      // what RunChild returns instead of running one (0: run it)
};

}  // namespace host::headless
