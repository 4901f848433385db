#include "host/terminal/terminfo_keys.h"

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
    {  "kf1",       0x3B00},
    {  "kf2",       0x3C00},
    {  "kf3",       0x3D00},
    {  "kf4",       0x3E00},
    {  "kf5",       0x3F00},
    {  "kf6",       0x4000},
    {  "kf7",       0x4100},
    {  "kf8",       0x4200},
    {  "kf9",       0x4300},
    { "kf10",       0x4400},
    {"kcuu1",       kKeyUp},
    {"kcud1",     kKeyDown},
    {"kcub1",     kKeyLeft},
    {"kcuf1",    kKeyRight},
    {"khome",     kKeyHome},
    { "kend",      kKeyEnd},
    {  "kpp",     kKeyPgUp},
    {  "knp",     kKeyPgDn},
    {"kich1",      kKeyIns},
    {"kdch1",      kKeyDel},
    { "kcbt", kKeyShiftTab},
    { "kent",    kKeyEnter},
};
static_assert(sizeof(kCapabilities) / sizeof(kCapabilities[0]) <= KeyTable::kCapacity);

}  // namespace

void TerminfoLoad(KeyTable& table, int& colours)
{
    colours    = kNoTerminfo;
    int status = 0;
    // With a status pointer setupterm reports a missing entry there instead
    // of printing and exiting.
    if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) {
        return;
    }
    for (const Capability& c : kCapabilities) {
        char* value = tigetstr(const_cast<char*>(c.name));
        if (value != nullptr && value != reinterpret_cast<char*>(-1)) {
            KeyTableAdd(table, value, c.code);
        }
    }
    colours = tigetnum(const_cast<char*>("colors"));
    del_curterm(cur_term);
}

}  // namespace host::terminal
