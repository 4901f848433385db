#include "pc/clock.h"

#include "host/host.h"
#include "pc/bios_keyboard.h"
#include "pc/machine.h"
#include "pc/machine_internal.h"
#include "pc/vga_crtc.h"

namespace pc {
namespace {

constexpr uint64_t kT = kFramePeriodNs;
constexpr uint64_t kR = kRetraceNs;
static_assert(kR < kT);
// While a sleep finds nothing changed it still presents every this many
// frames, so that blinking characters and the cursor keep their pace.
constexpr uint64_t kIdlePresentFrames = 8;
constexpr uint8_t kStatusRetrace      = 0x08;  // bit 3: vertical retrace
constexpr uint8_t kStatusDisplayOff   = 0x01;  // bit 0: no display output (blanking)

struct ClockState {
    uint64_t startsDone    = 0;  // retrace beginnings handled, counted on the grid from time 0
    uint64_t endsDone      = 0;  // retrace ends handled
    uint64_t endsAtPowerOn = 0;
    uint8_t lastStatus     = 0;     // the value the last 3DAh read returned
    int emptyPolls         = 0;     // keyboard tests in a row that found nothing
    bool presentOwed       = true;  // the program ran since the last Present
};

ClockState g;

uint64_t NowNs()
{
    return PcHost().NowUs() * 1000;
}

uint64_t NsToUsCeil(uint64_t ns)
{
    return (ns + 999) / 1000;
}

bool InRetrace()
{
    return g.startsDone > g.endsDone;
}

uint64_t NextEdgeNs()
{
    return InRetrace() ? (g.endsDone + 1) * kT : (g.startsDone + 1) * kT - kR;
}

// Handles the edges up to `limitNs`; true when a retrace ended.
bool HandleEdgesUpTo(uint64_t limitNs)
{
    uint64_t endsBy   = limitNs / kT;
    uint64_t startsBy = (limitNs + kR) / kT;
    if (endsBy > g.endsDone + 2) {
        // Far behind (a long sleep): the registers did not change meanwhile,
        // so one pass of both latches stands for all the frames missed.
        CrtcRetraceBegins();
        CrtcRetraceEnds();
        g.startsDone = startsBy;
        g.endsDone   = endsBy;
        return true;
    }
    bool ended = false;
    while (NextEdgeNs() <= limitNs) {
        if (InRetrace()) {
            CrtcRetraceEnds();
            ++g.endsDone;
            ended = true;
        } else {
            CrtcRetraceBegins();
            ++g.startsDone;
        }
    }
    return ended;
}

void Present()
{
    host::Display& d = PcDisplayState();
    d.frames         = g.endsDone - g.endsAtPowerOn;
    d.timeUs         = PcHost().NowUs();
    g.presentOwed    = false;
    PcHost().Present();
}

void HandleEdgesAndPresent(uint64_t limitNs)
{
    bool ended = HandleEdgesUpTo(limitNs);
    // Kept current between presents too, for hosts that read the display
    // at other times (the headless host's dumps).
    PcDisplayState().frames = g.endsDone - g.endsAtPowerOn;
    PcDisplayState().timeUs = limitNs / 1000;
    if (ended) {
        Present();
    }
}

// When a sleep wakes next: at the next frame end while the program's last
// changes are not shown yet, else at the next multiple of kIdlePresentFrames.
uint64_t NextWakeUs()
{
    uint64_t end = g.endsDone + 1;
    if (!g.presentOwed) {
        uint64_t shown = end - g.endsAtPowerOn;
        end += (kIdlePresentFrames - shown % kIdlePresentFrames) % kIdlePresentFrames;
    }
    return NsToUsCeil(end * kT);
}

}  // namespace

void ClockPowerOn()
{
    g                       = ClockState{};
    uint64_t now            = NowNs();
    g.startsDone            = (now + kR) / kT;
    g.endsDone              = now / kT;
    g.endsAtPowerOn         = g.endsDone;
    PcDisplayState().frames = 0;
    PcDisplayState().timeUs = now / 1000;
}

void ClockAdvance()
{
    HandleEdgesAndPresent(NowNs());
}

uint64_t PcNowUs()
{
    return PcHost().NowUs();
}

uint64_t PcFrames()
{
    return g.endsDone - g.endsAtPowerOn;
}

void PcSleepUntil(uint64_t deadlineUs, host::WaitReason reason)
{
    g.presentOwed = true;
    g.emptyPolls  = 0;
    for (;;) {
        ClockAdvance();
        KbdPump();
        uint64_t now = PcHost().NowUs();
        if (now >= deadlineUs) {
            return;
        }
        uint64_t wake = NextWakeUs();
        PcHost().WaitUntil(wake < deadlineUs ? wake : deadlineUs, reason);
    }
}

void ClockWaitForKey()
{
    g.presentOwed = true;
    g.emptyPolls  = 0;
    for (;;) {
        ClockAdvance();
        KbdPump();
        if (KbdRingCount() > 0) {
            return;
        }
        PcHost().WaitUntil(NextWakeUs(), host::WaitReason::KeyboardRead);
    }
}

// The empty key test, counted from the last wait or key found, from which
// each further one sleeps. Counted, not timed, so a headless run does the
// same on every machine. A program may test the keyboard a long run of times
// between two waits without spinning: the viewer's automatic scroll in a
// view mode that writes and waits for nothing tests it once a step, four
// times a row of the picture (under 2000 times for the tallest), and must
// take no time. Beyond that it is a loop waiting for a key, and each test
// sleeps a frame.
constexpr int kSpinningPolls = 4096;

void ClockEmptyKeyPoll()
{
    if (++g.emptyPolls < kSpinningPolls) {
        return;
    }
    // Sleep to the end of the next frame, or less when a key comes first.
    g.presentOwed  = true;
    uint64_t endNs = (g.endsDone + 1) * kT;
    for (;;) {
        HandleEdgesAndPresent(NowNs());
        KbdPump();
        if (KbdRingCount() > 0 || g.endsDone * kT >= endNs) {
            return;
        }
        PcHost().WaitUntil(NsToUsCeil(endNs), host::WaitReason::KeyPoll);
    }
}

void ClockKeyFound()
{
    g.emptyPolls = 0;
}

uint8_t ClockReadInputStatus()
{
    ClockAdvance();
    bool retrace = InRetrace();
    if ((retrace ? kStatusRetrace : 0) == (g.lastStatus & kStatusRetrace)) {
        // The poller would see the same bit until the next edge: sleep to it.
        g.presentOwed   = true;
        g.emptyPolls    = 0;
        uint64_t edgeNs = NextEdgeNs();
        for (;;) {
            uint64_t now = NowNs();
            // Only up to this edge: a late wake still shows the program the
            // edge it waited for before the next one.
            HandleEdgesAndPresent(now < edgeNs ? now : edgeNs);
            KbdPump();
            if (now >= edgeNs) {
                break;
            }
            PcHost().WaitUntil(NsToUsCeil(edgeNs), host::WaitReason::Retrace);
        }
        retrace = InRetrace();
    }
    g.lastStatus = retrace ? (kStatusRetrace | kStatusDisplayOff) : 0;
    return g.lastStatus;
}

}  // namespace pc
