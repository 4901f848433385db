/*
 * Loads the terminfo entry of the current terminal, asks it for a fixed list of key strings and
 * adds those it has to the caller's key table under the matching key words, then reads the colour
 * count. The entry is loaded, queried and freed within one call.
 */
#include "host/terminal/terminfo_keys.h"

#include "pc/key_codes.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace host::terminal {

namespace {

struct Capability {
    const char* name;
    uint16_t code;
};

constexpr Capability kCapabilities[] = {
    {  "kf1",       pc::kKeyWordF1},
    {  "kf2",       pc::kKeyWordF2},
    {  "kf3",       pc::kKeyWordF3},
    {  "kf4",       pc::kKeyWordF4},
    {  "kf5",       pc::kKeyWordF5},
    {  "kf6",       pc::kKeyWordF6},
    {  "kf7",       pc::kKeyWordF7},
    {  "kf8",       pc::kKeyWordF8},
    {  "kf9",       pc::kKeyWordF9},
    { "kf10",      pc::kKeyWordF10},
    {"kcuu1",       pc::kKeyWordUp},
    {"kcud1",     pc::kKeyWordDown},
    {"kcub1",     pc::kKeyWordLeft},
    {"kcuf1",    pc::kKeyWordRight},
    {"khome",     pc::kKeyWordHome},
    { "kend",      pc::kKeyWordEnd},
    {  "kpp",     pc::kKeyWordPgUp},
    {  "knp",     pc::kKeyWordPgDn},
    {"kich1",      pc::kKeyWordIns},
    {"kdch1",      pc::kKeyWordDel},
    { "kcbt", pc::kKeyWordShiftTab},
    { "kent",    pc::kKeyWordEnter},
};
// Bounds this list alone; entries the caller has already put in the table are not counted.
static_assert(sizeof(kCapabilities) / sizeof(kCapabilities[0]) <= KeyTable::kCapacity);

}  // namespace

void TerminfoLoad(KeyTable& table, int& colours)
{
    // Set before the lookup, so the early return below leaves this value and an untouched table.
    colours    = kNoTerminfo;
    int status = 0;
    // With a status pointer setupterm reports a missing entry there instead
    // of printing and exiting.
    if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) {
        return;
    }
    for (const Capability& c : kCapabilities) {
        char* value = tigetstr(const_cast<char*>(c.name));
        // tigetstr answers null for a capability the entry lacks and -1 cast to a pointer for a
        // name that is no string capability; neither may be read as a string.
        if (value != nullptr && value != reinterpret_cast<char*>(-1)) {
            KeyTableAdd(table, value, c.code);
        }
    }
    colours = tigetnum(const_cast<char*>("colors"));
    // Frees what setupterm allocated, so it has to follow the last tigetstr and tigetnum.
    del_curterm(cur_term);
}

}  // namespace host::terminal
