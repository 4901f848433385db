/*
 * Starts real /bin/sh processes to check how children are spawned, what they inherit and how their
 * end is reported. Run spawns a script in a temporary folder, waits for it and converts the wait
 * status; scripts leave their findings in files there, which Read fetches. The last test also
 * checks the parent's Ctrl-C handling around a TerminalLoan.
 */
#include "host/child_spawn.h"
#include "host/window/child_process.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace host::window {
namespace {

namespace fs = std::filesystem;

class ChildProcessTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("quib-child-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        fs::remove_all(dir);
    }

    // Runs sh -c script without the terminal, as a program started from a
    // desktop menu would; returns RunChild's result.
    int Run(const std::string& script, std::error_code& error)
    {
        ChildSpec c;
        c.program          = "/bin/sh";
        c.args             = {"-c", script};
        c.env              = {"FOO=bar", "PATH=/usr/bin:/bin"};
        c.workingDirectory = dir.string();
        pid_t pid          = SpawnChild(c, false, error);
        if (pid < 0) {
            return -1;
        }
        int status = 0;
        // A signal can interrupt the wait; trying again keeps the child from being left unreaped
        // and its status from being lost.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return ChildResult(status);
    }

    std::string Read(const char* name)
    {
        std::ifstream in(dir / name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir;
};

TEST_F(ChildProcessTest, WithoutATerminalTheChildGetsNoInputItsFolderAndItsEnvironment)
{
    std::error_code error;
    // `read` fails at end of input, so "none" shows that the child has nothing to read. Field 6 of
    // /proc/$$/stat is the session id; it equals the shell's own pid when the shell leads a new
    // session.
    int result = Run("if read line; then echo got; else echo none; fi > out; pwd >> out;"
                     " echo \"$FOO\" >> out;"
                     " if [ \"$(cut -d' ' -f6 /proc/$$/stat)\" = $$ ]; then echo leader >> out; fi",
                     error);
    EXPECT_EQ(result, 0);
    // The temporary folder may be reached through a symbolic link, so the expected path is
    // resolved before it is compared with what pwd printed.
    EXPECT_EQ(Read("out"), "none\n" + fs::canonical(dir).string() + "\nbar\nleader\n");
}

struct ResultCase {
    const char* name;
    const char* script;
    int result;
};

TEST_F(ChildProcessTest, ResultsAsAShellCountsThem)
{
    // An exit status passes through unchanged, and a death by signal becomes 128 plus its number:
    // SIGTERM is 15, so 143.
    const ResultCase cases[] = {
        {          "success",        "exit 0",             0},
        {   "an exit status",        "exit 7",             7},
        {"ended by a signal", "kill -TERM $$", 128 + SIGTERM},
    };
    for (const ResultCase& c : cases) {
        std::error_code error;
        EXPECT_EQ(Run(c.script, error), c.result) << c.name;
    }
}

TEST_F(ChildProcessTest, AChildThatCannotStartIsAnError)
{
    ChildSpec missing;
    missing.program = (dir / "no-such-shell").string();
    std::error_code error;
    EXPECT_EQ(SpawnChild(missing, false, error), -1);
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);

    // The program exists this time, so the failure has to come from the working folder, which was
    // never created.
    ChildSpec goneFolder;
    goneFolder.program          = "/bin/sh";
    goneFolder.workingDirectory = (dir / "gone").string();
    error.clear();
    EXPECT_EQ(SpawnChild(goneFolder, false, error), -1);
    EXPECT_TRUE(error);
}

TEST_F(ChildProcessTest, CtrlCBelongsToTheChildWhileTheTerminalIsLent)
{
    struct sigaction before {};
    sigaction(SIGINT, nullptr, &before);
    {
        // The inner block sets the loan's lifetime: its destructor has to run before the handler
        // is read again below.
        TerminalLoan loan(false);
        struct sigaction during {};
        sigaction(SIGINT, nullptr, &during);
        EXPECT_EQ(during.sa_handler, SIG_IGN);
        // The child itself gets Ctrl-C back.
        std::error_code error;
        // An ignored signal stays ignored across exec, so a child that inherited the parent's
        // setting would survive the kill and exit with 0. The expected 130 shows that the default
        // action was restored for it.
        EXPECT_EQ(Run("kill -INT $$; exit 0", error), 128 + SIGINT);
    }
    struct sigaction after {};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace host::window
