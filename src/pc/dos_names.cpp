#include "pc/dos_names.h"

#include "host/cp437.h"

#include <map>
#include <set>

namespace pc {
namespace {

constexpr size_t kBaseChars = 8;
constexpr size_t kExtChars  = 3;

// Characters DOS accepts in a name besides letters and digits.
constexpr std::string_view kNamePunctuation = "!#$%&'()-@^_`{}~";

char UpperChar(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// A character of a DOS name: code page 437's bytes 80h and up among them.
bool IsNameChar(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x80) {
        return true;
    }
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return kNamePunctuation.find(c) != std::string_view::npos;
}

bool AllNameChars(std::string_view s)
{
    for (char c : s) {
        if (!IsNameChar(c)) {
            return false;
        }
    }
    return true;
}

// Splits at the one dot a DOS name may have; false for a second dot.
bool SplitName(std::string_view name, std::string_view& base, std::string_view& ext)
{
    size_t dot = name.find('.');
    if (dot == std::string_view::npos) {
        base = name;
        ext  = {};
        return true;
    }
    base = name.substr(0, dot);
    ext  = name.substr(dot + 1);
    return ext.find('.') == std::string_view::npos;
}

// The parts of a name a program passes: cut to 8.3 as DOS cuts them; a
// trailing dot means an empty extension. False when it is no DOS name.
bool CutProgramName(std::string_view name, std::string& out)
{
    std::string_view base;
    std::string_view ext;
    if (name.empty() || name == "." || name == ".." || !SplitName(name, base, ext) ||
        base.empty() || !AllNameChars(base) || !AllNameChars(ext)) {
        return false;
    }
    out.assign(base.substr(0, kBaseChars));
    if (!ext.empty()) {
        out += '.';
        out.append(ext.substr(0, kExtChars));
    }
    return true;
}

// Alias characters from a host name's bytes: letters upper-cased, ASCII
// name characters kept, blanks and dots dropped, anything else (control
// bytes, escapes, every byte of a non-ASCII character) as "_".
std::string AliasChars(std::string_view s)
{
    std::string out;
    for (char c : s) {
        if (c == ' ' || c == '.') {
            continue;
        }
        out += static_cast<unsigned char>(c) < 0x80 && IsNameChar(c) ? UpperChar(c) : '_';
    }
    return out;
}

// One code point of strict UTF-8 (no overlong forms, no surrogates) from
// the front of `s`; false for anything else.
bool TakeUtf8(std::string_view& s, char32_t& out)
{
    auto byte          = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = byte(0);
    size_t length      = lead < 0x80           ? 1
                         : (lead >> 5) == 0x06 ? 2
                         : (lead >> 4) == 0x0E ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    if (length == 0 || s.size() < length) {
        return false;
    }
    constexpr char32_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    char32_t u                     = lead & kLeadMask[length];
    for (size_t i = 1; i < length; i++) {
        if ((byte(i) & 0xC0) != 0x80) {
            return false;
        }
        u = (u << 6) | (byte(i) & 0x3F);
    }
    if (u < kSmallest[length] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
        return false;
    }
    s.remove_prefix(length);
    out = u;
    return true;
}

// What an alias is made of besides its number: the base (at most the 6
// characters a "~N" tail leaves) and the extension.
struct AliasParts {
    std::string base;
    std::string ext;
};

AliasParts AliasPartsOf(std::string_view hostName)
{
    while (!hostName.empty() && hostName.front() == '.') {
        hostName.remove_prefix(1);
    }
    size_t dot = hostName.rfind('.');
    AliasParts parts;
    parts.base = AliasChars(hostName.substr(0, dot)).substr(0, kBaseChars - 2);
    if (dot != std::string_view::npos) {
        parts.ext = AliasChars(hostName.substr(dot + 1)).substr(0, kExtChars);
    }
    if (parts.base.empty()) {
        parts.base = "_";
    }
    return parts;
}

// Two host names of one stem get the same alias for every number.
std::string AliasStem(std::string_view hostName)
{
    AliasParts parts = AliasPartsOf(hostName);
    return parts.base + '.' + parts.ext;
}

std::string MakeAlias(std::string_view hostName, unsigned n)
{
    AliasParts parts  = AliasPartsOf(hostName);
    std::string tail  = "~" + std::to_string(n);
    size_t keep       = tail.size() < kBaseChars ? kBaseChars - tail.size() : 0;
    std::string alias = parts.base.substr(0, keep) + tail;
    if (!parts.ext.empty()) {
        alias += '.';
        alias += parts.ext;
    }
    return alias;
}

void FillFcbPart(std::string_view part, char* out, size_t width)
{
    size_t pos = 0;
    for (char c : part) {
        if (pos >= width) {
            break;
        }
        if (c == '*') {
            while (pos < width) {
                out[pos++] = '?';
            }
            break;
        }
        out[pos++] = UpperChar(c);
    }
}

}  // namespace

std::string DosUpper(std::string_view name)
{
    std::string out(name);
    for (char& c : out) {
        c = UpperChar(c);
    }
    return out;
}

bool DosIsValidShortName(std::string_view name)
{
    std::string_view base;
    std::string_view ext;
    if (!SplitName(name, base, ext)) {
        return false;
    }
    bool dotted = name.find('.') != std::string_view::npos;
    return !base.empty() && base.size() <= kBaseChars && ext.size() <= kExtChars &&
           (!dotted || !ext.empty()) && AllNameChars(base) && AllNameChars(ext);
}

std::string DosHostSpelling(std::string_view dosName)
{
    std::string out;
    for (char c : dosName) {
        if (static_cast<unsigned char>(c) < 0x80) {
            out += c;
        } else {
            host::AppendCp437AsUtf8(out, static_cast<uint8_t>(c));
        }
    }
    return out;
}

bool DosSpellingOfHost(std::string_view hostName, std::string& dosName)
{
    dosName.clear();
    while (!hostName.empty()) {
        char32_t u = 0;
        uint8_t c  = 0;
        if (!TakeUtf8(hostName, u)) {
            return false;
        }
        if (u < 0x80) {
            c = static_cast<uint8_t>(u);
        } else if (!host::UnicodeToCp437(u, c) || c < 0x80 || host::Cp437ToUnicode(c) != u) {
            return false;  // no character of code page 437's upper half, or a look-alike
        }
        dosName += static_cast<char>(c);
    }
    return true;
}

std::vector<std::string> DosAssignNames(std::span<const std::string> hostNames,
                                        DosAliasMemory* memory)
{
    std::vector<std::string> names(hostNames.size());
    std::set<std::string> taken;
    if (memory != nullptr) {
        for (size_t i = 0; i < hostNames.size(); i++) {
            auto known = memory->aliasOf.find(hostNames[i]);
            if (known != memory->aliasOf.end() && taken.insert(known->second).second) {
                names[i] = known->second;
            }
        }
    }
    for (size_t i = 0; i < hostNames.size(); i++) {
        std::string spelling;
        if (names[i].empty() && DosSpellingOfHost(hostNames[i], spelling) &&
            DosIsValidShortName(spelling)) {
            std::string upper = DosUpper(spelling);
            if (taken.insert(upper).second) {
                names[i] = upper;
            }
        }
    }
    // Names whose aliases agree for every number share a cursor: a number
    // one of them passed over is taken (or meant another entry once) for the
    // others as well, so each number is tried once per stem, not once per name.
    std::map<std::string, unsigned> nextOfStem;
    for (size_t i = 0; i < hostNames.size(); i++) {
        if (!names[i].empty()) {
            continue;
        }
        unsigned& next = nextOfStem.try_emplace(AliasStem(hostNames[i]), 1).first->second;
        for (unsigned n = next;; n++) {
            std::string alias = MakeAlias(hostNames[i], n);
            if (memory != nullptr) {
                auto owner = memory->ownerOf.find(alias);
                if (owner != memory->ownerOf.end() && owner->second != hostNames[i]) {
                    continue;  // it meant another entry once; a stale list may still say it
                }
            }
            if (taken.insert(alias).second) {
                next     = n + 1;
                names[i] = alias;
                if (memory != nullptr) {
                    memory->aliasOf[hostNames[i]] = alias;
                    memory->ownerOf[alias]        = hostNames[i];
                }
                break;
            }
        }
    }
    return names;
}

std::string DosCreationName(std::string_view name)
{
    if (!name.empty() && name.back() == '.' && name != "." && name != "..") {
        name.remove_suffix(1);
    }
    std::string out;
    if (!CutProgramName(name, out)) {
        return {};
    }
    return out;
}

std::string DosLookupName(std::string_view name)
{
    return DosUpper(DosCreationName(name));
}

FcbName DosMaskToFcb(std::string_view mask)
{
    FcbName fcb;
    fcb.fill(' ');
    if (mask == "." || mask == "..") {
        for (size_t i = 0; i < mask.size(); i++) {
            fcb[i] = '.';
        }
        return fcb;
    }
    size_t dot = mask.find('.');
    FillFcbPart(mask.substr(0, dot), fcb.data(), kBaseChars);
    if (dot != std::string_view::npos) {
        std::string_view ext = mask.substr(dot + 1);
        FillFcbPart(ext.substr(0, ext.find('.')), fcb.data() + kBaseChars, kExtChars);
    }
    return fcb;
}

FcbName DosNameToFcb(std::string_view name)
{
    FcbName fcb;
    fcb.fill(' ');
    if (name == "." || name == "..") {
        for (size_t i = 0; i < name.size(); i++) {
            fcb[i] = '.';
        }
        return fcb;
    }
    size_t dot            = name.find('.');
    std::string_view base = name.substr(0, dot);
    for (size_t i = 0; i < base.size() && i < kBaseChars; i++) {
        fcb[i] = UpperChar(base[i]);
    }
    if (dot != std::string_view::npos) {
        std::string_view ext = name.substr(dot + 1);
        for (size_t i = 0; i < ext.size() && i < kExtChars; i++) {
            fcb[kBaseChars + i] = UpperChar(ext[i]);
        }
    }
    return fcb;
}

bool DosFcbMatches(const FcbName& mask, const FcbName& name)
{
    for (size_t i = 0; i < mask.size(); i++) {
        if (mask[i] != '?' && mask[i] != name[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace pc
