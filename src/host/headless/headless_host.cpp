#include "host/headless/headless_host.h"

#include "host/headless/child_process.h"
#include "host/headless/dumps.h"

#include <cstdio>
#include <cstdlib>

namespace host::headless {
namespace {

// Thrown from the program's wait to unwind it back to Run(). It derives from
// nothing, so that no handler for the standard exceptions can take it.
struct ProgramStop {
    int status;
};

}  // namespace

HeadlessHost::HeadlessHost(Script script) : script_(std::move(script)) {}

void HeadlessHost::Attach(const Display* display)
{
    display_ = display;
}

uint64_t HeadlessHost::NowUs()
{
    return nowUs_;
}

bool HeadlessHost::TakeKey(uint16_t& code)
{
    if (keys_.empty()) {
        return false;
    }
    code = keys_.front();
    keys_.pop_front();
    return true;
}

void HeadlessHost::Present()
{
    ++presents_;
    if (onPresent_ && display_ != nullptr) {
        onPresent_(*display_);
    }
}

void HeadlessHost::Tone(unsigned hz)
{
    toneHz_ = hz;
}

int HeadlessHost::RunChild(const ChildSpec& child)
{
    if (childResult_ != 0) {
        return childResult_;
    }
    // The child shares the host's own standard input and output.
    return RunChildProcess(child);
}

void HeadlessHost::QueueKey(uint16_t code)
{
    keys_.push_back(code);
}

void HeadlessHost::AppendScript(const Script& more)
{
    script_.insert(script_.end(), more.begin(), more.end());
}

void HeadlessHost::OnPresent(std::function<void(const Display&)> callback)
{
    onPresent_ = std::move(callback);
}

uint64_t HeadlessHost::PendingCommandDeadline() const
{
    if (next_ >= script_.size() || !commandStarted_) {
        return kNoDeadline;
    }
    return commandEndUs_;
}

bool HeadlessHost::RunDump(const Command& cmd)
{
    static const Display kBlank{};
    const Display& d = display_ != nullptr ? *display_ : kBlank;
    std::string reason;
    bool ok = false;
    switch (cmd.kind) {
    case CommandKind::Screen: ok = WriteFileReplacing(cmd.file, DumpScreen(d), reason); break;
    case CommandKind::Vram: ok = WriteFileReplacing(cmd.file, DumpVram(d), reason); break;
    case CommandKind::State:
        ok = WriteFileReplacing(cmd.file, DumpState(d, nowUs_, keys_.size()), reason);
        break;
    case CommandKind::Png: ok = DumpPng(d, cmd.file, reason); break;
    default: return true;
    }
    if (!ok) {
        error_ = "line " + std::to_string(cmd.line) + ": cannot write " + cmd.file + ": " + reason;
        dumpFailed_ = true;
    }
    return ok;
}

bool HeadlessHost::RunReadyCommands(WaitReason reason)
{
    bool queued = false;
    while (next_ < script_.size() && !dumpFailed_) {
        const Command& cmd = script_[next_];
        switch (cmd.kind) {
        case CommandKind::Keys:
            keys_.insert(keys_.end(), cmd.keys.begin(), cmd.keys.end());
            queued = true;
            break;
        case CommandKind::Wait:
        case CommandKind::Idle: {
            if (!commandStarted_) {
                commandStarted_ = true;
                commandEndUs_ =
                    nowUs_ + (cmd.kind == CommandKind::Wait ? cmd.waitMs * 1000 : kIdleLimitUs);
            }
            // Idle ends when the program sleeps in a keyboard read with
            // nothing left for it; a key test does not count.
            bool blocked = cmd.kind == CommandKind::Idle && reason == WaitReason::KeyboardRead &&
                           keys_.empty();
            if (!blocked && nowUs_ < commandEndUs_) {
                return queued;
            }
            commandStarted_ = false;
            break;
        }
        case CommandKind::Child: childResult_ = cmd.childResult; break;
        default: RunDump(cmd); break;
        }
        ++next_;
    }
    return queued;
}

void HeadlessHost::WaitUntil(uint64_t deadlineUs, WaitReason reason)
{
    bool queued = RunReadyCommands(reason);
    if (dumpFailed_ && running_) {
        StopProgram(kExitDumpFailed);
    }
    if (queued) {
        return;  // new keys: the PC takes them before it sleeps again
    }
    uint64_t target = deadlineUs;
    if (ScriptDone() || dumpFailed_) {
        if (running_) {
            StopProgram(dumpFailed_ ? kExitDumpFailed : kExitScriptEnded);
        }
        // Called outside Run (a test calling the PC directly): time passes,
        // but a keyboard read with nothing to come would never end.
        if (reason == WaitReason::KeyboardRead && keys_.empty()) {
            std::fprintf(stderr, "headless host: a keyboard read waits with no key to come and "
                                 "no script left; run the program under HeadlessHost::Run\n");
            std::abort();
        }
    } else {
        uint64_t pending = PendingCommandDeadline();
        if (pending < target) {
            target = pending;
        }
    }
    if (target != kNoDeadline && target > nowUs_) {
        nowUs_ = target;
    }
}

void HeadlessHost::StopProgram(int status)
{
    throw ProgramStop{status};
}

int HeadlessHost::Run(const std::function<void()>& program)
{
    running_ = true;
    try {
        program();
    } catch (const ProgramStop& stop) {
        running_ = false;
        return stop.status;
    } catch (...) {
        running_ = false;  // the program's own failure goes on to the caller
        throw;
    }
    running_ = false;
    if (dumpFailed_) {
        return kExitDumpFailed;
    }
    // The program ended first: its last display and state are what the
    // remaining dumps write; keys and waits have nothing left to act on.
    for (; next_ < script_.size(); ++next_) {
        if (!RunDump(script_[next_])) {
            return kExitDumpFailed;
        }
    }
    return kExitProgramEnded;
}

}  // namespace host::headless
