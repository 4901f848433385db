/*
 * Runs a program once in a temporary folder and turns what it leaves there into values a test can
 * compare. Tests fill the Sandbox with WriteFile; Start then writes the script, forks, prepares
 * the child's folder, streams and environment, and waits for its end. Dumps land in the same
 * folder, where ScreenLines and Attribute read them by name, while ListLine and StateField pick
 * apart text already read. Runs in one Sandbox share its files, so stderr.txt holds only the
 * latest run. File size limits and dropped capabilities must be set before Start, because the
 * child takes them over at the fork.
 */
#include "program_run.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/capability.h>
#include <signal.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

namespace fs = std::filesystem;

std::filesystem::path ProgramPath(const std::string& program)
{
    return fs::path(QUIB_BINARY_DIR) / program;
}

std::string ListLine(const std::vector<std::string>& screen, int row)
{
    // Rows count from 1. The marker is not empty, so a missing row cannot pass for a blank one.
    if (screen.size() < static_cast<size_t>(row)) {
        return "<no row>";
    }
    // Rows are UTF-8, and so is the line returned; the frame before the
    // list columns is not ASCII, so find the columns by code points.
    const std::string& line = screen[static_cast<size_t>(row - 1)];
    std::u32string cps;
    for (size_t i = 0; i < line.size();) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        int n           = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // The mask keeps the payload bits of the lead byte: 1Fh for two bytes, 0Fh for three. E2
        // 95 91 gives 2, then 95h, then 2551h, a double vertical line.
        char32_t cp     = n == 1 ? c : c & (0xFF >> (n + 1));
        // A sequence cut off by the end of the line stops here without reading past it.
        for (int k = 1; k < n && i + k < line.size(); k++) {
            cp = (cp << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3F);
        }
        cps.push_back(cp);
        i += n;
    }
    std::string out;
    for (size_t c = 8; c < 72 && c < cps.size(); c++) {
        char32_t cp = cps[c];
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

bool ProgramsObeyPermissions()
{
    if (geteuid() != 0) {
        return true;
    }
    // The bounding set caps what a program started by root can gain at exec. This process keeps
    // its own capabilities, so it can still read and clean up sandboxes, but the drop cannot be
    // undone and holds for later tests in the same process.
    if (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
        prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0) {
        return false;
    }
    // Nor may they come back through the inheritable set.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the call splits the capability bits over two 32-bit words. Both capabilities
    // have numbers below 32, so only the first word changes.
    __user_cap_data_struct caps[2] = {};
    if (syscall(SYS_capget, &header, caps) != 0) {
        return false;
    }
    caps[0].inheritable &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    if (syscall(SYS_capset, &header, caps) != 0) {
        return false;
    }
    // Proof: a child cannot read a file without read permission.
    char pattern[] = "/tmp/quib-e2e-probe-XXXXXX";
    int fd         = mkstemp(pattern);
    if (fd < 0) {
        return false;
    }
    close(fd);
    chmod(pattern, 0);
    pid_t pid = fork();
    if (pid == 0) {
        // The first argument after the command text becomes $0, so the shell gets the file name
        // without any quoting.
        execl("/bin/sh", "sh", "-c", "exec cat \"$0\" >/dev/null 2>&1", pattern,
              static_cast<char*>(nullptr));
        // If the shell cannot be started, 0 counts as a successful read, so the function answers
        // false rather than claim a proof it lacks.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    unlink(pattern);
    return WIFEXITED(status) && WEXITSTATUS(status) != 0;
}

Sandbox::Sandbox()
{
    std::string pattern = (fs::temp_directory_path() / "quib-e2e-XXXXXX").string();
    root_               = mkdtemp(pattern.data());
    fs::create_directories(DriveC());
}

Sandbox::~Sandbox()
{
    std::error_code ec;
    // Tests may leave read-only folders behind; make them removable first.
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // The folder is opened up before the iterator steps into it, so one without read
        // permission can still be walked. Errors go to ec because a destructor must not throw.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
}

void Sandbox::WriteFile(const fs::path& relative, const std::string& bytes) const
{
    fs::path p = root_ / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string Sandbox::ReadFile(const fs::path& relative) const
{
    // A file that cannot be opened reads as an empty string; use Exists to tell it from an empty
    // file.
    std::ifstream in(root_ / relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Sandbox::Exists(const fs::path& relative) const
{
    return fs::exists(root_ / relative);
}

Run Sandbox::Start(const std::string& program, const std::string& script,
                   const std::string& startFolder, const std::string& drives,
                   const std::vector<std::string>& extraEnv,
                   const std::vector<std::string>& args) const
{
    // "@/" in a script names the sandbox: the program's own working folder
    // follows its DOS directory, so dumps are given absolute paths.
    std::string text = script;
    for (size_t at = text.find("@/"); at != std::string::npos; at = text.find("@/", at)) {
        text.replace(at, 2, root_.string() + "/");
        // Goes on after the inserted path, so the replacement itself is not searched again.
        at += root_.string().size() + 1;
    }
    fs::path scriptPath = root_ / "script.txt";
    std::ofstream(scriptPath, std::ios::binary) << text;
    fs::path errPath     = root_ / "stderr.txt";
    // A start folder is relative to the sandbox's root, not to drive C:, hence "c/art" for C:\ART.
    fs::path cwd         = startFolder.empty() ? DriveC() : root_ / startFolder;
    std::string driveMap = drives.empty() ? "C=" + DriveC().string() : drives;

    int out[2];
    if (pipe(out) != 0) {
        return Run{};
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        dup2(out[1], 1);
        if (chdir(cwd.c_str()) != 0) {
            _exit(127);
        }
        int err  = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(err, 2);
        setenv("QUIB_DISPLAY", "headless", 1);
        setenv("QUIB_SCRIPT", scriptPath.c_str(), 1);
        setenv("QUIB_DRIVES", driveMap.c_str(), 1);
        if (fileSizeLimit_ >= 0) {
            // Writes past the limit then fail with EFBIG instead of a signal.
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{static_cast<rlim_t>(fileSizeLimit_), static_cast<rlim_t>(fileSizeLimit_)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // These come after the defaults and so can override them, as "QUIB_DRIVES=" does. putenv
        // keeps the pointer it is given, so each entry needs a writable copy that lasts until
        // exec.
        for (const std::string& e : extraEnv) {
            putenv(strdup(e.c_str()));
        }
        std::string path = ProgramPath(program).string();
        std::vector<char*> argv{path.data()};
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    // The parent's write end has to go, or the read loop below would never see the end of the
    // output.
    close(out[1]);
    Run run;
    char buffer[4096];
    // Output is drained before waiting: a child that fills the pipe would otherwise block while
    // the parent waits for it. Stderr goes to a file and cannot stall this loop.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        run.stdoutText.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by a signal is reported as shells do, so signal 11 gives 139. A failed chdir or exec
    // shows as 127.
    run.status     = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.stderrText = ReadFile("stderr.txt");
    return run;
}

std::vector<std::string> Sandbox::ScreenLines(const std::string& dumpName) const
{
    std::istringstream in(ReadFile(dumpName));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

uint8_t Sandbox::Attribute(const std::string& dumpName, int column, int row) const
{
    std::string vram = ReadFile(dumpName);
    // A row is 80 cells of two bytes, character then attribute. Column 46 of row 2 is at 160 + 90
    // + 1 = 251. An offset past the dump's end gives 0.
    size_t at        = static_cast<size_t>((row - 1) * 160 + (column - 1) * 2 + 1);
    return at < vram.size() ? static_cast<uint8_t>(vram[at]) : 0;
}

std::string StateField(const std::string& json, const std::string& path)
{
    size_t at        = 0;
    std::string rest = path;
    while (true) {
        size_t dot      = rest.find('.');
        std::string key = "\"" + rest.substr(0, dot) + "\"";
        // The search only moves forward: "cursor.row" finds "cursor", passes its colon, and takes
        // the first "row" from there. The quotes keep a key from matching inside a longer one.
        at              = json.find(key, at);
        if (at == std::string::npos) {
            return "";
        }
        at = json.find(':', at + key.size());
        if (at == std::string::npos) {
            return "";
        }
        if (dot == std::string::npos) {
            break;
        }
        rest = rest.substr(dot + 1);
    }
    at = json.find_first_not_of(" \t\n", at + 1);
    if (at == std::string::npos) {
        return "";
    }
    if (json[at] == '"') {
        size_t end = at + 1;
        while (end < json.size() && json[end] != '"') {
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string.
            end += json[end] == '\\' ? 2 : 1;
        }
        return json.substr(at + 1, end - at - 1);
    }
    size_t end = json.find_first_of(",}]", at);
    return json.substr(at, end - at);
}

}  // namespace e2e
