// A terminal mode for key reads, with the terminal's settings put back on every
// way out: when the mode ends, when a signal ends the program first, and while
// the program is stopped.
#pragma once

#include <termios.h>

namespace platform {

// How a mode changes the settings it finds on the terminal.
using TerminalChange = void (*)(termios& settings);

// No line editing and no echo: each key is handed over as it is typed. The
// interrupt keys keep working.
void key_by_key(termios& settings);

// While it lives, the terminal on `fd` has the settings that `change` makes of
// the ones found. They come back when it ends, and also when SIGINT, SIGQUIT,
// SIGTERM or SIGHUP ends the program first (the signal then still ends it, as it
// would have), and while SIGTSTP keeps the program stopped (entered again when
// it continues). One may live inside another on the same terminal (a key wait
// during a watch for keys): each puts back the settings it found, and a signal
// the ones found by the outermost.
class TerminalMode {
public:
    explicit TerminalMode(int fd, TerminalChange change = key_by_key);
    ~TerminalMode();
    TerminalMode(const TerminalMode&) = delete;
    TerminalMode& operator=(const TerminalMode&) = delete;

    // False when fd is no terminal or its settings could not be changed; nothing
    // was changed then.
    bool active() const { return active_; }

private:
    int fd_;
    termios found_{};
    bool active_ = false;
    bool outermost_ = false;
};

}  // namespace platform
