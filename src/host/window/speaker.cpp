/*
 * Plays one square-wave tone through SDL audio. Tone stores the frequency and opens the device if
 * none is open; SDL then calls Callback on its audio thread, which reads that frequency and
 * renders samples with SpeakerFill. The atomic frequency is what the two threads share while sound
 * runs; the sample rate and phase are set before playback starts. After a tone of 0, Idle closes
 * the device once CloseDeadlineUs is reached, and a later tone reopens it.
 */
#include "host/window/speaker.h"

#include "host/window/sdl_api.h"

#include <cerrno>
#include <cstdio>
#include <string>

namespace host::window {

namespace {

constexpr int16_t kAmplitude     = 3000;       // about a tenth of full scale: a beep, not a blast
constexpr uint64_t kCloseAfterUs = 2'000'000;  // silence before the device is given back

}  // namespace

void SpeakerFill(int16_t* out, size_t count, unsigned hz, int sampleRate, uint32_t& phase,
                 int16_t amplitude)
{
    // At 48000 Hz a tone of 23999 still plays and 24000 is silent. Returning here also keeps a
    // zero rate out of the division below.
    if (hz == 0 || sampleRate <= 0 || hz >= static_cast<unsigned>(sampleRate) / 2) {
        for (size_t i = 0; i < count; ++i) {
            out[i] = 0;
        }
        return;
    }
    // A full period is 2^32, so 1000 Hz at 48000 Hz steps by 89478485 a sample. The shift needs 64
    // bits, and the phase starts a new period by wrapping.
    auto step = static_cast<uint32_t>((static_cast<uint64_t>(hz) << 32) / sampleRate);
    for (size_t i = 0; i < count; ++i) {
        out[i] = phase < 0x80000000u ? amplitude : static_cast<int16_t>(-amplitude);
        phase += step;
    }
}

Speaker::~Speaker()
{
    Close();
}

void Speaker::Callback(void* self, uint8_t* stream, int bytes)
{
    auto* s = static_cast<Speaker*>(self);
    SpeakerFill(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes) / 2,
                s->hz.load(std::memory_order_relaxed), s->sampleRate, s->phase, kAmplitude);
}

void Speaker::Tone(unsigned newHz, uint64_t nowUs)
{
    hz.store(newHz, std::memory_order_relaxed);
    if (newHz == 0) {
        silentSinceUs = nowUs;
        return;
    }
    // An open device picks up the stored frequency at its next callback.
    if (device != 0 || failed) {
        return;
    }
    std::string missing;
    if (!SdlLoad(missing)) {
        failed = true;
        std::fprintf(stderr, "%s: no sound: %s\n", program_invocation_short_name, missing.c_str());
        return;
    }
    if (Sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) {
        failed = true;
        std::fprintf(stderr, "%s: no sound: %s\n", program_invocation_short_name, Sdl().GetError());
        return;
    }
    SDL_AudioSpec want{};
    want.freq     = 48000;
    want.format   = AUDIO_S16SYS;
    want.channels = 1;
    want.samples  = 512;  // about 10 ms: a 75 ms beep keeps its length
    want.callback = &Speaker::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device = Sdl().OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        failed = true;
        std::fprintf(stderr, "%s: no sound: %s\n", program_invocation_short_name, Sdl().GetError());
        Sdl().QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    sampleRate = have.freq;
    phase      = 0;
    // SDL opens devices paused, so the callback cannot run before the rate and phase above are
    // set.
    Sdl().PauseAudioDevice(device, 0);
}

uint64_t Speaker::CloseDeadlineUs() const
{
    if (device == 0 || hz.load(std::memory_order_relaxed) != 0) {
        return UINT64_MAX;
    }
    return silentSinceUs + kCloseAfterUs;
}

void Speaker::Idle(uint64_t nowUs)
{
    if (nowUs >= CloseDeadlineUs()) {
        Close();
    }
}

void Speaker::Close()
{
    if (device != 0) {
        Sdl().CloseAudioDevice(device);
        Sdl().QuitSubSystem(SDL_INIT_AUDIO);
        device = 0;
    }
}

}  // namespace host::window
