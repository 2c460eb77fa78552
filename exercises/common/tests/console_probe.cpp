// Runs the console operations named on its command line, one after the other,
// announcing each ("key?") and showing its result ("key=105"), for the tests.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "common/console.h"

using namespace exercises;

namespace {

// A key wait in a child process that a signal ends; the parent then reports
// how the child ended and how it left the terminal.
void key_in_child()
{
    std::fflush(stdout);
    std::signal(SIGINT, SIG_IGN);
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGINT, SIG_DFL);
        print("key?");
        print("key=%d\n", wait_key());
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    termios settings{};
    tcgetattr(STDIN_FILENO, &settings);
    print("signal=%d icanon=%d echo=%d\n", WIFSIGNALED(status) ? WTERMSIG(status) : 0, (settings.c_lflag & ICANON) != 0,
          (settings.c_lflag & ECHO) != 0);
}

}  // namespace

int main(int argc, char** argv)
{
    for (int a = 1; a < argc; ++a) {
        const std::string_view op = argv[a];
        if (op == "clear") {
            clear_screen();
        } else if (op == "text") {
            print("text:áéőű\n");
        } else if (op == "key") {
            print("key?");
            print("key=%d\n", wait_key());
        } else if (op == "int") {
            std::int16_t value = -1;
            print("int?");
            const int result = read_int(value);
            print("int=%d,%d\n", result, value);
        } else if (op == "float") {
            float value = -1;
            print("float?");
            const int result = read_float(value);
            print("float=%d,%f\n", result, value);
        } else if (op == "line") {
            char buf[8];
            print("line?");
            const bool got = read_line(buf, sizeof buf);
            print("line=%d,[%s]\n", got, buf);
        } else if (op == "ended") {
            print("ended=%d\n", input_ended());
        } else if (op == "signal-key") {
            key_in_child();
        }
    }
}
