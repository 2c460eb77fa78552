// What the pmdb benchmarks share: a program run timed by the wall clock, and the
// median of the rounds.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace pmdb_bench {

enum class Output { shown, discarded };

struct TimedRun {
    double seconds;
    int exit_status;  // -1: it did not end by exit (a signal)
};

// argv (argv[0] the program's path) run in dir; its output and errors discarded
// or shown. An exit status of 127: it did not start.
inline TimedRun run_timed(const std::filesystem::path& dir, const std::vector<std::string>& argv, Output output)
{
    std::fflush(stdout);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        if (output == Output::discarded &&
            (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr))
            _exit(127);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {seconds, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace pmdb_bench
