#pragma once

#include <string>
#include <string_view>
#include <vector>

// The start-up file a command interpreter run by 4Bh gets, so that the
// prompt the program asked for survives the user's own start-up files and
// `EXIT`, as a DOS user types it, leaves the shell. Only shells whose
// start-up we know get one; others get the environment alone.
namespace pc {

enum class HostShell { Other, Bash, Dash };

// By the program's base name: bash; dash, or sh when it is a link to dash.
HostShell HostShellOf(const std::string& program);

// `text` as one word for a POSIX shell: in single quotes, a quote as '\''.
std::string ShellQuoted(std::string_view text);

// A prompt in bash's prompt syntax (\n, \w, \\ and \$; other text as it
// stands) as dash shows it: a new line, $PWD, and everything else literal.
std::string DashPrompt(std::string_view bashPrompt);

// The start-up file's text. `prompt` is PS1 as the child's environment has
// it (bash's backslash escapes; anything else is shown as text, never
// expanded or run; null: leave the prompt alone). For dash, `userEnv` is the
// ENV the user had (null: none), which the file puts back and reads.
std::string ShellRcText(HostShell shell, const std::string* prompt, const std::string* userEnv);

// The start-up file on the host, for the life of one child. Created 0600
// with mkstemp in $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp (absolute
// folders of letters, digits and / . _ - + only: dash expands the path it
// is given; and only folders ours or root's in which no other user may
// rename or remove it); removed by the destructor.
class ShellRcFile {
  public:
    ShellRcFile() = default;
    ~ShellRcFile();
    ShellRcFile(const ShellRcFile&)            = delete;
    ShellRcFile& operator=(const ShellRcFile&) = delete;

    // False (and no file left) when none could be written.
    bool Create(const std::string& text);
    const std::string& Path() const
    {
        return path_;
    }

  private:
    std::string path_;
};

// Prepares `program`'s start with no arguments: for bash, "--rcfile FILE"
// in `args`; for dash, ENV=FILE in `env` (the user's ENV is kept in the
// file). `rc` holds the file until the child has ended. Other shells, or a
// file that could not be written, leave everything as it was.
void ShellPrepareStart(const std::string& program, std::vector<std::string>& args,
                       std::vector<std::string>& env, ShellRcFile& rc);

}  // namespace pc
