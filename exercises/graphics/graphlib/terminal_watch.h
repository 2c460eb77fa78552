// Watching the keyboard for a key while the program also waits on its window.
#pragma once

#include <optional>

#include "platform/terminal/terminal_mode.h"

namespace graphics {

// Looks where the console's key wait reads: the controlling terminal when
// standard input is one, standard input's stream otherwise. While it lives the
// terminal hands over each key as it is typed (no line editing, no echo), so a
// key can be seen before it is read.
class TerminalWatch {
public:
    TerminalWatch();
    ~TerminalWatch();
    TerminalWatch(const TerminalWatch&) = delete;
    TerminalWatch& operator=(const TerminalWatch&) = delete;

    enum class State { quiet, key_waiting, gone };
    // Waits up to timeout_ms. KeyWaiting also when the stream has ended: the
    // console's key wait then reports that no keyboard is left. Gone when there is
    // nothing to watch.
    State wait(int timeout_ms);

private:
    int fd_ = -1;
    bool own_fd_ = false;
    std::optional<platform::TerminalMode> keys_;
};

}  // namespace graphics
