#pragma once

#include "host/host.h"

#include <memory>
#include <string>

// The web host: the PC in a browser page, built with Emscripten. Frames go to
// the page's canvas through putImageData, keys come from the page's DOM key
// events, the speaker is a Web Audio oscillator. Every wait returns to the
// browser's event loop (ASYNCIFY) until its deadline or the next key.
namespace host::web {

// True in the web build: the page is always there to show on.
bool WebAvailable();

class WebHost : public Host {
  public:
    static std::unique_ptr<WebHost> Create(std::string& error);
    WebHost(const WebHost&)            = delete;
    WebHost& operator=(const WebHost&) = delete;
    // Tells the page the program has ended; its last screen stays.
    ~WebHost() override;

    void Attach(const Display* display) override;
    uint64_t NowUs() override;
    void WaitUntil(uint64_t deadlineUs, WaitReason reason) override;
    bool TakeKey(uint16_t& code) override;
    void Present() override;
    void Tone(unsigned hz) override;
    // A browser starts no processes: always -1, as a shell that is missing.
    int RunChild(const ChildSpec& child) override;
    void FileWritten(const std::string& hostPath) override;

    struct State;

  private:
    WebHost();
    std::unique_ptr<State> s;
};

}  // namespace host::web
