/*
 * Fills the shared `viewer.entries` with sub-directories, then files, then drives, and paints a
 * three-line window onto it. BuildFileList runs the DOS searches through SearchPass, whose insert
 * functions keep directories and files each sorted by name, and publishes the fill level `count`
 * as `viewer.entryCount` at the end. DrawListLines has ProbeSauce read a file's SAUCE record the
 * first time its line is drawn.
 */
#include "viewer/file_list.h"

#include "dos/runtime.h"
#include "pc/dos_codes.h"
#include "pc/memory.h"
#include "textui/console.h"
#include "viewer/sauce_flags.h"

#include <cstring>

namespace {

// Byte-wise unsigned comparison; a name that is the start of another is smaller.
bool NameGreater(const ShortString<12>& a, const ShortString<12>& b)
{
    return a.View().compare(b.View()) > 0;
}

int count = 0;

void InsertDirectory(const FileEntry& e)
{
    if (count == 0) {
        viewer.entries[0] = e;
    } else {
        int k = 0;
        // Stops at the first directory that is not smaller, so "ART" goes ahead of "ARTS". `k`
        // ends at `count` at the latest, at most 224 here, so the entry read before the bound test
        // is within the 256 slots.
        while (NameGreater(e.name, viewer.entries[k].name) && k < count &&
               viewer.entries[k].kind == KindDirectory) {
            k++;
        }
        MakeRoomAt(static_cast<uint8_t>(k));
        viewer.entries[k] = e;
    }
    count++;
}

void InsertFile(const FileEntry& e)
{
    if (count == 0) {
        viewer.entries[0] = e;
    } else {
        int k = 0;
        // Needs no bound: BuildFileList marked the unused slots KindEmpty, so the one at `count`
        // ends the scan even when only directories are listed.
        while (viewer.entries[k].kind == KindDirectory) {
            k++;
        }
        while (NameGreater(e.name, viewer.entries[k].name) && k < count) {
            k++;
        }
        MakeRoomAt(static_cast<uint8_t>(k));
        viewer.entries[k] = e;
    }
    count++;
}

// One search pass; false when the search failed with anything but "no more
// files", in which case nothing of it was taken.
template <typename Insert>
bool SearchPass(std::string_view mask, uint8_t attributes, bool directoriesOnly, Insert insert)
{
    SearchRec rec;
    uint16_t result = DosFindFirst(mask, attributes, rec);
    if (result != 0) {
        return result == pc::kDosErrNoMoreFiles;
    }
    // Both passes share the limit, so 225 directories leave no room for files. With 26 drives the
    // total is 251, which still fits the 8-bit `entryCount`.
    while (result == 0 && count < kMaxListed) {
        bool isDirectory = (rec.attr & pc::kDosAttrDirectory) != 0;
        // DOS returns ordinary files as well when asked for directories, hence the second test.
        // ".." stays in the list.
        if (directoriesOnly ? (isDirectory && !(rec.name == ".")) : !isDirectory) {
            FileEntry e;
            e.name        = rec.name;
            e.kind        = directoriesOnly ? KindDirectory : KindPlainFile;
            e.sauceProbed = 0;
            insert(e);
        }
        result = DosFindNext(rec);
    }
    return true;
}

}  // namespace

void MakeRoomAt(uint8_t k)
{
    // Runs downwards so that each entry is copied before it is overwritten; the one in slot 255 is
    // dropped.
    for (int i = 254; i >= k; i--) {
        viewer.entries[i + 1] = viewer.entries[i];
    }
}

void BuildFileList()
{
    count = 0;
    for (auto& e : viewer.entries) {
        e.kind = KindEmpty;
    }
    if (!SearchPass("*.*", pc::kDosAttrDirectory, true, InsertDirectory)) {
        // The current directory cannot be searched (it vanished, or may not
        // be read): list the start directory instead.
        count = 0;
        DosChangeDirectory(viewer.startDirectory.View());
        DosLastResult();
        SearchPass("*.*", pc::kDosAttrDirectory, true, InsertDirectory);
    }
    SearchPass(viewer.fileMask.View(), pc::kDosAttrReadOnly, false, InsertFile);
    DosLastResult();
    if (viewer.lastDrive >= 'A') {
        for (char d = 'A'; d <= viewer.lastDrive; d++) {
            FileEntry& e = viewer.entries[count];
            e            = FileEntry{};
            char name[2] = {d, ':'};
            e.name.Assign(std::string_view(name, 2));
            e.kind = KindDrive;
            count++;
        }
    }
    viewer.entryCount = static_cast<uint8_t>(count);
}

void ProbeSauce(FileEntry& e)
{
    // Set before the read, so a file without a record is not opened again at each redraw.
    e.sauceProbed = 1;
    uint32_t size = 0;
    if (SauceReadRecord(e.name.View(), e.sauce, size) &&
        std::memcmp(e.sauce.data(), "SAUCE", 5) == 0) {
        e.kind = KindSauceFile;
    }
}

void DrawListLines()
{
    for (int i = viewer.listTop; i <= viewer.listTop + 2; i++) {
        uint8_t line[64];
        std::memset(line, ' ', sizeof line);
        if (i <= viewer.listBottom && i >= 0) {
            FileEntry& e = viewer.entries[i];
            if (e.kind == KindPlainFile && e.sauceProbed == 0) {
                ProbeSauce(e);
            }
            std::memcpy(line, e.name.chars.data(), e.name.length);
            switch (e.kind) {
            case KindDirectory: std::memcpy(line + 18, "dir", 3); break;
            case KindDrive: std::memcpy(line + 18, "drive", 5); break;
            case KindSauceFile:
                // The two fields fill columns 18 to 44 and 45 to 63, exactly to the end of `line`.
                std::memcpy(line + 18, e.sauce.data() + 7, 27);
                std::memcpy(line + 45, e.sauce.data() + 42, 19);
                break;
            default: break;
            }
        }
        int row = 20 + (i - viewer.listTop);
        ConsoleGotoXY(9, row);
        ConsoleTextColor(15);
        ConsoleTextBackground(i == viewer.selection ? 3 : 0);
        // Cells are stored as they are: a title's bell, backspace or line-feed
        // bytes are shown as their glyphs instead of acting on the frame.
        uint8_t attr = ConsoleAttr();
        for (int c = 0; c < 64; c++) {
            // Row 20 starts at 19 * 160 + 8 * 2 = 3056, which is screen column 9.
            uint16_t offset = static_cast<uint16_t>((row - 1) * 160 + (8 + c) * 2);
            pc::MemWriteWord(pc::kColourTextSegment, offset,
                             static_cast<uint16_t>(line[c] | (attr << 8)));
        }
        ConsoleGotoXY(73, row);
    }
}
