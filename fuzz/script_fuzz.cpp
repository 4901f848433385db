// The headless host's script parser on arbitrary text: it accepts or names
// the line, and what it accepts stays within its limits.
#include "host/headless/script.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    host::headless::Script script;
    std::string error;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!host::headless::ParseScript(text, "/base", script, error)) {
        if (error.rfind("line ", 0) != 0) {
            __builtin_trap();
        }
        return 0;
    }
    for (const host::headless::Command& cmd : script) {
        if (cmd.waitMs > host::headless::kMaxWaitMs || (!cmd.file.empty() && cmd.file[0] != '/')) {
            __builtin_trap();
        }
    }
    return 0;
}
