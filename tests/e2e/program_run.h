#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Runs one of the programs in the headless host, as a user's shell would
// start it, over a fresh temporary folder mapped as drive C.
namespace e2e {

struct Run {
    int status = -1;         // exit status
    std::string stderrText;  // what the program said on stderr
    std::string stdoutText;  // what it wrote to standard output (dumps to /dev/stdout)
};

class Sandbox {
  public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&)            = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::filesystem::path& Root() const
    {
        return root_;
    }
    // Drive C: by default; extra mappings ("D=/some/where") may be added.
    std::filesystem::path DriveC() const
    {
        return root_ / "c";
    }
    void WriteFile(const std::filesystem::path& relative, const std::string& bytes) const;
    std::string ReadFile(const std::filesystem::path& relative) const;
    bool Exists(const std::filesystem::path& relative) const;

    // Runs `program` (quibview or quib-app) with the script, in which "@/"
    // stands for Root()/ so that dumps land in the sandbox, and with `args`
    // on its command line.
    Run Start(const std::string& program, const std::string& script,
              const std::string& startFolder = "", const std::string& drives = "",
              const std::vector<std::string>& extraEnv = {},
              const std::vector<std::string>& args     = {}) const;

    // Files the program writes may grow to this many bytes at most (a full
    // disk); -1 for no limit.
    void SetFileSizeLimit(long bytes)
    {
        fileSizeLimit_ = bytes;
    }

    // A `screen` dump read back as its lines.
    std::vector<std::string> ScreenLines(const std::string& dumpName) const;
    // A `vram` dump: the attribute of the cell at 1-based column and row.
    uint8_t Attribute(const std::string& dumpName, int column, int row) const;

  private:
    std::filesystem::path root_;
    long fileSizeLimit_ = -1;
};

std::filesystem::path ProgramPath(const std::string& program);

// The list line of a `screen` dump's row `row` (20 to 22), columns 9 to 72,
// trailing blanks cut.
std::string ListLine(const std::vector<std::string>& screen, int row);

// Root reads and writes whatever the permission bits say. Tests of folders
// and files that cannot be read or written take that power away from the
// programs they start (the bounding set of this test process, and so of its
// children, loses the two override capabilities). False where that cannot
// be done; the test is then skipped.
bool ProgramsObeyPermissions();

// The text of a field in a `state` dump ("cwd" gives C:\\ART with its JSON
// escapes, "cursor.row" a number); empty when the field is missing.
std::string StateField(const std::string& json, const std::string& path);

}  // namespace e2e

#define REQUIRE_PERMISSIONS()                                                                      \
    do {                                                                                           \
        if (!e2e::ProgramsObeyPermissions()) {                                                     \
            GTEST_SKIP() << "root here keeps reading and writing past permissions (no "            \
                            "CAP_SETPCAP to drop CAP_DAC_OVERRIDE)";                               \
        }                                                                                          \
    } while (0)
