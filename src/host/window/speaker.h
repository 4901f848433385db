#pragma once

#include <SDL_audio.h>
#include <atomic>
#include <cstddef>
#include <cstdint>

// The PC speaker as a square wave through SDL audio.
namespace host::window {

// Fills `count` mono samples with a square wave of `hz`, silence for 0 or a
// tone the sample rate cannot carry. `phase` (a 32-bit fraction of one
// period) carries across calls, so a tone has no clicks between buffers.
void SpeakerFill(int16_t* out, size_t count, unsigned hz, int sampleRate, uint32_t& phase,
                 int16_t amplitude);

// Opens the audio device on the first tone and closes it again once it has
// been silent for a while, so an idle program keeps no audio thread busy.
class Speaker {
  public:
    Speaker()                          = default;
    Speaker(const Speaker&)            = delete;
    Speaker& operator=(const Speaker&) = delete;
    ~Speaker();

    void Tone(unsigned hz, uint64_t nowUs);
    // When the device should be closed (UINT64_MAX when it is not open or
    // still sounds); the host sleeps no longer than this.
    uint64_t CloseDeadlineUs() const;
    // Closes the device when its deadline has passed.
    void Idle(uint64_t nowUs);
    void Close();

  private:
    static void Callback(void* self, uint8_t* stream, int bytes);

    SDL_AudioDeviceID device = 0;
    bool failed              = false;  // no sound on this machine: say so once, then stay quiet
    int sampleRate           = 0;
    uint32_t phase           = 0;  // the audio thread's
    std::atomic<unsigned> hz{0};
    uint64_t silentSinceUs = 0;
};

}  // namespace host::window
