#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The process module's pure decisions, apart so that their tests need no machine.
namespace pc {

// The environment block DOS keeps: "NAME=value" strings, each ended by a
// zero byte, then one more zero byte; names as they are. Entries that would
// pass the size limit are left out, COMSPEC, PATH and HOME only when one
// alone is too big. COMSPEC is added when absent (any case):
// `shell` (the user's $SHELL) or, when that is empty, /bin/sh.
std::vector<uint8_t> DosBuildEnvironment(const std::vector<std::string>& hostEnvironment,
                                         std::string_view shell);

}  // namespace pc
