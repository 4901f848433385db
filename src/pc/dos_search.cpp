/*
 * Answers DOS find-first and find-next from lists of matches held on our side. DosFindFirst
 * resolves the folder, filters its entries by attribute and pattern, stores the result in a slot
 * and writes the first match to the DTA, with a record that leads back to the slot. DosFindNext
 * trusts nothing but that record: it checks slot and generation, then copies out the next match.
 * As the list is taken once, later changes to the folder do not show in a running search.
 */
#include "pc/dos_search.h"

#include "pc/dos_codes.h"
#include "pc/dos_names.h"
#include "pc/dos_paths.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace pc {
namespace {

// Searches in progress. The record in the DTA names its slot and the slot's
// generation, so a stale or made-up record ends with "no more files".
constexpr size_t kSlotCount       = 32;
// The private fields fill the 21 reserved bytes without overlap: index at 0x0D, slot at 0x0F, then
// the generation as four bytes from 0x11 to 0x14, right up to the attribute at 0x15.
constexpr uint16_t kRecSlot       = 0x0F;
constexpr uint16_t kRecGeneration = 0x11;
constexpr uint16_t kRecIndex      = 0x0D;
constexpr uint16_t kRecAttr       = 0x15;
constexpr uint16_t kRecTime       = 0x16;
constexpr uint16_t kRecDate       = 0x18;
constexpr uint16_t kRecSize       = 0x1A;
constexpr uint16_t kRecName       = 0x1E;

struct Slot {
    uint32_t generation = 0;  // 0: free
    uint64_t lastUse    = 0;
    std::vector<DosEntry> matches;
};

struct SearchState {
    std::array<Slot, kSlotCount> slots{};
    uint32_t nextGeneration = 1;
    uint64_t clock          = 0;
};

SearchState g;

// Hidden, system and directory entries appear only when the search asks for each such bit they
// carry: a hidden folder needs both bits. Other attributes, such as read-only, never keep an entry
// out.
bool Wanted(uint8_t entryAttr, uint8_t searchAttr)
{
    constexpr uint8_t kAskedFor = kDosAttrHidden | kDosAttrSystem | kDosAttrDirectory;
    return (entryAttr & kAskedFor & ~searchAttr) == 0;
}

void WriteDword(FarPtr p, uint16_t offset, uint32_t value)
{
    MemWriteWord(p.segment, static_cast<uint16_t>(p.offset + offset), static_cast<uint16_t>(value));
    MemWriteWord(p.segment, static_cast<uint16_t>(p.offset + offset + 2),
                 static_cast<uint16_t>(value >> 16));
}

uint32_t ReadDword(FarPtr p, uint16_t offset)
{
    return MemReadWord(p.segment, static_cast<uint16_t>(p.offset + offset)) |
           (static_cast<uint32_t>(
                MemReadWord(p.segment, static_cast<uint16_t>(p.offset + offset + 2)))
            << 16);
}

void WriteMatch(FarPtr dta, const DosEntry& e)
{
    MemWriteByte(dta.segment, static_cast<uint16_t>(dta.offset + kRecAttr), e.attr);
    MemWriteWord(dta.segment, static_cast<uint16_t>(dta.offset + kRecTime), e.time);
    MemWriteWord(dta.segment, static_cast<uint16_t>(dta.offset + kRecDate), e.date);
    WriteDword(dta, kRecSize, e.size);
    // A DOS name has at most 8 + 1 + 3 = 12 characters; the thirteenth byte stays zero and ends
    // the string, and shorter names are padded with zeros.
    std::array<uint8_t, 13> name{};
    std::memcpy(name.data(), e.dosName.data(), std::min<size_t>(e.dosName.size(), 12));
    MemWrite({dta.segment, static_cast<uint16_t>(dta.offset + kRecName)}, name.data(), 13);
}

// Programs often drop a search before its end, which leaves its slot taken. When none is free the
// oldest is reused, and its former owner fails the generation check in DosFindNext.
Slot& FreeSlot()
{
    Slot* pick = &g.slots[0];
    for (Slot& s : g.slots) {
        if (s.generation == 0) {
            return s;
        }
        if (s.lastUse < pick->lastUse) {
            pick = &s;
        }
    }
    return *pick;  // the search left alone the longest gives way
}

}  // namespace

void DosSearchPowerOn()
{
    g = SearchState{};
}

