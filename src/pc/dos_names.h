#pragma once

#include <array>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// 8.3 names as DOS shows them, made from host names: pure decisions, no
// file system access, so that the rules are testable from tables.
namespace pc {

// Upper case of the ASCII letters only, as DOS folds names.
std::string DosUpper(std::string_view name);

// True for a DOS name (code page 437 bytes) that is a valid 8.3 name as it
// stands: a base of 1 to 8 characters, at most one dot followed by 1 to 3
// characters, each of them a character DOS accepts in a name (no space, no
// control byte, none of "*+,./:;<=>?[\]| and the double quote; bytes 80h
// and up are characters). Case is not checked here; "." and ".." are not
// names.
bool DosIsValidShortName(std::string_view name);

// A DOS name's host spelling: bytes 80h and up as the UTF-8 of their code
// page 437 characters, ASCII as it is.
std::string DosHostSpelling(std::string_view dosName);
// The DOS bytes a host name spells: ASCII as it is, the UTF-8 of a code
// page 437 character of the upper half as its byte. False for anything else
// (bytes that are no UTF-8, characters code page 437 lacks, the symbols of
// its control bytes).
bool DosSpellingOfHost(std::string_view hostName, std::string& dosName);

// Aliases a folder has handed out during a run, so that a name once shown
// keeps meaning the same entry while the folder changes around it.
struct DosAliasMemory {
    std::map<std::string, std::string> aliasOf;  // host name -> alias
    std::map<std::string, std::string> ownerOf;  // alias -> host name
};

// The DOS names of one folder's entries. `hostNames` must be sorted byte-wise
// (the order makes the result stable: the same folder always gives the same
// names). An entry whose upper-cased name (its DOS spelling, case folded in
// ASCII only) is a valid 8.3 name keeps it,
// unless an earlier entry already took that name; every other entry gets a
// NAME~N.EXT alias that no other entry of the folder has. With `memory`, an
// entry keeps the alias it had before, and an alias once given to one host
// name is never given to another.
std::vector<std::string> DosAssignNames(std::span<const std::string> hostNames,
                                        DosAliasMemory* memory = nullptr);

// A name as DOS would store it when a program creates it: each part cut to
// 8 and 3 characters, case kept; its host spelling is DosHostSpelling's. Empty when the name cannot
// be a DOS name (wildcards, separators, control bytes, several dots, nothing before the dot).
std::string DosCreationName(std::string_view name);

// The name a look-up compares with the DOS names of a folder: upper case,
// each part cut to 8 and 3 characters, as DOS treats a longer name. Empty
// when the name cannot match any entry.
std::string DosLookupName(std::string_view name);

// A search mask in the 11-character blank-padded form DOS matches against
// ("*.TXT" becomes "????????TXT"); "." and ".." keep their own forms.
using FcbName = std::array<char, 11>;
FcbName DosMaskToFcb(std::string_view mask);
// The 11-character form of a DOS name ("README.TXT", ".", "..").
FcbName DosNameToFcb(std::string_view name);
// "?" matches any character, including the blank padding.
bool DosFcbMatches(const FcbName& mask, const FcbName& name);
// True when the mask holds "?" or "*".
bool DosHasWildcards(std::string_view mask);

}  // namespace pc
