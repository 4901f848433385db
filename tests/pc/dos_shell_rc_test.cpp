// The start-up file bash and dash get from 4Bh, read by the real shells:
// quoting that survives hostile text, our prompt over the user's, EXIT.
#include "pc/dos_shell_rc.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The paths given are absolute, as access() does not search PATH; a program that is missing gives
// false just like one that may not be run.
bool Have(const char* program)
{
    return access(program, X_OK) == 0;
}

// Runs `command` through /bin/sh; its standard output and error together.
std::string Output(const std::string& command, int* status = nullptr)
{
    std::string out;
    // The redirection applies to the last command of the line, which in the pipelines below is the
    // shell being tested. Interactive shells write their prompt to standard error, so without it
    // the prompts would be absent from the text.
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) {
        return out;
    }
    char buffer[4096];
    size_t n = 0;
    // The pipe is read to its end before pclose, which waits for the command; a command with much
    // output could otherwise block on a full pipe.
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) {
        out.append(buffer, n);
    }
    // The status of a pipeline is that of its last command, so it is the tested shell's own. A
    // shell ended by a signal gives -1, which no expected status equals.
    int rc = pclose(p);
    if (status != nullptr) {
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    return out;
}

class ShellRc : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The process id keeps test programs running side by side apart. Ids are used again, so
        // anything an earlier run left under this name is removed first.
        dir = fs::temp_directory_path() / ("quib-rc-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "home");
    }
    void TearDown() override
    {
        fs::remove_all(dir);
    }
    void Write(const fs::path& path, const std::string& text)
    {
        // Binary mode keeps the text byte for byte, and the temporary stream closes at the end of
        // the statement, so the file is complete before a shell reads it.
        std::ofstream(path, std::ios::binary) << text;
    }
    // The path is put into shell commands without quotes, so it has to be free of spaces and
    // characters special to the shell.
    fs::path dir;
};

// Text that would run commands, end the quote or split the word if it were
// written as it stands.
const char* const kHostile[] = {
    "plain",         "",     "it's",    "'; touch PWNED; '", "$(touch PWNED)",
    "`touch PWNED`", "a\nb", "\\'\\\\", "${HOME}",
};

TEST_F(ShellRc, QuotedTextIsOneWordAsItStands)
{
    for (const char* text : kHostile) {
        // The bar marks where the text ends, so a lost or added character at the end shows, and
        // the empty text still prints something. "it's" must come out as it's| and nothing else.
        std::string script = "x=" + pc::ShellQuoted(text) + "; printf '%s|' \"$x\"";
        Write(dir / "q.sh", script);
        // The script runs inside `dir`, so a `touch PWNED` that got executed would leave its file
        // where the next check looks.
        std::string out = Output("cd " + dir.string() + " && /bin/sh q.sh");
        EXPECT_EQ(out, std::string(text) + "|") << "text: " << text;
        EXPECT_FALSE(fs::exists(dir / "PWNED")) << "text: " << text;
    }
}

// The prompt dash shows for a prompt in bash's syntax, read through ENV
// from the file as written.
TEST_F(ShellRc, DashShowsTheBashPromptAsTextWithItsFolder)
{
    if (!Have("/bin/dash") && !Have("/usr/bin/dash")) {
        GTEST_SKIP() << "no dash here";
    }
    struct Case {
        const char* bash;
        std::string shown;  // before the prompt's folder, when it has one
    };
    const Case cases[] = {
        {                   "quibview v1.0 shell\\n\\w> ","quibview v1.0 shell\n" + dir.string() + "> "                                                          },
        {"cost \\$5 $HOME `id` $(touch PWNED) \\\\ \\u> ",
         "cost $5 $HOME `id` $(touch PWNED) \\ \\u> "                                                   },
        {                                        "it's> ",                                      "it's> "},
    };
    for (const Case& c : cases) {
        std::string prompt = c.bash;
        Write(dir / "rc", pc::ShellRcText(pc::HostShell::Dash, &prompt, nullptr));
        // The single quotes keep the outer shell from expanding ${ENV-unset}, which prints "unset"
        // only when ENV is not set at all; an ENV that was merely empty would print nothing. With
        // no file of the user's, the start-up file must therefore unset it.
        std::string out = Output("cd " + dir.string() + " && echo 'echo ENV=${ENV-unset}' | ENV=" +
                                 (dir / "rc").string() + " dash -i");
        // Input from a pipe is not echoed by dash, so the command's output follows the prompt
        // directly, as in "it's> ENV=unset".
        EXPECT_NE(out.find(c.shown + "ENV=unset\n"), std::string::npos)
            << "prompt: " << c.bash << "\n"
            << out;
        EXPECT_FALSE(fs::exists(dir / "PWNED")) << "prompt: " << c.bash;
    }
}

