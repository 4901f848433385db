#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

// Which host folder each drive letter stands for: the QUIB_DRIVES syntax,
// the default map and the drive that holds a folder. Pure decisions on
// path text; whether a folder exists is the kernel's business.
namespace pc {

constexpr int kDriveCount = 26;
// Host folders by drive (0 = A:); an empty string leaves the drive unmapped.
using DriveFolders = std::array<std::string, kDriveCount>;

// Joins `path` to `base` when it is relative and removes ".", ".." and
// doubled slashes, without touching the file system. "/" stays "/".
std::string DosNormalizeFolder(std::string_view path, std::string_view base);

// "C=/some/folder;D=/other": letters (either case) each mapped once to a
// non-empty folder, entries separated by ";" (an empty entry, such as a
// trailing ";", is ignored). Relative folders count from `startFolder`.
// False with a one-line reason for anything else.
bool DosParseDriveMap(std::string_view text, std::string_view startFolder, DriveFolders& folders,
                      std::string& error);

// C: is the home folder when the start folder lies inside it (or is it),
// otherwise the start folder; D: is "/" unless C: already is.
DriveFolders DosDefaultDriveMap(std::string_view startFolder, std::string_view homeFolder);

// The drive whose folder holds `folder` most closely (the deepest mapping;
// the lower letter on a tie), with the host names of the folders below its
// root. -1 when no mapped folder holds it.
int DosDeepestDrive(const DriveFolders& folders, std::string_view folder,
                    std::vector<std::string>& below);

}  // namespace pc
