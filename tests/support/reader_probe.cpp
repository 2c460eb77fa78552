// A program that waits for a line the way it is told, for the tests of the
// terminal runner: it prints a prompt, lets a moment pass, empties the type-ahead
// and then waits for its terminal by a read, a poll, a select, or a read of
// /dev/tty; it echoes the line it got in brackets.
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    const std::string how = argc > 1 ? argv[1] : "read";
    int fd = STDIN_FILENO;
    if (how == "tty") fd = open("/dev/tty", O_RDWR | O_NOCTTY);
    if (fd < 0) return 2;
    std::fputs("line? ", stdout);
    std::fflush(stdout);
    usleep(100000);  // a key typed meanwhile is typed ahead, and dropped
    tcflush(fd, TCIFLUSH);
    if (how == "poll") {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, -1) != 1) return 3;
    } else if (how == "select") {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        if (select(fd + 1, &set, nullptr, nullptr, nullptr) != 1) return 3;
    }
    char line[64];
    ssize_t n = read(fd, line, sizeof line);
    if (n <= 0) return 4;
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) --n;
    std::printf("[%.*s]\n", static_cast<int>(n), line);
    return 0;
}
