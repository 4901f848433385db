#include "host/headless/child_process.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

namespace host::headless {

int RunChildProcess(const ChildSpec& child)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(child.program.c_str()));
    for (const std::string& a : child.args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : child.env) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!child.workingDirectory.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, child.workingDirectory.c_str());
    }
    pid_t pid = 0;
    int rc = posix_spawn(&pid, child.program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    if (WIFEXITED(status)) {
        // A child that could not run its program at all (chdir or exec
        // failed after the fork) exits 127, as a shell reports it.
        return WEXITSTATUS(status);
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

}  // namespace host::headless
