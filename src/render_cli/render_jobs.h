#pragma once

#include "render_cli/render_options.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

// Which pictures a run draws and where each image goes, worked out on the
// host before any PC powers on (a PC changes the process's folder, so every
// path here is absolute).

struct RenderJob {
    std::string input;      // as the user named it, for messages
    std::string folder;     // the absolute host folder that holds the file, or its pack
    std::string entry;      // the file's (or pack's) host name in that folder
    std::string member;     // the path inside the pack, "/" between parts; empty for a file
    std::string output;     // the absolute path of the image
    int64_t hostSize = -1;  // bytes of the host file as planned, -1 when not looked at
};

// A path split where it passes through a file: "art/pack.zip/SUB/A.ANS"
// whose "art/pack.zip" is a regular file gives that and "SUB/A.ANS". A path
// that exists, or that passes through no file, comes back whole with an
// empty member.
struct PackPath {
    std::string host;
    std::string member;
    bool hostFound = false;  // `hostStat` is the host path's, found on the way
    struct stat hostStat {};
};
PackPath SplitPackPath(std::string_view path);

// True for the names -r draws: .ANS .ASC .ICE .NFO .DIZ .TXT in any case.
bool IsPictureName(std::string_view name);

// The image's name for a picture: "A.ANS.png", and "pack.zip-SUB-A.ANS.png"
// for a member, so that every member of a pack has a name of its own
// beside it.
std::string ImageName(std::string_view entry, std::string_view member);

// The jobs of the command line, in its order (a folder's pictures sorted by
// path). -r draws the pictures in folders and in the packs among them (or
// given), one level of packs deep. A FILE that cannot be a job (missing, a folder without -r, an
// image two FILEs would write) is a line in `failures` ("FILE: reason") instead.
std::vector<RenderJob> PlanRenderJobs(const RenderOptions& options,
                                      std::vector<std::string>& failures);

// A path as a message shows it: control bytes as '?', so that a name cannot
// break the line or reach the terminal as an escape sequence.
std::string ShownPath(std::string_view path);
