#include "pc/dos_shell_rc.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {
namespace {

std::string BaseName(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1);
}

// The entry NAME=... of `env`, or null.
std::string* Entry(std::vector<std::string>& env, std::string_view name)
{
    for (std::string& e : env) {
        if (e.size() > name.size() && e.compare(0, name.size(), name) == 0 &&
            e[name.size()] == '=') {
            return &e;
        }
    }
    return nullptr;
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// dash expands the value of ENV, our file's path, as it would a command
// line: the folder must hold nothing it could expand.
bool PlainFolder(const char* folder)
{
    if (folder == nullptr || folder[0] != '/') {
        return false;
    }
    for (const char* c = folder; *c != 0; c++) {
        if (std::isalnum(static_cast<unsigned char>(*c)) == 0 &&
            std::strchr("/._-+", *c) == nullptr) {
            return false;
        }
    }
    return true;
}

// The shell reads the file by its path after we wrote it: only a folder in
// which no other user may rename or remove it (ours or root's, writable by
// others only with the sticky bit, as /tmp is) keeps it ours until then.
bool PrivateFolder(const char* folder)
{
    struct stat st = {};
    if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode) ||
        (st.st_uid != geteuid() && st.st_uid != 0)) {
        return false;
    }
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (st.st_mode & S_ISVTX) != 0;
}

}  // namespace

HostShell HostShellOf(const std::string& program)
{
    std::string name = BaseName(program);
    if (name == "bash") {
        return HostShell::Bash;
    }
    if (name == "dash") {
        return HostShell::Dash;
    }
    if (name == "sh") {
        char* target = realpath(program.c_str(), nullptr);
        if (target != nullptr) {
            bool dash = BaseName(target) == "dash";
            std::free(target);
            return dash ? HostShell::Dash : HostShell::Other;
        }
    }
    return HostShell::Other;
}

std::string ShellQuoted(std::string_view text)
{
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string DashPrompt(std::string_view bashPrompt)
{
    // dash expands parameters and commands in PS1; a backslash before $, `
    // and \ makes them plain text.
    std::string out;
    auto literal = [&out](char c) {
        if (c == '$' || c == '`' || c == '\\') {
            out += '\\';
        }
        out += c;
    };
    for (size_t i = 0; i < bashPrompt.size(); i++) {
        char c = bashPrompt[i];
        if (c != '\\' || i + 1 == bashPrompt.size()) {
            literal(c);
            continue;
        }
        char next = bashPrompt[++i];
        if (next == 'n') {
            out += '\n';
        } else if (next == 'w') {
            out += "$PWD";
        } else if (next == '$' || next == '\\') {
            literal(next);
        } else {
            // An escape dash has no counterpart for shows as it is written.
            literal('\\');
            literal(next);
        }
    }
    return out;
}

std::string ShellRcText(HostShell shell, const std::string* prompt, const std::string* userEnv)
{
    std::string text = "# Written for this shell by the program that started it, and removed\n"
                       "# when the shell ends.\n";
    if (shell == HostShell::Bash) {
        // --rcfile stands in for ~/.bashrc: read it first, then set ours.
        text += "if [ -f ~/.bashrc ]; then . ~/.bashrc; fi\n";
        if (prompt != nullptr) {
            // Backslash escapes only: nothing in the text is expanded or run.
            text += "shopt -u promptvars\n";
            text += "PS1=" + ShellQuoted(*prompt) + "\n";
        }
    } else {
        // ENV named this file: give the user's own back, and read it.
        if (userEnv != nullptr) {
            text += "ENV=" + ShellQuoted(*userEnv) + "\nexport ENV\n";
            text += "if [ -n \"$ENV\" ] && [ -r \"$ENV\" ]; then . \"$ENV\"; fi\n";
        } else {
            text += "unset ENV\n";
        }
        if (prompt != nullptr) {
            text += "PS1=" + ShellQuoted(DashPrompt(*prompt)) + "\n";
        }
    }
    text += "EXIT() { exit \"$@\"; }\n";
    return text;
}

ShellRcFile::~ShellRcFile()
{
    if (!path_.empty()) {
        unlink(path_.c_str());
    }
}

bool ShellRcFile::Create(const std::string& text)
{
    const char* folders[] = {std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"), "/tmp"};
    for (const char* folder : folders) {
        if (!PlainFolder(folder) || !PrivateFolder(folder)) {
            continue;
        }
        std::string path = std::string(folder) + "/quib-shell-XXXXXX";
        int fd           = mkstemp(path.data());
        if (fd < 0) {
            continue;
        }
        bool ok = fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, text);
        ok      = close(fd) == 0 && ok;
        if (ok) {
            path_ = path;
            return true;
        }
        unlink(path.c_str());
    }
    return false;
}

void ShellPrepareStart(const std::string& program, std::vector<std::string>& args,
                       std::vector<std::string>& env, ShellRcFile& rc)
{
    HostShell shell = HostShellOf(program);
    if (shell == HostShell::Other || !args.empty()) {
        return;
    }
    std::string* ps1 = Entry(env, "PS1");
    std::string prompt;
    if (ps1 != nullptr) {
        prompt = ps1->substr(4);
    }
    std::string* envEntry = Entry(env, "ENV");
    std::string userEnv;
    if (envEntry != nullptr) {
        userEnv = envEntry->substr(4);
    }
    if (!rc.Create(ShellRcText(shell, ps1 != nullptr ? &prompt : nullptr,
                               envEntry != nullptr ? &userEnv : nullptr))) {
        return;
    }
    if (shell == HostShell::Bash) {
        args = {"--rcfile", rc.Path()};
    } else if (envEntry != nullptr) {
        *envEntry = "ENV=" + rc.Path();
    } else {
        env.push_back("ENV=" + rc.Path());
    }
}

}  // namespace pc
