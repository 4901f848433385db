#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One PC a fuzzing process, powered on at the first call on a headless host
// with drive C on a fresh temporary folder; inputs then call the program
// modules directly (outside the host's Run, waits only move virtual time).
namespace fuzz {

// Powers the PC on once and starts the modules as the viewer does; returns
// the host folder of drive C.
const std::string& FuzzPowerOn();
// Replaces the file `name` in drive C's folder with the bytes.
void FuzzWriteFile(const char* name, const uint8_t* data, size_t size);
// Types a key into the host's queue for the next keyboard read.
void FuzzQueueKey(uint16_t code);

}  // namespace fuzz
