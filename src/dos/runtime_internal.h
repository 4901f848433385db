#pragma once

// State and helpers the run-time modules share: the buffers reserved in
// emulated memory, the last result, and calls of INT 21h.

#include "dos/dos_name.h"
#include "dos/runtime.h"
#include "pc/dos_codes.h"
#include "pc/interrupts.h"
#include "pc/memory.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace dos_runtime {

constexpr uint16_t kTextBufferBytes = 128;
constexpr size_t kTextBufferCount   = 8;
constexpr size_t kDtaCount          = 8;
constexpr uint16_t kDtaBytes        = 43;
constexpr uint16_t kTransferBytes   = 4096;
constexpr uint16_t kTailBytes       = 128;
constexpr uint16_t kParamBlockBytes = 14;
constexpr size_t kPathMax           = 79;
constexpr size_t kTailMax           = 126;
constexpr uint16_t kEnvironmentMax  = 32768;

// Run-time error codes beside the DOS ones, as the programs' run time numbers them.
constexpr uint16_t kErrDiskWrite     = 101;
constexpr uint16_t kErrInvalidNumber = 106;

constexpr uint8_t kCtrlZ = 26;
constexpr uint8_t kCr    = 13;
constexpr uint8_t kLf    = 10;

constexpr uint8_t kNumberMaxBytes = 32;

struct RuntimeState {
    bool ready          = false;
    uint16_t lastResult = 0;
    pc::FarPtr name;   // first zero-terminated name
    pc::FarPtr name2;  // the new name of a rename
    pc::FarPtr transfer;
    pc::FarPtr tail;
    pc::FarPtr paramBlock;
    std::array<pc::FarPtr, kTextBufferCount> textBuffers{};
    std::array<bool, kTextBufferCount> textBufferUsed{};
    std::array<pc::FarPtr, kDtaCount> dtas{};
    size_t nextDta = 0;
};

extern RuntimeState rt;

void EnsureReady();
void Record(uint16_t code);
pc::Registers Call(pc::Registers regs);
uint16_t ErrorOf(const pc::Registers& r);
// 0 = A:.
uint8_t CurrentDrive();
uint16_t NameCall(uint8_t function, std::string_view name, pc::Registers r = {});
uint8_t UpperAscii(uint8_t c);
void SetDta(pc::FarPtr dta);
// Attribute at 15h, size at 1Ah, the zero-terminated name at 1Eh.
void ReadRecord(SearchRec& rec);

}  // namespace dos_runtime
