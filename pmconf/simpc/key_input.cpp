// Keys from a terminal (raw, one at a time) or from a pipe or file (byte by byte);
// the terminal's settings come back after each read, and when a signal ends the
// program during one.
#include "simpc/key_input.h"

#include <cerrno>
#include <termios.h>
#include <unistd.h>

#include "platform/terminal/terminal_mode.h"

namespace simpc {

namespace {

// The modes of a DOS key read on a terminal. Ctrl-C arrives as a byte, as DOS
// sees it, in both.
void dos_key_mode(termios& t)
{
    platform::key_by_key(t);
    t.c_lflag &= static_cast<tcflag_t>(~ISIG);
}

// The terminal's own line editing stands in for DOS's; a Ctrl-C ends a line read
// at once, shown as "^C", as DOS breaks there.
void dos_line_mode(termios& t)
{
    t.c_lflag &= static_cast<tcflag_t>(~ISIG);
    t.c_cc[VEOL] = pmconf::key_ctrl_c;
    t.c_lflag |= ECHOCTL;
}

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
    platform::TerminalMode raw(fd_, dos_key_mode);
    if (flush) tcflush(fd_, TCIFLUSH);
    return reader_.read_key(*this, key);
}

pmconf::KeyRead KeyInput::read_line(uint8_t* buffer)
{
    platform::TerminalMode line(fd_, dos_line_mode);
    return reader_.read_line(*this, buffer);
}

}  // namespace simpc