uint16_t DosFindFirst(std::string_view mask, uint8_t attributes, FarPtr dta)
{
    size_t cut = mask.find_last_of("\\/");
    std::string_view folderText;
    std::string_view pattern = mask;
    if (cut != std::string_view::npos) {
        // The separator stays with the folder, so that the resolver takes each part as a folder:
        // "C:\ART\*.ANS" splits into "C:\ART\" and "*.ANS". Without a separator, "C:*.ANS" splits
        // after the colon.
        folderText = mask.substr(0, cut + 1);
        pattern    = mask.substr(cut + 1);
    } else if (mask.size() >= 2 && mask[1] == ':') {
        folderText = mask.substr(0, 2);
        pattern    = mask.substr(2);
    }
    DosPath folder;
    if (uint16_t e = DosResolvePath(folderText, folder); e != 0) {
        return e;
    }
    if (pattern.empty()) {
        return kDosErrPathNotFound;
    }
    std::vector<DosEntry> entries;
    if (DosListDirectory(folder, entries) != 0) {
        return kDosErrPathNotFound;
    }
    std::vector<DosEntry> matches;
    if (attributes != kDosAttrVolume) {  // a label alone is asked for: there is none
        FcbName fcb = DosMaskToFcb(pattern);
        // A drive's root has no "." and ".." entries, as in DOS; they go through the same filters
        // as the rest.
        if (!folder.dirs.empty()) {
            DosEntry dot;
            dot.attr = kDosAttrDirectory;
            dot.date = (1 << 5) | 1;  // 1 January 1980
            for (const char* name : {".", ".."}) {
                dot.dosName = name;
                if (Wanted(dot.attr, attributes) && DosFcbMatches(fcb, DosNameToFcb(name))) {
                    matches.push_back(dot);
                }
            }
        }
        for (DosEntry& e : entries) {
            if (Wanted(e.attr, attributes) && DosFcbMatches(fcb, DosNameToFcb(e.dosName))) {
                matches.push_back(std::move(e));
            }
        }
    }
    if (matches.empty()) {
        return kDosErrNoMoreFiles;
    }
    // With 65535 matches the index ends at 65535 and the search stops; one more would wrap it to 0
    // and start the list again.
    if (matches.size() > 0xFFFF) {
        matches.resize(0xFFFF);  // the record counts its place in 16 bits
    }
    Slot& slot      = FreeSlot();
    slot.generation = g.nextGeneration++;
    // On wrapping, 0 is skipped, since it marks a free slot.
    if (g.nextGeneration == 0) {
        g.nextGeneration = 1;
    }
    slot.lastUse = ++g.clock;
    slot.matches = std::move(matches);
    std::array<uint8_t, 0x15> state{};
    state[0]    = static_cast<uint8_t>(folder.drive + 1);
    FcbName fcb = DosMaskToFcb(pattern);
    std::memcpy(&state[1], fcb.data(), fcb.size());
    state[0x0C] = attributes;
    // This writes all 21 bytes, zeros included, so it must come before the index, slot and
    // generation, which lie inside them. The index starts at 1 because match 0 is delivered right
    // here.
    MemWrite(dta, state.data(), static_cast<uint16_t>(state.size()));
    MemWriteWord(dta.segment, static_cast<uint16_t>(dta.offset + kRecIndex), 1);
    MemWriteWord(dta.segment, static_cast<uint16_t>(dta.offset + kRecSlot),
                 static_cast<uint16_t>(&slot - g.slots.data()));
    WriteDword(dta, kRecGeneration, slot.generation);
    WriteMatch(dta, slot.matches[0]);
    return 0;
}

uint16_t DosFindNext(FarPtr dta)
{
    uint16_t index      = MemReadWord(dta.segment, static_cast<uint16_t>(dta.offset + kRecIndex));
    uint16_t slotNumber = MemReadWord(dta.segment, static_cast<uint16_t>(dta.offset + kRecSlot));
    uint32_t generation = ReadDword(dta, kRecGeneration);
    // The slot number comes from program memory, so its range is checked before it is used as an
    // index. Generation 0 is refused as well, or a zeroed record would match a free slot.
    if (slotNumber >= kSlotCount || generation == 0 ||
        g.slots[slotNumber].generation != generation) {
        return kDosErrNoMoreFiles;
    }
    Slot& slot = g.slots[slotNumber];
    if (index >= slot.matches.size()) {
        // The reset also sets the generation to 0, so asking again with the same record gives the
        // same error.
        slot = Slot{};  // done: the slot is free for the next search
        return kDosErrNoMoreFiles;
    }
    slot.lastUse = ++g.clock;
    WriteMatch(dta, slot.matches[index]);
    MemWriteWord(dta.segment, static_cast<uint16_t>(dta.offset + kRecIndex),
                 static_cast<uint16_t>(index + 1));
    return 0;
}

}  // namespace pc
