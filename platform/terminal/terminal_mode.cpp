// Entering and leaving a terminal mode, and the signal handlers that leave it.
#include "platform/terminal/terminal_mode.h"

#include <cerrno>
#include <csignal>
#include <iterator>
#include <pthread.h>
#include <unistd.h>

namespace platform {
namespace {

// A signal handler can reach only process-wide state: the settings the outermost
// live mode found, to put back before the signal ends or stops the program, and
// the settings the live modes made, to enter again when it continues.
volatile std::sig_atomic_t restore_on_signal = 0;
int restore_fd = -1;
termios settings_before{};
termios settings_in_mode{};
int live_modes = 0;
constexpr int restored_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
struct sigaction previous_actions[std::size(restored_signals)];
// The stop key and the continue after a stop, handled as full-screen programs do.
struct sigaction previous_stop_action, previous_continue_action;

// Changes the terminal's settings even while the program is in the background
// (a stop sent by `kill`, say): with SIGTTOU blocked the change is made instead
// of stopping the program.
void set_terminal(const termios& settings)
{
    sigset_t ttou, before;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &ttou, &before);
    tcsetattr(restore_fd, TCSANOW, &settings);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// True unless another process group has the terminal in front: a program
// continued in the background leaves the terminal to the one in front (the
// shell) and enters its mode again when it is brought back (another SIGCONT).
bool terminal_is_ours()
{
    const pid_t in_front = tcgetpgrp(restore_fd);
    return in_front == -1 || in_front == getpgrp();
}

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

void enter_mode_again(int)
{
    const int saved_errno = errno;
    if (restore_on_signal && terminal_is_ours()) set_terminal(settings_in_mode);
    errno = saved_errno;
}

// Puts the terminal back as it was found, stops the program with the action it
// had before (which stops it, unless no shell could ever continue it: then the
// system drops the stop), and enters the mode again when it continues.
void stop_with_terminal_put_back(int signal_number)
{
    const int saved_errno = errno;
    if (restore_on_signal) set_terminal(settings_before);
    struct sigaction ours {};
    sigaction(signal_number, &previous_stop_action, &ours);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
    raise(signal_number);  // the program stops here until it is continued
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    sigaction(signal_number, &ours, nullptr);
    enter_mode_again(SIGCONT);
    errno = saved_errno;
}

void install(int signal_number, struct sigaction& previous, void (*handler)(int), int flags)
{
    sigaction(signal_number, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

void install_handlers()
{
    for (std::size_t i = 0; i < std::size(restored_signals); ++i)
        install(restored_signals[i], previous_actions[i], restore_and_reraise, 0);
    // A read that the stop interrupted goes on when the program continues.
    install(SIGTSTP, previous_stop_action, stop_with_terminal_put_back, SA_RESTART);
    install(SIGCONT, previous_continue_action, enter_mode_again, SA_RESTART);
}

void remove_handlers()
{
    for (std::size_t i = 0; i < std::size(restored_signals); ++i)
        sigaction(restored_signals[i], &previous_actions[i], nullptr);
    sigaction(SIGTSTP, &previous_stop_action, nullptr);
    sigaction(SIGCONT, &previous_continue_action, nullptr);
}

// Keeps the stop and continue handlers out while the settings they use change.
class JobSignalsHeld {
public:
    JobSignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGTSTP);
        sigaddset(&held, SIGCONT);
        pthread_sigmask(SIG_BLOCK, &held, &before_);
    }
    ~JobSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    JobSignalsHeld(const JobSignalsHeld&) = delete;
    JobSignalsHeld& operator=(const JobSignalsHeld&) = delete;

private:
    sigset_t before_;
};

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

    JobSignalsHeld held;
    outermost_ = live_modes == 0;
    if (outermost_) {
        settings_before = found_;
        restore_fd = fd;
        install_handlers();
        restore_on_signal = 1;
    }
    active_ = tcsetattr(fd, TCSANOW, &wanted) == 0;
    if (active_) {
        ++live_modes;
        settings_in_mode = wanted;
    } else if (outermost_) {
        restore_on_signal = 0;
        remove_handlers();
    }
}

TerminalMode::~TerminalMode()
{
    if (!active_) return;
    JobSignalsHeld held;
    tcsetattr(fd_, TCSANOW, &found_);
    settings_in_mode = found_;  // the enclosing mode's settings
    --live_modes;
    if (outermost_) {
        restore_on_signal = 0;
        remove_handlers();
    }
}

}  // namespace platform
