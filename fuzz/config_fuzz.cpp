// The configuration reader on an arbitrary "\quibview.cfg".
#include "fuzz_pc.h"
#include "viewer/config.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FuzzPowerOn();
    fuzz::FuzzWriteFile("quibview.cfg", data, size);
    ReadConfig();
    return 0;
}
