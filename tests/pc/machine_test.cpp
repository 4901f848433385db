/*
 * Checks the PC as a program meets it: processor flags, interrupts, the state shown on the
 * display, and what a new power-on resets. CpuClass tells the processor models apart by their
 * behaviour alone and serves both the model test and the power-on test.
 */
#include "pc/bios_data.h"
#include "pc/bios_keyboard.h"
#include "pc/machine.h"
#include "pc/machine_internal.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc_test.h"

#include <gtest/gtest.h>

namespace {

// The processor probe as the system report runs it.
int CpuClass()
{
    // An 8086 pushes SP after lowering it, so the value popped differs from the one before. Later
    // processors push the old value.
    uint16_t sp = 0xFFFE;
    if (pc::CpuPushSpPopValue(sp) != sp) {
        return 1;
    }
    uint16_t flags = pc::CpuReadFlags();
    // Bit 14 is the nested task flag, which an 80286 in real mode does not let a program set.
    pc::CpuWriteFlags(flags | 0x4000);
    bool nt = (pc::CpuReadFlags() & 0x4000) != 0;
    pc::CpuWriteFlags(flags);
    if (!nt) {
        return 2;
    }
    uint32_t e = pc::CpuReadEflags();
    // Bit 18 is the alignment check flag, new with the 80486, so a 80386 leaves it as it was.
    // EFLAGS exists only from the 80386 on, which is why this step comes last.
    pc::CpuWriteEflags(e ^ 0x40000);
    bool changed = ((pc::CpuReadEflags() ^ e) & 0x40000) != 0;
    pc::CpuWriteEflags(e);
    return changed ? 4 : 3;
}

class MachineTest : public PcTest {};

TEST_F(MachineTest, EachProcessorModelAnswersTheProbeAsItsClass)
{
    EXPECT_EQ(CpuClass(), 4) << "an 80486 after power-on";
    const pc::CpuModel models[] = {pc::CpuModel::Cpu8086, pc::CpuModel::Cpu80286,
                                   pc::CpuModel::Cpu80386, pc::CpuModel::Cpu80486};
    for (pc::CpuModel m : models) {
        pc::PcSetCpuModel(m);
        uint16_t before = pc::CpuReadFlags();
        // The enumerators' values must equal the class numbers 1 to 4 that the probe returns.
        EXPECT_EQ(CpuClass(), static_cast<int>(m));
        EXPECT_EQ(pc::CpuReadFlags(), before) << "the probe puts the flags back";
    }
}

TEST_F(MachineTest, MultiplexLeavesAxUnchangedUntilAnAnswerIsInstalled)
{
    const uint16_t queries[] = {0x4680, 0x1600, 0x1A00};
    for (uint16_t ax : queries) {
        EXPECT_EQ(Int(0x2F, pc::Registers{.ax = ax}).ax, ax);
    }
    // The answer handles one query and returns AX unchanged for others, which reads as nobody
    // having answered.
    pc::PcSetMultiplexAnswer([](uint16_t ax) -> uint16_t { return ax == 0x1600 ? 0x0004 : ax; });
    EXPECT_EQ(Int(0x2F, pc::Registers{.ax = 0x1600}).ax, 0x0004);
    EXPECT_EQ(Int(0x2F, pc::Registers{.ax = 0x1A00}).ax, 0x1A00);
    PowerOn();
    EXPECT_EQ(Int(0x2F, pc::Registers{.ax = 0x1600}).ax, 0x1600) << "power-on removes answers";
}

TEST_F(MachineTest, DosVersionComesFromTheNamedConstants)
{
    pc::Registers r = Int(0x21, pc::Registers{.ax = 0x3000});
    EXPECT_EQ(r.al(), pc::kDosVersionMajor);
    EXPECT_EQ(r.ah(), pc::kDosVersionMinor);
    EXPECT_EQ(r.bx, 0xFF00) << "BH the OEM number, BL the serial's high byte";
    EXPECT_EQ(r.cx, 0) << "no serial";
}

TEST_F(MachineTest, TheDisplayCarriesTheBiosModeCursorAndKeys)
{
    Int(0x10, pc::Registers{.ax = 0x0200, .dx = 0x0409});  // cursor to row 4, column 9
    ASSERT_TRUE(pc::KbdRingPush(0x011B));
    ASSERT_TRUE(pc::KbdRingPush(0x1C0D));
    pc::PcNowUs();  // the PC turns to its host
    EXPECT_EQ(Display().videoMode, 3);
    EXPECT_EQ(Display().biosCursorRow, 4);
    EXPECT_EQ(Display().biosCursorCol, 9);
    EXPECT_EQ(Display().keysWaiting, 2);
    // A program that empties the ring by hand is seen at its next interrupt.
    pc::MemWriteWord(pc::kBdaSegment, pc::kBdaKeyboardTail,
                     pc::MemReadWord(pc::kBdaSegment, pc::kBdaKeyboardHead));
    // Tail equal to head means an empty ring, so the count falls from 2 to 0.
    Int(0x2F, pc::Registers{.ax = 0x1600});
    EXPECT_EQ(Display().keysWaiting, 0);
}

TEST_F(MachineTest, UnknownInterruptsLeaveTheRegistersAlone)
{
    // Carry goes in set, so a handler that cleared it on the way out would be noticed.
    pc::Registers r{.ax = 0x1234, .bx = 0x5678, .carry = true};
    pc::Interrupt(0x33, r);
    EXPECT_EQ(r.ax, 0x1234);
    EXPECT_EQ(r.bx, 0x5678);
    EXPECT_TRUE(r.carry);
}

TEST_F(MachineTest, PowerOnResetsTheWholeMachine)
{
    // Leaves traces to be wiped: 20h in CRTC register 0Ch, full red in colour 0, a queued key and
    // another processor.
    pc::PortOutWord(pc::kPortCrtcIndex, 0x200C);
    pc::PortOut(pc::kPortDacWriteIndex, 0);
    pc::PortOut(pc::kPortDacData, 0x3F);
    QueueKey(0x1E61);
    pc::PcSetCpuModel(pc::CpuModel::Cpu8086);
    PowerOn();
    // The index is selected again, so the read below gets the register written before power-on.
    pc::PortOut(pc::kPortCrtcIndex, 0x0C);
    EXPECT_EQ(pc::PortIn(pc::kPortCrtcData), 0);
    EXPECT_EQ(Display().dac[0], 0);
    EXPECT_EQ(Display().frames, 0u);
    EXPECT_EQ(Host().KeysQueued(), 0u);
    EXPECT_EQ(pc::MemReadByte(pc::kBdaSegment, 0x49), 3);
    EXPECT_EQ(CpuClass(), 4);
}

}  // namespace
