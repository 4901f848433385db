#pragma once

#include "host/display.h"
#include "host/headless/headless_host.h"
#include "pc/interrupts.h"
#include "pc/machine.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A fresh PC on a headless host for every test.
//
//   class MyTest : public PcTest {};
//   TEST_F(MyTest, ReadsAKey) {
//       QueueKey(0x1E61);                       // "a", straight into the host's queue
//       uint16_t key = 0;
//       EXPECT_EQ(Run([&] { key = ReadKeyCode(); }), 0);
//       EXPECT_EQ(key, 'a');
//   }
//
// Run() runs a function as the program does: on virtual time, under the key
// script given to PowerOn, followed by an `idle`. It returns 0 when the
// function returned, 3 when it was stopped (it blocked in a keyboard read
// with nothing left to deliver, or 60 virtual seconds of `idle` passed); a
// stopped function never resumes. Code that does not wait may also call the
// PC directly from the test body.
class PcTest : public ::testing::Test {
  protected:
    // A CRTC state as one frame showed it (one Present).
    struct Frame {
        uint64_t frames       = 0;  // vertical retraces so far
        uint64_t timeUs       = 0;
        uint16_t startAddress = 0;
        uint8_t presetRowScan = 0;
        uint8_t rows          = 25;
    };

    void SetUp() override;
    void TearDown() override;

    // Powers off and on again with a new host running `script` (the
    // headless script language; relative dump paths count from the test's
    // working directory). A script that does not parse fails the test.
    void PowerOn(std::string_view script = {}, const pc::PowerOnOptions& options = {});

    int Run(const std::function<void()>& program);
    void QueueKey(uint16_t code);
    void QueueKeys(std::initializer_list<uint16_t> codes);
    // Records every frame presented from now on into `frames`.
    void RecordFrames();

    host::headless::HeadlessHost& Host()
    {
        return *host_;
    }
    const host::Display& Display()
    {
        return *host_->AttachedDisplay();
    }
    uint64_t NowUs()
    {
        return host_->NowUs();
    }

    // Calls an interrupt with the given registers and returns them after.
    static pc::Registers Int(uint8_t vector, pc::Registers regs);
    // Row `row` (1-based) of the visible screen as code page 437 text.
    std::string ScreenRow(int row);

    std::vector<Frame> frames;

  private:
    std::unique_ptr<host::headless::HeadlessHost> host_;
};