// The user's ENV file is read and ENV is theirs again; our prompt wins
// over theirs; EXIT leaves with its status.
TEST_F(ShellRc, DashReadsTheUsersEnvThenSetsOursAndExitLeaves)
{
    if (!Have("/bin/dash") && !Have("/usr/bin/dash")) {
        GTEST_SKIP() << "no dash here";
    }
    // The apostrophe and the space in the file's name show that the start-up file quotes the path
    // when it reads it and when it sets ENV back.
    std::string userEnv = (dir / "it's mine.sh").string();
    Write(userEnv, "PS1='user> '\nMINE=read\n");
    std::string prompt = "ours> ";
    Write(dir / "rc", pc::ShellRcText(pc::HostShell::Dash, &prompt, &userEnv));
    int status      = 0;
    // printf turns the \n inside the single quotes into line breaks, so dash gets three lines: the
    // echo, EXIT 7 and a line that must never run.
    std::string out = Output("cd " + dir.string() +
                                 " && printf 'echo \"$MINE $ENV\"\\nEXIT 7\\necho after\\n' | "
                                 "ENV=" +
                                 (dir / "rc").string() + " dash -i",
                             &status);
    // This one line proves three things: our prompt is in force, MINE shows that the user's file
    // was read, and ENV names that file again and not ours.
    EXPECT_NE(out.find("ours> read " + userEnv + "\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("user> "), std::string::npos) << out;
    EXPECT_EQ(out.find("after"), std::string::npos) << out;
    EXPECT_EQ(status, 7);
}

// bash: ~/.bashrc first (it may set a prompt of its own), then ours; EXIT
// and exit both leave.
TEST_F(ShellRc, BashReadsTheUsersBashrcThenSetsOursAndExitLeaves)
{
    if (!Have("/bin/bash") && !Have("/usr/bin/bash")) {
        GTEST_SKIP() << "no bash here";
    }
    // bash expands a prompt each time it shows it, so the $(...) has to be escaped in the file
    // beyond the quoting of the assignment. \w must still become the folder.
    std::string prompt = "ours '$(touch PWNED)' \\w> ";
    // Given --rcfile, bash reads that file in place of ~/.bashrc, so the user's own file is read
    // only if ours does it.
    Write(dir / "rc", pc::ShellRcText(pc::HostShell::Bash, &prompt, nullptr));
    for (bool withBashrc : {true, false}) {
        // The first round leaves a .bashrc behind. It has to go before the round that checks that
        // a missing one does no harm.
        fs::remove(dir / "home" / ".bashrc");
        if (withBashrc) {
            Write(dir / "home" / ".bashrc", "PS1='user> '\nMINE=read\n");
        }
        for (const char* leave : {"EXIT 7", "exit 7"}) {
            int status = 0;
            std::string out =
                Output("cd " + dir.string() + " && printf 'echo \"[$MINE]\"\\n" + leave +
                           "\\necho after\\n' | HOME=" + (dir / "home").string() +
                           " bash --rcfile " + (dir / "rc").string() + " -i",
                       &status);
            // The brackets make an unset MINE visible as [] in the round without a .bashrc.
            std::string mine = withBashrc ? "[read]" : "[]";
            EXPECT_NE(out.find("ours '$(touch PWNED)' " + dir.string() + "> "), std::string::npos)
                << leave << "\n"
                << out;
            EXPECT_NE(out.find("\n" + mine + "\n"), std::string::npos) << leave << "\n" << out;
            EXPECT_EQ(out.find("user> "), std::string::npos) << out;
            EXPECT_EQ(out.find("after"), std::string::npos) << leave << "\n" << out;
            EXPECT_EQ(status, 7) << leave;
            EXPECT_FALSE(fs::exists(dir / "PWNED"));
        }
    }
}

TEST_F(ShellRc, ShellsAreKnownByTheirBaseName)
{
    // The link's target is called dash but does not exist, so the link cannot be followed and only
    // its own name, "broken", is left to go by.
    fs::create_symlink("/nonexistent/dash", dir / "broken");
    std::error_code ec;
    // What /bin/sh leads to differs between hosts, so the expectation is worked out here. If it
    // cannot be resolved, canonical returns an empty path and the result is false.
    bool shIsDash = fs::canonical("/bin/sh", ec).filename() == "dash";
    struct Case {
        std::string program;
        pc::HostShell shell;
    };
    // The whole base name has to match: a folder called bash does not count, nor does a name that
    // only begins with it.
    const Case cases[] = {
        {              "/bin/bash",                                   pc::HostShell::Bash},
        {          "/usr/bin/dash",                                   pc::HostShell::Dash},
        {                "/bin/sh", shIsDash ? pc::HostShell::Dash : pc::HostShell::Other},
        {               "/bin/zsh",                                  pc::HostShell::Other},
        {         "/opt/bash/tcsh",                                  pc::HostShell::Other},
        {          "/bin/bash.old",                                  pc::HostShell::Other},
        {(dir / "broken").string(),                                  pc::HostShell::Other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::HostShellOf(c.program), c.shell) << c.program;
    }
}

// The file is ours alone, in the first usable folder, and gone with the
// object.
TEST_F(ShellRc, TheFileIsPrivateAndGoesAway)
{
    fs::create_directories(dir / "runtime");
    fs::create_directories(dir / "tmp");
    struct Case {
        const char* name;
        const char* runtime;  // null: unset
        const char* tmp;
        fs::path where;
    };
    std::string runtime = (dir / "runtime").string();
    std::string tmp     = (dir / "tmp").string();
    // This folder exists and can be written to, so its name is the only reason to pass it over:
    // the shell expands the value of ENV before it opens the file.
    std::string dollar  = (dir / "$(x)").string();
    fs::create_directories(dollar);
    // Another user could swap the file there before the shell reads it.
    std::string shared = (dir / "shared").string();
    fs::create_directories(shared);
    // The mode is set by chmod because the umask would take bits away from the one given at
    // creation.
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    std::string sticky = (dir / "sticky").string();
    fs::create_directories(sticky);
    ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
    // The cases hold pointers into the strings above, so those must stay alive and unchanged until
    // the loop is done.
    const Case cases[] = {
        {                             "XDG_RUNTIME_DIR first",  runtime.c_str(),      tmp.c_str(),dir / "runtime"                                                                                                  },
        {                                       "then TMPDIR",          nullptr,      tmp.c_str(),     dir / "tmp"},
        {                  "a relative folder is passed over",        "runtime",      tmp.c_str(),     dir / "tmp"},
        {           "one a shell would expand is passed over",   dollar.c_str(),      tmp.c_str(),     dir / "tmp"},
        {                        "a folder that is not there", "/nonexistent/x", "/nonexistent/y",          "/tmp"},
        {          "one anybody may rename in is passed over",   shared.c_str(),      tmp.c_str(),     dir / "tmp"},
        {"one anybody may write to but only owners rename in",   sticky.c_str(),      tmp.c_str(),
         dir / "sticky"                                                                                           },
    };
    const char* oldRuntime  = std::getenv("XDG_RUNTIME_DIR");
    const char* oldTmp      = std::getenv("TMPDIR");
    // The values are copied because setenv may invalidate what getenv returned. After the loop the
    // old pointers serve only to tell whether a variable was set, so that an unset one is not put
    // back as empty.
    std::string keepRuntime = oldRuntime != nullptr ? oldRuntime : "";
    std::string keepTmp     = oldTmp != nullptr ? oldTmp : "";
    for (const Case& c : cases) {
        c.runtime != nullptr ? setenv("XDG_RUNTIME_DIR", c.runtime, 1)
                             : unsetenv("XDG_RUNTIME_DIR");
        setenv("TMPDIR", c.tmp, 1);
        std::string path;
        {
            // `rc` lives in a block of its own, so its destructor has run by the time the check
            // after the block looks for the file.
            pc::ShellRcFile rc;
            ASSERT_TRUE(rc.Create("text\n")) << c.name;
            path = rc.Path();
            EXPECT_EQ(fs::path(path).parent_path(), c.where) << c.name;
            struct stat st = {};
            ASSERT_EQ(stat(path.c_str(), &st), 0) << c.name;
            // Read and write for the owner and nothing for others; the mask leaves out the file
            // type bits that st_mode also carries.
            EXPECT_EQ(st.st_mode & 0777, 0600u) << c.name;
            std::ifstream in(path);
            std::string line;
            std::getline(in, line);
            EXPECT_EQ(line, "text") << c.name;
        }
        EXPECT_FALSE(fs::exists(path)) << c.name;
    }
    oldRuntime != nullptr ? setenv("XDG_RUNTIME_DIR", keepRuntime.c_str(), 1)
                          : unsetenv("XDG_RUNTIME_DIR");
    oldTmp != nullptr ? setenv("TMPDIR", keepTmp.c_str(), 1) : unsetenv("TMPDIR");
}

// What changes in the child's start for each shell; arguments mean it is
// not the user's shell, and it starts as asked.
TEST_F(ShellRc, BashGetsTheFileAsRcfileDashAsEnvOthersNothing)
{
    // With XDG_RUNTIME_DIR unset, TMPDIR decides, so a file that is made lands in the test's own
    // folder.
    setenv("TMPDIR", dir.c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    const std::vector<std::string> env = {"PS1=p> ", "ENV=/home/u/.shrc", "PATH=/bin"};
    struct Case {
        const char* program;
        std::vector<std::string> args;
        bool bashArgs;
        bool dashEnv;
    };
    const Case cases[] = {
        {    "/bin/bash",          {},  true, false},
        {"/usr/bin/dash",          {}, false,  true},
        {    "/bin/bash", {"-c", "x"}, false, false},
        {     "/bin/zsh",          {}, false, false},
    };
    for (const Case& c : cases) {
        // ShellPrepareStart changes both lists in place, so each case works on copies and `env`
        // remains the reference to compare with.
        std::vector<std::string> args   = c.args;
        std::vector<std::string> newEnv = env;
        std::string path;
        {
            pc::ShellRcFile rc;
            pc::ShellPrepareStart(c.program, args, newEnv, rc);
            path = rc.Path();
            // An empty path means that no file was made, which is what a shell with arguments or
            // one of another kind must give.
            EXPECT_EQ(!path.empty(), c.bashArgs || c.dashEnv) << c.program;
            if (c.bashArgs) {
                EXPECT_EQ(args, (std::vector<std::string>{"--rcfile", path})) << c.program;
            } else {
                EXPECT_EQ(args, c.args) << c.program;
            }
            std::vector<std::string> want = env;
            if (c.dashEnv) {
                // ENV is replaced where it stands, at index 1, and the other entries keep their
                // values and order. The user's own ENV and prompt travel inside the file, as the
                // two searches below check.
                want[1] = "ENV=" + path;
                std::ifstream in(path);
                // The extra parentheses keep this from being read as the declaration of a
                // function.
                std::string text((std::istreambuf_iterator<char>(in)), {});
                EXPECT_NE(text.find("ENV='/home/u/.shrc'"), std::string::npos) << text;
                EXPECT_NE(text.find("PS1='p> '"), std::string::npos) << text;
            }
            EXPECT_EQ(newEnv, want) << c.program;
        }
        EXPECT_TRUE(path.empty() || !fs::exists(path)) << c.program;
    }
    unsetenv("TMPDIR");
}

}  // namespace
