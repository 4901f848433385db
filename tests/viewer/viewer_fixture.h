#pragma once

#include "ansi/ansi_screen.h"
#include "dos/runtime.h"
#include "pc/memory.h"
#include "pc_test.h"
#include "textui/console.h"
#include "textui/pipe_writer.h"
#include "viewer/art_viewer.h"
#include "viewer/viewer_state.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

// A fresh PC whose drive C is a temporary folder of real files, with the
// program's modules started as at program start.
class ViewerTest : public PcTest {
  protected:
    // Keys as the keyboard BIOS delivers them.
    static constexpr uint16_t kEsc = 0x011B, kEnter = 0x1C0D, kSpace = 0x3920, kF2 = 0x3C00,
                              kUp = 0x4800, kDown = 0x5000, kPgUp = 0x4900, kPgDn = 0x5100,
                              kLess = 0x333C, kLetterA = 0x1E61;
    // The bytes a text mode set blanks to grey spaces.
    static constexpr int kModeSetBytes = 0x8000;

    struct Shown {
        uint16_t start        = 0;
        uint8_t presetRowScan = 0;
        uint8_t rows          = 25;
        int position() const
        {
            return start / 80 * 16 + presetRowScan;
        }
    };

    void SetUp() override
    {
        char pattern[] = "/tmp/quib-viewer-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        Boot();
    }

    void TearDown() override
    {
        PcTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // A new machine with drive C on the folder, running `script`, recording
    // every frame shown.
    void Boot(std::string_view script = {}, const std::string& driveC = {})
    {
        pc::PowerOnOptions options;
        options.drives      = "C=" + (driveC.empty() ? folder : driveC);
        options.startFolder = driveC.empty() ? folder : driveC;
        PowerOn(script, options);
        shown.clear();
        Host().OnPresent([this](const host::Display& d) {
            shown.push_back({d.startAddress, d.presetRowScan, d.rows});
        });
    }

    void WriteFile(const std::string& name, std::string_view bytes)
    {
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    static void StartModules()
    {
        PipeInit();
        ConsoleInit();
        AnsiInit();
        DosRuntimeInit();
        ViewerStateInit();
    }

    // ViewFile on `name` with the given settings, as the main loop calls it.
    int View(const std::string& name, int16_t mode, bool autoScroll, bool bouncy)
    {
        return Run([&] {
            StartModules();
            viewer.selectedName = std::string_view(name);
            viewer.viewMode     = mode;
            viewer.autoScroll   = autoScroll ? 1 : 0;
            viewer.bouncy       = bouncy ? 1 : 0;
            ClearVideoMemory();
            ViewFile();
        });
    }

    // The load step of ViewFile alone, leaving the picture in memory.
    static void LoadInMode(const std::string& name, int16_t mode)
    {
        viewer.viewMode = mode;
        ClearVideoMemory();
        LoadPictureFile(name,
                        mode == kViewMode80x50 ? ConsoleMode::Text80x50 : ConsoleMode::Text80x25,
                        kViewerRowLimit);
    }

    int Load(const std::string& name, int16_t mode = kViewMode80x25)
    {
        return Run([&] {
            StartModules();
            LoadInMode(name, mode);
        });
    }

    static uint8_t CellChar(uint16_t col, uint16_t row)
    {
        return pc::MemReadByte(pc::kColourTextSegment,
                               static_cast<uint16_t>((row - 1) * 160 + (col - 1) * 2));
    }
    static uint8_t CellAttr(uint16_t col, uint16_t row)
    {
        return pc::MemReadByte(pc::kColourTextSegment,
                               static_cast<uint16_t>((row - 1) * 160 + (col - 1) * 2 + 1));
    }
    // A cell as the mode set leaves it: a grey space in the 32 KiB a text
    // mode clears, zero beyond (ClearVideoMemory zeroed the whole segment).
    static bool IsUntouched(uint16_t col, uint16_t row)
    {
        bool cleared = (row - 1) * 160 + (col - 1) * 2 < kModeSetBytes;
        return cleared ? CellChar(col, row) == ' ' && CellAttr(col, row) == 7
                       : CellChar(col, row) == 0 && CellAttr(col, row) == 0;
    }
    // The characters of a row up to its last cell that is not untouched.
    static std::string RowText(uint16_t row)
    {
        uint16_t last = 80;
        while (last > 0 && IsUntouched(last, row)) {
            --last;
        }
        std::string s;
        for (uint16_t col = 1; col <= last; ++col) {
            s += static_cast<char>(CellChar(col, row));
        }
        return s;
    }
    static bool TextSegmentIsUntouched()
    {
        const uint8_t* text = pc::MemColourText();
        for (int i = 0; i < 0x10000; i += 2) {
            bool cleared = i < kModeSetBytes;
            if (text[i] != (cleared ? ' ' : 0) || text[i + 1] != (cleared ? 7 : 0)) {
                return false;
            }
        }
        return true;
    }
    static bool TextSegmentIsZero()
    {
        const uint8_t* text = pc::MemColourText();
        for (int i = 0; i < 0x10000; ++i) {
            if (text[i] != 0) {
                return false;
            }
        }
        return true;
    }

    // `rows` lines "row N", N from 1, each ended by CR LF.
    static std::string NumberedRows(int rows)
    {
        std::string s;
        for (int r = 1; r <= rows; ++r) {
            s += "row " + std::to_string(r) + "\r\n";
        }
        return s;
    }

    // The positions of the frames shown, in order.
    std::vector<int> Positions() const
    {
        std::vector<int> out;
        for (const Shown& s : shown) {
            out.push_back(s.position());
        }
        return out;
    }

    std::string folder;
    std::vector<Shown> shown;
};
