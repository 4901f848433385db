/*
 * Times a child program by the wall clock from just before the fork until wait4 reaps it, so
 * process start-up counts too.
 */
#include "bench_process.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

double Median(std::vector<double> v)
{
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    // Sorted 1, 2, 4, 9 gives (2 + 4) / 2 = 3.
    return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

pid_t Spawn(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execvp(args[0], args.data());
        // Reached only if execvp fails; _exit, unlike exit, leaves the stdio buffers copied from
        // the parent unflushed, and 127 makes RunProcess return -1.
        _exit(127);
    }
    return pid;
}

double RunProcess(const std::vector<std::string>& argv, long& maxRssKb)
{
    using Clock             = std::chrono::steady_clock;
    Clock::time_point start = Clock::now();
    pid_t pid               = Spawn(argv);
    int status              = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) {
        return -1;
    }
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // A running maximum over the caller's calls, raised even by a program that then counts as
    // failed.
    maxRssKb  = std::max(maxRssKb, usage.ru_maxrss);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

}  // namespace bench
