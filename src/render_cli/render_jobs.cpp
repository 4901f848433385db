#include "render_cli/render_jobs.h"

#include "pc/dos_pack.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <tuple>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Folders below a -r FOLDER; deeper ones are left out with a line.
constexpr int kMaxDepth      = 32;
constexpr size_t kShownBytes = 300;

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// No "." or ".." part, no empty one (two slashes, a slash at the end):
// already as lexically_normal leaves it.
bool IsNormal(std::string_view path)
{
    if (path.empty() || path.back() == '/') {
        return false;
    }
    size_t from = path.front() == '/' ? 1 : 0;
    while (from <= path.size()) {
        size_t slash          = std::min(path.find('/', from), path.size());
        std::string_view part = path.substr(from, slash - from);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        from = slash + 1;
    }
    return true;
}

// The absolute path, "." and ".." taken out without following links;
// `current` is the current folder. Most paths need no more than the folder
// in front: the general way takes a good part of planning a thousand files.
std::string Absolute(std::string_view path, const std::string& current)
{
    if (IsNormal(path)) {
        if (path.front() == '/') {
            return std::string(path);
        }
        return (current == "/" ? "" : current) + "/" + std::string(path);
    }
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    return p.lexically_normal().string();
}

// One job for a file, or a member, given on its own or found by -r.
RenderJob MakeJob(std::string_view input, const std::string& host, std::string_view member,
                  const std::string& output, const std::string& current)
{
    RenderJob job;
    job.input            = input;
    std::string absolute = Absolute(host, current);
    size_t slash         = absolute.rfind('/');
    job.folder           = slash == 0 ? "/" : absolute.substr(0, slash);
    job.entry            = absolute.substr(slash + 1);
    job.member           = member;
    job.output           = Absolute(output, current);
    return job;
}

// A picture -r found: a file, or a member of the pack `relative` names.
struct FoundPicture {
    fs::path relative;
    std::string member;  // "/" between parts; empty for a file
    bool operator<(const FoundPicture& other) const
    {
        return std::tie(relative, member) < std::tie(other.relative, other.member);
    }
};

// The path of pack node `node` below the root, "/" between host spellings.
std::string MemberPath(const pc::DosPack& pack, int node)
{
    std::string path;
    for (int n = node; n > 0; n = pack.nodes[n].parent) {
        path = path.empty() ? pack.nodes[n].name : pack.nodes[n].name + "/" + path;
    }
    return path;
}

// The pictures among the members of the pack at `path`, in tree order. The
// listing is bounded as DOS bounds it; packs inside it are not opened (one
// level, so a pack that holds itself is read once). A file whose first
// block no pack reader recognises is an ordinary file: false, and nothing.
bool PackPictures(const fs::path& path, std::vector<std::string>& found,
                  std::vector<std::string>& failures)
{
    pc::HostFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd.Valid() || fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        !pc::DosPackRecognise(fd.Get()) || lseek(fd.Get(), 0, SEEK_SET) != 0) {
        return false;
    }
    pc::DosPack pack;
    std::string error;
    if (!pc::DosPackOpen(std::move(fd), pack, error)) {
        failures.push_back(ShownPath(path.string()) + ": " + error);
        return true;
    }
    if (!pack.complete) {
        failures.push_back(ShownPath(path.string()) + ": " + pack.stopReason +
                           "; the pictures listed before are drawn");
    }
    std::vector<int> folders = {0};
    while (!folders.empty()) {
        int folder = folders.back();
        folders.pop_back();
        for (int child : pack.nodes[folder].children) {
            const pc::DosPackNode& node = pack.nodes[child];
            if (node.directory && !node.pack) {
                folders.push_back(child);
            } else if (!node.pack && IsPictureName(node.name)) {
                found.push_back(MemberPath(pack, child));
            }
        }
    }
    std::sort(found.begin(), found.end());
    return true;
}

