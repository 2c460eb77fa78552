// Polling the keyboard.
#include "graphics/graphlib/terminal_watch.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace graphics {

TerminalWatch::TerminalWatch()
{
    if (isatty(STDIN_FILENO) != 1) {
        fd_ = STDIN_FILENO;
        return;
    }
    fd_ = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    own_fd_ = fd_ >= 0;
    if (!own_fd_) fd_ = STDIN_FILENO;
    keys_.emplace(fd_);
}

TerminalWatch::~TerminalWatch()
{
    keys_.reset();  // the settings go back before the terminal is let go
    if (own_fd_) ::close(fd_);
}

TerminalWatch::State TerminalWatch::wait(int timeout_ms)
{
    pollfd p{fd_, POLLIN, 0};
    int n = ::poll(&p, 1, timeout_ms);
    if (n < 0) return errno == EINTR ? State::quiet : State::gone;
    if (n == 0) return State::quiet;
    if (p.revents & POLLNVAL) return State::gone;
    return State::key_waiting;  // a key, or the end of the input: the key wait tells which
}

}  // namespace graphics
