// The cruncher round trip: whatever the .ans reader accepts, crunched and
// decoded again, gives back every cell of the grid, and nothing beyond it.
#include "cruncher/ans_grid.h"
#include "cruncher/crunch.h"
#include "fuzz_pc.h"
#include "pc/memory.h"
#include "screens/uncrunch.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FuzzPowerOn();
    art::Grid grid;
    std::string error;
    if (!art::ParseAns({data, size}, grid, error) || grid.rows.size() > 400) {
        return 0;  // 400 rows of 160 bytes are all the segment holds
    }
    std::vector<uint8_t> stream = art::Crunch(grid);
    if (stream.size() > 0xFFFF) {
        return 0;
    }
    for (uint32_t at = 0; at < 0x10000; at += 2) {
        pc::MemWriteWord(pc::kColourTextSegment, static_cast<uint16_t>(at), 0);
    }
    UncrunchScreen(stream.data(), 0, static_cast<uint16_t>(stream.size()));
    for (size_t row = 0; row < grid.rows.size(); ++row) {
        for (size_t col = 0; col < art::kColumns; ++col) {
            uint16_t cell =
                pc::MemReadWord(pc::kColourTextSegment, static_cast<uint16_t>(row * 160 + col * 2));
            const auto& cells = grid.rows[row];
            uint16_t want =
                col < cells.size()
                    ? static_cast<uint16_t>(cells[col].character | cells[col].attribute << 8)
                    : 0;
            if (cell != want) {
                __builtin_trap();  // the stream does not give back the grid
            }
        }
    }
    return 0;
}
