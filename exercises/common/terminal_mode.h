// Key-by-key mode of a terminal, with its settings put back on every way out.
#pragma once

#include <termios.h>

namespace exercises {

// While it lives, the terminal on `fd` hands over each key as it is typed: no line
// editing and no echo; the interrupt keys keep working. Its settings come back when
// it ends, and also when SIGINT, SIGQUIT, SIGTERM or SIGHUP ends the program first.
// One may live inside another on the same terminal (a key wait during a watch for
// keys): each puts back the settings it found, and a signal the ones found by the
// outermost.
class KeyByKeyMode {
public:
    explicit KeyByKeyMode(int fd);
    ~KeyByKeyMode();
    KeyByKeyMode(const KeyByKeyMode&) = delete;
    KeyByKeyMode& operator=(const KeyByKeyMode&) = delete;

    // False when fd is no terminal or its settings could not be changed; nothing
    // was changed then.
    bool active() const { return active_; }

private:
    int fd_;
    termios found_{};
    bool active_ = false;
    bool outermost_ = false;
};

}  // namespace exercises
