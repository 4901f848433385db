#include "pc/vga_dac.h"

#include "pc/machine_internal.h"
#include "pc/vga_dac_internal.h"

#include <array>

namespace pc {
namespace {

using Table = std::array<uint8_t, kDacColours * 3>;

// The 16 text colours in 6-bit red, green, blue: black, blue, green, cyan,
// red, magenta, brown, light grey, then the bright eight.
constexpr std::array<std::array<uint8_t, 3>, 16> kTextColours = {
    {
     {0x00, 0x00, 0x00},
     {0x00, 0x00, 0x2A},
     {0x00, 0x2A, 0x00},
     {0x00, 0x2A, 0x2A},
     {0x2A, 0x00, 0x00},
     {0x2A, 0x00, 0x2A},
     {0x2A, 0x15, 0x00},
     {0x2A, 0x2A, 0x2A},
     {0x15, 0x15, 0x15},
     {0x15, 0x15, 0x3F},
     {0x15, 0x3F, 0x15},
     {0x15, 0x3F, 0x3F},
     {0x3F, 0x15, 0x15},
     {0x3F, 0x15, 0x3F},
     {0x3F, 0x3F, 0x15},
     {0x3F, 0x3F, 0x3F},
     }
};

// Where the attribute palette of text mode sends text colour c.
constexpr std::array<uint8_t, 16> kTextDacIndex = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
};

// The default 256-colour table: the 16 colours, a grey ramp of 16, then nine
// rings of 24 hues (three intensities, three saturations each), then black.
constexpr std::array<uint8_t, 16> kGreys = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                            0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
// The five levels of each ring, lowest first.
constexpr std::array<std::array<uint8_t, 5>, 9> kRingLevels = {
    {
     {0x00, 0x10, 0x1F, 0x2F, 0x3F},
     {0x1F, 0x27, 0x2F, 0x37, 0x3F},
     {0x2D, 0x31, 0x36, 0x3A, 0x3F},
     {0x00, 0x07, 0x0E, 0x15, 0x1C},
     {0x0E, 0x11, 0x15, 0x18, 0x1C},
     {0x14, 0x16, 0x18, 0x1A, 0x1C},
     {0x00, 0x04, 0x08, 0x0C, 0x10},
     {0x08, 0x0A, 0x0C, 0x0E, 0x10},
     {0x0B, 0x0C, 0x0D, 0x0F, 0x10},
     }
};
// One ring: blue to magenta, red, yellow, green, cyan and back towards blue,
// as level numbers of red, green and blue.
constexpr std::array<std::array<uint8_t, 3>, 24> kRingHues = {
    {
     {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
     {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
     {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
     }
};

constexpr Table MakeDefaultTable()
{
    Table t{};
    for (int i = 0; i < 16; ++i) {
        for (int k = 0; k < 3; ++k) {
            t[i * 3 + k]        = kTextColours[i][k];
            t[(16 + i) * 3 + k] = kGreys[i];
        }
    }
    for (int ring = 0; ring < 9; ++ring) {
        for (int hue = 0; hue < 24; ++hue) {
            int colour = 32 + ring * 24 + hue;
            for (int k = 0; k < 3; ++k) {
                t[colour * 3 + k] = kRingLevels[ring][kRingHues[hue][k]];
            }
        }
    }
    // Colours 248-255 stay black. Text mode sends the 16 colours through the
    // attribute palette to these indices, which must hold them.
    for (int c = 0; c < 16; ++c) {
        for (int k = 0; k < 3; ++k) {
            t[kTextDacIndex[c] * 3 + k] = kTextColours[c][k];
        }
    }
    return t;
}

constexpr Table kDefaultTable = MakeDefaultTable();
static_assert(kDefaultTable[0x14 * 3 + 1] == 0x15, "brown at 14h");
static_assert(kDefaultTable[32 * 3 + 2] == 0x3F, "the first ring starts at blue");

struct DacState {
    Table table{};
    uint8_t readIndex        = 0;
    uint8_t writeIndex       = 0;
    uint8_t readComponent    = 0;
    uint8_t writeComponent   = 0;
    uint8_t lastIndexWritten = 0;  // 3C7h reads 3 after a read index, 0 after a write index
    uint8_t pelMask          = 0xFF;
};

DacState g;

}  // namespace

void DacPowerOn()
{
    g                    = DacState{};
    PcDisplayState().dac = g.table.data();
    DacLoadDefault();
}

void DacLoadDefault()
{
    g.table = kDefaultTable;
}

void DacSetReadIndex(uint8_t index)
{
    g.readIndex        = index;
    g.readComponent    = 0;
    g.lastIndexWritten = 3;
}

void DacSetWriteIndex(uint8_t index)
{
    g.writeIndex       = index;
    g.writeComponent   = 0;
    g.lastIndexWritten = 0;
}

uint8_t DacReadIndexState()
{
    return g.lastIndexWritten;
}

uint8_t DacWriteIndex()
{
    return g.writeIndex;
}

uint8_t DacReadData()
{
    uint8_t v = g.table[g.readIndex * 3 + g.readComponent];
    if (++g.readComponent == 3) {
        g.readComponent = 0;
        ++g.readIndex;  // wraps from 255 to 0
    }
    return v;
}

void DacWriteData(uint8_t value)
{
    g.table[g.writeIndex * 3 + g.writeComponent] = value & 0x3F;
    if (++g.writeComponent == 3) {
        g.writeComponent = 0;
        ++g.writeIndex;
    }
}

uint8_t DacPelMask()
{
    return g.pelMask;
}

void DacSetPelMask(uint8_t mask)
{
    // Kept for programs that read it back; the display does not apply it.
    g.pelMask = mask;
}

uint8_t DacComponent(int colour, int component)
{
    return g.table[(colour & 0xFF) * 3 + (component % 3)];
}

}  // namespace pc
