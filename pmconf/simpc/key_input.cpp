// Keys from a terminal (raw, one at a time) or from a pipe or file (byte by byte).
#include "key_input.h"

#include <cerrno>
#include <termios.h>
#include <unistd.h>

namespace simpc {

namespace {

// Puts the terminal into the mode a DOS key read needs and restores it after.
class TerminalMode {
public:
    TerminalMode(int fd, bool canonical) : fd_(fd)
    {
        if (tcgetattr(fd, &saved_) != 0) return;
        termios t = saved_;
        t.c_lflag &= static_cast<tcflag_t>(~ISIG);  // Ctrl-C arrives as a byte, as DOS sees it
        if (canonical) {
            // Ctrl-C ends a line read at once, shown as "^C", as DOS breaks there.
            t.c_cc[VEOL] = pmconf::key_ctrl_c;
            t.c_lflag |= ECHOCTL;
        } else {
            t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
            t.c_cc[VMIN] = 1;
            t.c_cc[VTIME] = 0;
        }
        active_ = tcsetattr(fd, TCSANOW, &t) == 0;
    }
    ~TerminalMode()
    {
        if (active_) tcsetattr(fd_, TCSANOW, &saved_);
    }

private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

}  // namespace

KeyInput::KeyInput(int fd) : fd_(fd), terminal_(isatty(fd) == 1) {}

int KeyInput::next_byte()
{
    unsigned char c = 0;
    while (true) {
        ssize_t n = ::read(fd_, &c, 1);
        if (n == 1) return c;
        if (n < 0 && errno == EINTR) continue;
        return end_of_keys;
    }
}

pmconf::KeyRead KeyInput::read_key(bool flush, uint8_t& key)
{
    if (!terminal_) return reader_.read_key(*this, key);
    TerminalMode raw(fd_, false);
    if (flush) tcflush(fd_, TCIFLUSH);
    return reader_.read_key(*this, key);
}

pmconf::KeyRead KeyInput::read_line(uint8_t* buffer)
{
    TerminalMode line(fd_, true);  // the terminal's own line editing stands in for DOS's
    return reader_.read_line(*this, buffer);
}

}  // namespace simpc