// The pictures under `folder`, as paths relative to it, and those in the
// packs among them, sorted.
std::vector<FoundPicture> FolderPictures(const std::string& input, const fs::path& folder,
                                         std::vector<std::string>& failures)
{
    std::vector<FoundPicture> found;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec);
    if (ec) {
        failures.push_back(ShownPath(input) + ": " + ec.message());
        return found;
    }
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) {
            failures.push_back(ShownPath(input) + ": " + ec.message());
            break;
        }
        std::error_code statEc;
        // Links to folders are not followed: a link to a folder above would
        // walk forever.
        if (it->is_symlink(statEc) && it->is_directory(statEc)) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory(statEc)) {
            if (it.depth() + 1 >= kMaxDepth) {
                failures.push_back(ShownPath(it->path().string()) + ": more than " +
                                   std::to_string(kMaxDepth) + " folders deep, left out");
                it.disable_recursion_pending();
            }
            continue;
        }
        fs::path relative = it->path().lexically_relative(folder);
        std::string name  = it->path().filename().string();
        if (IsPictureName(name)) {
            found.push_back({relative, ""});
        } else if (pc::DosPackHasPackName(name)) {
            std::vector<std::string> members;
            PackPictures(it->path(), members, failures);
            for (std::string& member : members) {
                found.push_back({relative, std::move(member)});
            }
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

std::string ShownPath(std::string_view path)
{
    std::string out;
    for (char c : path.substr(0, kShownBytes)) {
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    }
    if (path.size() > kShownBytes) {
        out += "...";
    }
    return out;
}

PackPath SplitPackPath(std::string_view path)
{
    PackPath whole{std::string(path), ""};
    struct stat st {};
    if (stat(whole.host.c_str(), &st) == 0) {
        whole.hostFound = true;
        whole.hostStat  = st;
        return whole;
    }
    if (errno != ENOTDIR) {
        return whole;
    }
    // Some folder on the way is not one: the first prefix that is a file.
    for (size_t slash = path.find('/', 1); slash != std::string_view::npos;
         slash        = path.find('/', slash + 1)) {
        std::string prefix(path.substr(0, slash));
        if (stat(prefix.c_str(), &st) != 0) {
            break;
        }
        if (S_ISREG(st.st_mode)) {
            std::string_view member = path.substr(slash);
            while (!member.empty() && member.front() == '/') {
                member.remove_prefix(1);
            }
            return member.empty() ? whole : PackPath{prefix, std::string(member), true, st};
        }
    }
    return whole;
}

bool IsPictureName(std::string_view name)
{
    static constexpr std::string_view kExtensions[] = {".ans", ".asc", ".ice",
                                                       ".nfo", ".diz", ".txt"};
    std::string lower                               = Lower(name);
    for (std::string_view e : kExtensions) {
        if (lower.size() > e.size() && lower.ends_with(e)) {
            return true;
        }
    }
    return false;
}

std::string ImageName(std::string_view entry, std::string_view member)
{
    std::string name(entry);
    if (!member.empty()) {
        name += '-';
        for (char c : member) {
            name += c == '/' ? '-' : c;
        }
    }
    return name + ".png";
}

std::vector<RenderJob> PlanRenderJobs(const RenderOptions& options,
                                      std::vector<std::string>& failures)
{
    std::vector<RenderJob> jobs;
    std::error_code ec;
    const std::string current = fs::current_path(ec).string();
    const std::string into    = options.folder.empty() ? "" : Absolute(options.folder, current);
    for (const std::string& file : options.files) {
        PackPath split = SplitPackPath(file);
        struct stat st = split.hostStat;
        if (!split.hostFound && stat(split.host.c_str(), &st) != 0) {
            failures.push_back(ShownPath(file) + ": " + std::strerror(errno));
            continue;
        }
        fs::path host(split.host);
        if (S_ISDIR(st.st_mode) && split.member.empty()) {
            if (!options.recursive) {
                failures.push_back(ShownPath(file) + ": is a folder (-r draws the pictures in it)");
                continue;
            }
            for (const FoundPicture& found : FolderPictures(file, host, failures)) {
                const fs::path& relative = found.relative;
                fs::path beside          = into.empty() ? host / relative.parent_path()
                                                        : fs::path(into) / relative.parent_path();
                fs::path output = beside / ImageName(relative.filename().string(), found.member);
                fs::path input =
                    found.member.empty() ? host / relative : host / relative / found.member;
                jobs.push_back(MakeJob(input.string(), (host / relative).string(), found.member,
                                       output.string(), current));
            }
            continue;
        }
        if (options.recursive && S_ISREG(st.st_mode) && split.member.empty() &&
            pc::DosPackHasPackName(split.host)) {
            // A pack given to -r: its pictures, beside it or into -d.
            fs::path absolute(Absolute(split.host, current));
            std::vector<std::string> members;
            bool pack = PackPictures(absolute, members, failures);
            for (const std::string& member : members) {
                fs::path beside = into.empty() ? absolute.parent_path() : fs::path(into);
                fs::path output = beside / ImageName(absolute.filename().string(), member);
                jobs.push_back(MakeJob((host / member).string(), split.host, member,
                                       output.string(), current));
            }
            if (pack) {
                continue;
            }
        }
        std::string absolute = Absolute(split.host, current);
        size_t slash         = absolute.rfind('/');
        std::string entry    = absolute.substr(slash + 1);
        std::string output;
        if (!options.output.empty()) {
            output = options.output;
        } else {
            std::string beside = into.empty() ? absolute.substr(0, slash) : into;
            output = (beside == "/" ? "" : beside) + "/" + ImageName(entry, split.member);
        }
        jobs.push_back(MakeJob(file, absolute, split.member, output, current));
        jobs.back().hostSize = st.st_size;
    }
    // Two pictures drawn into one image would leave only the later one.
    std::set<std::string> outputs;
    std::vector<RenderJob> kept;
    for (RenderJob& job : jobs) {
        if (!outputs.insert(job.output).second) {
            failures.push_back(ShownPath(job.input) + ": another FILE's image is written to " +
                               ShownPath(job.output));
            continue;
        }
        kept.push_back(std::move(job));
    }
    return kept;
}
