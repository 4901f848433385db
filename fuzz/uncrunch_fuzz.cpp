// The decompressor on arbitrary streams, destinations and lengths. The
// stream is copied to a buffer of exactly its length, so a read past it is
// a finding.
#include "fuzz_pc.h"
#include "screens/uncrunch.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FuzzPowerOn();
    if (size < 2 || size - 2 > 0xFFFF) {
        return 0;
    }
    auto destination = static_cast<uint16_t>(data[0] | data[1] << 8);
    std::vector<uint8_t> stream(data + 2, data + size);
    UncrunchScreen(stream.data(), destination, static_cast<uint16_t>(stream.size()));
    return 0;
}
