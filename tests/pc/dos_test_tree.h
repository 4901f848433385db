#pragma once

#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc_test.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

// A scratch folder tree for DOS tests, removed again at the end, and a PC
// whose drives are mapped into it.
class DosTreeTest : public PcTest {
  protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quib-dos-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        MakeDir("c");
        MakeDir("d");
        PcTest::SetUp();
    }

    void TearDown() override
    {
        PcTest::TearDown();
        if (chdir("/") != 0) {
            ADD_FAILURE() << "cannot leave the scratch tree";
        }
        std::error_code ec;
        for (auto& e : std::filesystem::recursive_directory_iterator(root, ec)) {
            std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
        std::filesystem::remove_all(root, ec);
    }

    std::string Path(std::string_view rel) const
    {
        return root + "/" + std::string(rel);
    }
    void MakeDir(std::string_view rel)
    {
        std::filesystem::create_directories(Path(rel));
    }
    void Write(std::string_view rel, std::string_view content)
    {
        std::filesystem::create_directories(std::filesystem::path(Path(rel)).parent_path());
        std::ofstream out(Path(rel), std::ios::binary);
        out << content;
    }
    std::string Read(std::string_view rel) const
    {
        std::ifstream in(Path(rel), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Exists(std::string_view rel) const
    {
        struct stat st = {};
        return lstat(Path(rel).c_str(), &st) == 0;
    }

    // Powers the PC on with C: and D: in the tree (or `drives`), starting
    // in `start` (relative to the tree).
    void PowerOnIn(std::string_view start = "c", std::string drives = {})
    {
        pc::PowerOnOptions options;
        options.drives      = drives.empty() ? "C=" + Path("c") + ";D=" + Path("d") : drives;
        options.startFolder = Path(start);
        options.homeFolder  = "/nonexistent-home";
        PowerOn({}, options);
    }

    // A name for DOS, zero-terminated, in the graphics memory no test uses.
    static pc::FarPtr Name(std::string_view text, uint16_t segment = 0xA000)
    {
        pc::MemWrite({segment, 0}, text.data(), static_cast<uint16_t>(text.size()));
        pc::MemWriteByte(segment, static_cast<uint16_t>(text.size()), 0);
        return {segment, 0};
    }
    // INT 21h with the name at DS:DX.
    static pc::Registers DosName(uint16_t ax, std::string_view name, pc::Registers r = {})
    {
        pc::FarPtr p = Name(name);
        r.ax         = ax;
        r.ds         = p.segment;
        r.dx         = p.offset;
        return Int(0x21, r);
    }
    static pc::Registers Dos(uint16_t ax, pc::Registers r = {})
    {
        r.ax = ax;
        return Int(0x21, r);
    }

    std::string root;
};
