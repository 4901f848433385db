/*
 * Runs the emulated PC on a headless host for tests. SetUp calls PowerOn, which builds the host
 * from a script and starts the machine on it; the other helpers then reach the PC through that
 * host, so they need a successful PowerOn first.
 */
#include "pc_test.h"

#include "host/headless/script.h"
#include "pc/memory.h"

void PcTest::SetUp()
{
    PowerOn();
}

void PcTest::TearDown()
{
    pc::PcPowerOff();
}

void PcTest::PowerOn(std::string_view script, const pc::PowerOnOptions& options)
{
    // The machine was started on the old host, so it goes off before host_ is replaced.
    pc::PcPowerOff();
    host::headless::Script parsed;
    std::string error;
    ASSERT_TRUE(host::headless::ParseScript(script, "", parsed, error)) << error;
    host_ = std::make_unique<host::headless::HeadlessHost>(std::move(parsed));
    frames.clear();
    std::string warning;
    ASSERT_TRUE(pc::PcPowerOn(*host_, options, error, warning)) << error;
}

int PcTest::Run(const std::function<void()>& program)
{
    host::headless::Command idle;
    idle.kind = host::headless::CommandKind::Idle;
    host_->AppendScript({idle});
    return host_->Run(program);
}

void PcTest::QueueKey(uint16_t code)
{
    host_->QueueKey(code);
}

void PcTest::QueueKeys(std::initializer_list<uint16_t> codes)
{
    for (uint16_t c : codes) {
        host_->QueueKey(c);
    }
}

void PcTest::RecordFrames()
{
    host_->OnPresent([this](const host::Display& d) {
        frames.push_back({d.frames, d.timeUs, d.startAddress, d.presetRowScan, d.rows});
    });
}

pc::Registers PcTest::Int(uint8_t vector, pc::Registers regs)
{
    pc::Interrupt(vector, regs);
    return regs;
}

std::string PcTest::ScreenRow(int row)
{
    const host::Display& d = Display();
    std::string out;
    for (int col = 0; col < 80; ++col) {
        // startAddress counts cells, hence the doubling: from start 0, row 2 begins at byte 160.
        uint16_t at = static_cast<uint16_t>((d.startAddress + (row - 1) * 80 + col) * 2);
        out += static_cast<char>(d.textMemory[at]);
    }
    return out;
}
