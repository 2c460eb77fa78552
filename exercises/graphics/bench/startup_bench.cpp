// Start-up of a headless throwplot against functab's, measured side by side in
// one run: each round starts both programs once, in turn, with their answers on a
// pipe and no display named, and times each from fork to exit. Prints the ratio of
// the medians (wall clock, and processor time of the child).
//
//   graphics_startup_bench [rounds]     (default 300)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Program {
    const char* name;
    const char* path;
    const char* answers;  // the dialogue's answers and the closing key
    std::vector<double> wall_ms, cpu_ms;
};

double milliseconds(const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

// Runs the program once; false when it did not end with status 0.
bool run_once(Program& p)
{
    int input[2];
    if (pipe(input) != 0) return false;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        dup2(input[0], STDIN_FILENO);
        close(input[0]);
        close(input[1]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        // Headless as a console program is run without a desktop: no display is named.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "GRAPHICS_HEADLESS", "GRAPHICS_PNG",
                                 "GRAPHICS_CALL_LOG"})
            unsetenv(name);
        execl(p.path, p.path, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(input[0]);
    const std::string answers = p.answers;
    (void)!write(input[1], answers.data(), answers.size());
    close(input[1]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    const auto end = std::chrono::steady_clock::now();
    p.wall_ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    p.cpu_ms.push_back(milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime));
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    Program throwplot{"throwplot", THROWPLOT_PATH, "10\n45\nx", {}, {}};
    Program functab{"functab", FUNCTAB_PATH, "0\n1\n1\nx", {}, {}};
    for (int i = 0; i < rounds; ++i) {
        // The order alternates so that neither always follows the other.
        Program& first = i % 2 ? functab : throwplot;
        Program& second = i % 2 ? throwplot : functab;
        if (!run_once(first) || !run_once(second)) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
    }
    for (const Program* p : {&throwplot, &functab})
        std::printf("%-9s median wall %.3f ms, cpu %.3f ms (%d runs)\n", p->name, median(p->wall_ms), median(p->cpu_ms),
                    rounds);
    std::printf("headless throwplot / functab start-up: wall %.2fx, cpu %.2fx\n",
                median(throwplot.wall_ms) / median(functab.wall_ms), median(throwplot.cpu_ms) / median(functab.cpu_ms));
    return 0;
}
