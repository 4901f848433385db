/*
 * These tests give DosBuildEnvironment host environments too large for a DOS block and take the
 * returned block apart again. Entries splits the block into its strings and Has looks for one of
 * them. The checks cover what must survive, how full the block gets, and which end of the
 * remaining entries is dropped.
 */
#include "pc/dos_process.h"
#include "pc/dos_process_internal.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The entries of a block, in order.
std::vector<std::string> Entries(const std::vector<uint8_t>& block)
{
    std::vector<std::string> out;
    std::string entry;
    // Each entry ends in a zero byte and one more zero ends the block. Stopping one byte short
    // keeps that last zero from counting as an empty entry: A=1, 0, B=2, 0, 0 gives two entries.
    // Writing i + 1 also avoids size() - 1 wrapping round on an empty block.
    for (size_t i = 0; i + 1 < block.size(); i++) {
        if (block[i] == 0) {
            out.push_back(entry);
            entry.clear();
        } else {
            entry += static_cast<char>(block[i]);
        }
    }
    return out;
}

bool Has(const std::vector<std::string>& entries, const std::string& entry)
{
    for (const std::string& e : entries) {
        if (e == entry) {
            return true;
        }
    }
    return false;
}

// A host environment larger than a DOS block keeps COMSPEC, PATH and HOME
// wherever the host has put them; the rest goes in order while it fits.
TEST(DosBuildEnvironment, AFullBlockKeepsComspecPathAndHome)
{
    std::vector<std::string> fill;
    for (int i = 0; i < 1000; i++) {
        // FILL1000= and 40 x's are 49 characters, 50 bytes with the ending zero, so the fill takes
        // 50000 bytes, which the test needs to be more than the block holds.
        fill.push_back("FILL" + std::to_string(1000 + i) + "=" + std::string(40, 'x'));
    }
    // `before` is taken by value, so the lambda extends its own copy and `fill` stays whole for
    // the next case.
    auto with = [&fill](std::vector<std::string> before, std::vector<std::string> after) {
        before.insert(before.end(), fill.begin(), fill.end());
        before.insert(before.end(), after.begin(), after.end());
        return before;
    };
    struct Case {
        const char* name;
        std::vector<std::string> host;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        { "all three after the fill",
         with({}, {"COMSPEC=/bin/sh", "PATH=/usr/bin:/bin", "HOME=/h"}),
         {"COMSPEC=/bin/sh", "PATH=/usr/bin:/bin", "HOME=/h"}                                                                                      },
        {"all three before the fill",
         with({"COMSPEC=/bin/sh", "PATH=/bin", "HOME=/h"},                                                   {}),
         {"COMSPEC=/bin/sh", "PATH=/bin", "HOME=/h"}                                                                                               },
        {        "names in any case",             with({},                             {"Path=/bin", "home=/h"}),          {"Path=/bin", "home=/h"}},
        {  "no COMSPEC: the shell's",             with({},                                        {"PATH=/bin"}), {"COMSPEC=/bin/zsh", "PATH=/bin"}},
    };
    for (const Case& c : cases) {
        // The second argument is the shell that COMSPEC falls back on; a COMSPEC from the host
        // wins over it, as the first two cases show.
        std::vector<uint8_t> block       = pc::DosBuildEnvironment(c.host, "/bin/zsh");
        std::vector<std::string> entries = Entries(block);
        EXPECT_LE(block.size(), pc::kEnvironmentMaxBytes) << c.name;
        // Fewer than 48 bytes may stay unused, less than the 50 that one more fill entry would
        // need.
        EXPECT_GT(block.size(), pc::kEnvironmentMaxBytes - 48) << c.name << ": filled up";
        for (const std::string& k : c.kept) {
            EXPECT_TRUE(Has(entries, k)) << c.name << ": " << k;
        }
        // The first fill entry in and the last one out shows that the rest is cut at its end.
        EXPECT_TRUE(Has(entries, fill.front())) << c.name << ": the first of the rest";
        EXPECT_FALSE(Has(entries, fill.back())) << c.name << ": the last of the rest";
    }
}

}  // namespace
