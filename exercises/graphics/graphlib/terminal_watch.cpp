// Polling the keyboard, with the terminal's settings restored on every way out.
#include "terminal_watch.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <unistd.h>

namespace graphics {

namespace {

// A signal handler can reach only process-wide state: the settings to put back
// while a watch has the terminal in key-by-key mode.
volatile std::sig_atomic_t settings_changed = 0;
int changed_fd = -1;
termios saved_settings{};
constexpr int kRestoredSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
struct sigaction previous_actions[std::size(kRestoredSignals)];

void restore_and_reraise(int signal_number)
{
    if (settings_changed) tcsetattr(changed_fd, TCSANOW, &saved_settings);
    settings_changed = 0;
    for (std::size_t i = 0; i < std::size(kRestoredSignals); ++i)
        if (kRestoredSignals[i] == signal_number) sigaction(signal_number, &previous_actions[i], nullptr);
    raise(signal_number);
}

void install_handlers()
{
    for (std::size_t i = 0; i < std::size(kRestoredSignals); ++i) {
        sigaction(kRestoredSignals[i], nullptr, &previous_actions[i]);
        if (previous_actions[i].sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = restore_and_reraise;
        sigemptyset(&action.sa_mask);
        sigaction(kRestoredSignals[i], &action, nullptr);
    }
}

void remove_handlers()
{
    for (std::size_t i = 0; i < std::size(kRestoredSignals); ++i)
        sigaction(kRestoredSignals[i], &previous_actions[i], nullptr);
}

}  // namespace

TerminalWatch::TerminalWatch()
{
    if (isatty(STDIN_FILENO) != 1) {
        fd_ = STDIN_FILENO;
        return;
    }
    fd_ = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    own_fd_ = fd_ >= 0;
    if (!own_fd_) fd_ = STDIN_FILENO;
    termios settings{};
    if (tcgetattr(fd_, &settings) != 0) return;
    termios keys = settings;
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    saved_settings = settings;
    changed_fd = fd_;
    install_handlers();
    settings_changed = 1;
    restore_ = tcsetattr(fd_, TCSANOW, &keys) == 0;
    if (!restore_) {
        settings_changed = 0;
        remove_handlers();
    }
}

TerminalWatch::~TerminalWatch()
{
    if (restore_) {
        tcsetattr(fd_, TCSANOW, &saved_settings);
        settings_changed = 0;
        remove_handlers();
    }
    if (own_fd_) ::close(fd_);
}

TerminalWatch::State TerminalWatch::wait(int timeout_ms)
{
    if (fd_ < 0) return State::Gone;
    pollfd p{fd_, POLLIN, 0};
    int n = ::poll(&p, 1, timeout_ms);
    if (n < 0) return errno == EINTR ? State::Quiet : State::Gone;
    if (n == 0) return State::Quiet;
    if (p.revents & POLLNVAL) return State::Gone;
    return State::KeyWaiting;  // a key, or the end of the input: the key wait tells which
}

}  // namespace graphics
