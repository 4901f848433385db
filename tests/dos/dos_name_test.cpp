/*
 * Checks how a file name is put into the machine's memory as a zero-terminated string, and that a
 * DOS call made with such a name gets its address in DS:DX. Both tests put the name into the same
 * buffer, and the second lets DOS open a real file to show that the name arrived.
 */
#include "../pc/dos_test_tree.h"
#include "dos/dos_name.h"
#include "pc/dos_codes.h"

#include <string>

namespace {

constexpr pc::FarPtr kBuffer{0xA300, 0};

std::string ReadName(pc::FarPtr at, uint16_t limit)
{
    std::string text;
    for (uint16_t i = 0; i < limit; i++) {
        uint8_t c = pc::MemReadByte(at.segment, static_cast<uint16_t>(at.offset + i));
        if (c == 0) {
            return text;
        }
        text += static_cast<char>(c);
    }
    // Text that could not have been stored makes the comparison fail when the zero byte is
    // missing.
    return text + "<no zero byte>";
}

class DosNameTest : public DosTreeTest {};

TEST_F(DosNameTest, NamesGoZeroTerminatedAndCutTo255Characters)
{
    struct Case {
        const char* row;
        std::string name;
        std::string stored;
    };
    const Case cases[] = {
        {   "a short name",    "ART\\A.ANS", "ART\\A.ANS"},
        { "empty", "",           ""               },
        { "exactly 255 fit", std::string(255,         'x'),                       std::string(255, 'x')},
        { "longer: cut", std::string(300,         'y'),                                        std::string(255, 'y')},
    };
    for (const Case& c : cases) {
        // Wipes the zero byte of the row before, which could otherwise end a name stored without
        // its own.
        for (uint16_t i = 0; i < kDosNameBufferBytes; i++) {
            pc::MemWriteByte(kBuffer.segment, i, 0xEE);
        }
        DosPutName(kBuffer, c.name);
        EXPECT_EQ(ReadName(kBuffer, kDosNameBufferBytes), c.stored) << c.row;
    }
}

TEST_F(DosNameTest, TheNameReachesDosAtDsDx)
{
    Write("c/file.ans", "x");
    PowerOnIn();
    pc::Registers r;
    r.SetAl(0);
    r = DosCallWithName(pc::kDosFnOpen, kBuffer, "FILE.ANS", r);
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(r.ds, kBuffer.segment);
    EXPECT_EQ(r.dx, kBuffer.offset);
    r = DosCallWithName(pc::kDosFnOpen, kBuffer, "NONE.ANS", pc::Registers{});
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, pc::kDosErrFileNotFound);
}

}  // namespace
