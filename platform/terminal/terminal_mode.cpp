// Entering and leaving a terminal mode, and the signal handlers that leave it.
#include "platform/terminal/terminal_mode.h"

#include <csignal>
#include <iterator>

namespace platform {
namespace {

// A signal handler can reach only process-wide state: the settings the outermost
// live mode found, to put back before the signal ends the program.
volatile std::sig_atomic_t restore_on_signal = 0;
int restore_fd = -1;
termios settings_before{};
int live_modes = 0;
constexpr int restored_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
struct sigaction previous_actions[std::size(restored_signals)];

// The previous action goes back before raise. The signal is blocked while its own handler runs, so
// the raised one waits until the return and then meets that action, by default the end of the
// program.
void restore_and_reraise(int signal_number)
{
    if (restore_on_signal) tcsetattr(restore_fd, TCSANOW, &settings_before);
    restore_on_signal = 0;
    for (std::size_t i = 0; i < std::size(restored_signals); ++i)
        if (restored_signals[i] == signal_number) sigaction(signal_number, &previous_actions[i], nullptr);
    raise(signal_number);
}

void install_handlers()
{
    for (std::size_t i = 0; i < std::size(restored_signals); ++i) {
        sigaction(restored_signals[i], nullptr, &previous_actions[i]);
        // A signal that was already ignored stays ignored and gets no handler.
        if (previous_actions[i].sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = restore_and_reraise;
        sigemptyset(&action.sa_mask);
        sigaction(restored_signals[i], &action, nullptr);
    }
}

void remove_handlers()
{
    for (std::size_t i = 0; i < std::size(restored_signals); ++i)
        sigaction(restored_signals[i], &previous_actions[i], nullptr);
}

}  // namespace

void key_by_key(termios& settings)
{
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // With these two values a read waits, without a time limit, until at least one byte is there.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
}

TerminalMode::TerminalMode(int fd, TerminalChange change) : fd_(fd)
{
    if (tcgetattr(fd, &found_) != 0) return;
    termios wanted = found_;
    change(wanted);

    outermost_ = live_modes == 0;
    if (outermost_) {
        settings_before = found_;
        restore_fd = fd;
        install_handlers();
        // Set once the saved settings and the handlers are ready, yet before the terminal changes,
        // so a signal right after the change finds settings to put back.
        restore_on_signal = 1;
    }
    active_ = tcsetattr(fd, TCSANOW, &wanted) == 0;
    if (active_) {
        ++live_modes;
    } else if (outermost_) {
        restore_on_signal = 0;
        remove_handlers();
    }
}

TerminalMode::~TerminalMode()
{
    if (!active_) return;
    // The terminal goes back first, with the handlers still in place, so a signal in between
    // restores it as well. An inner mode puts back the outer one's settings and leaves the
    // handlers alone.
    tcsetattr(fd_, TCSANOW, &found_);
    --live_modes;
    if (outermost_) {
        restore_on_signal = 0;
        remove_handlers();
    }
}

}  // namespace platform
