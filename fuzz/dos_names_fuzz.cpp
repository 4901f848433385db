// The 8.3 name layer on one folder of arbitrary host names (the input split
// at NUL bytes, which no host name holds): every entry gets a distinct valid
// name that a look-up of that name finds again, with and without the alias
// memory, and after half the folder is gone.
#include "pc/dos_names.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

void CheckNames(const std::vector<std::string>& hostNames, pc::DosAliasMemory* memory)
{
    std::vector<std::string> names = pc::DosAssignNames(hostNames, memory);
    std::set<std::string> seen;
    const pc::FcbName all = pc::DosMaskToFcb("*.*");
    for (const std::string& name : names) {
        if (!pc::DosIsValidShortName(name) || pc::DosUpper(name) != name ||
            !seen.insert(name).second || pc::DosLookupName(name) != name ||
            !pc::DosFcbMatches(all, pc::DosNameToFcb(name))) {
            __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> hostNames(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            hostNames.emplace_back();
        } else if (data[i] != '/') {
            hostNames.back() += static_cast<char>(data[i]);
        }
    }
    std::erase_if(hostNames,
                  [](const std::string& n) { return n.empty() || n == "." || n == ".."; });
    std::sort(hostNames.begin(), hostNames.end());
    hostNames.erase(std::unique(hostNames.begin(), hostNames.end()), hostNames.end());
    for (const std::string& name : hostNames) {
        std::string created = pc::DosCreationName(name);
        if (!created.empty() && !pc::DosIsValidShortName(created)) {
            __builtin_trap();
        }
        pc::DosFcbMatches(pc::DosMaskToFcb(name), pc::DosNameToFcb(pc::DosLookupName(name)));
    }
    pc::DosAliasMemory memory;
    CheckNames(hostNames, nullptr);
    CheckNames(hostNames, &memory);
    std::vector<std::string> half;
    for (size_t i = 1; i < hostNames.size(); i += 2) {
        half.push_back(hostNames[i]);
    }
    CheckNames(half, &memory);
    return 0;
}
