// Terminal modes as their users nest them (a watch for keys with a key wait
// inside it) and the settings put back after them, also when a signal ends the
// program, and while it is stopped.
#include <chrono>
#include <csignal>
#include <thread>

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/terminal/terminal_mode.h"

namespace {

// A pseudo-terminal; the tests change the settings of its terminal side.
struct Pty {
    int controller = -1, terminal = -1;

    Pty() { openpty(&controller, &terminal, nullptr, nullptr, nullptr); }
    ~Pty()
    {
        if (terminal >= 0) close(terminal);
        if (controller >= 0) close(controller);
    }
    // Line editing, echo and the interrupt keys: which of them are on.
    tcflag_t modes() const
    {
        termios t{};
        tcgetattr(terminal, &t);
        return t.c_lflag & (ICANON | ECHO | ISIG);
    }
};

constexpr tcflag_t line_modes = ICANON | ECHO | ISIG;
constexpr tcflag_t key_by_key_modes = ISIG;

// A mode of another user: keys one by one, and the interrupt keys as bytes.
void keys_and_interrupt_keys(termios& t)
{
    platform::key_by_key(t);
    t.c_lflag &= ~static_cast<tcflag_t>(ISIG);
}

TEST(TerminalMode, NestedModesEachPutBackWhatTheyFound)
{
    Pty pty;
    ASSERT_GE(pty.terminal, 0);
    ASSERT_EQ(pty.modes(), line_modes);
    {
        platform::TerminalMode watch(pty.terminal);
        ASSERT_TRUE(watch.active());
        EXPECT_EQ(pty.modes(), key_by_key_modes) << "no line editing, no echo, interrupt keys kept";
        {
            platform::TerminalMode key_wait(pty.terminal, keys_and_interrupt_keys);
            EXPECT_TRUE(key_wait.active());
            EXPECT_EQ(pty.modes(), 0u) << "the change given";
        }
        EXPECT_EQ(pty.modes(), key_by_key_modes) << "the watch keeps its mode after the key wait";
    }
    EXPECT_EQ(pty.modes(), line_modes);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_FALSE(platform::TerminalMode(fds[0]).active()) << "a pipe is no terminal";
    close(fds[0]);
    close(fds[1]);
}

TEST(TerminalMode, SignalPutsBackTheSettingsFoundByTheOutermost)
{
    for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
        for (bool during_key_wait : {true, false}) {
            SCOPED_TRACE(strsignal(signal_number));
            SCOPED_TRACE(during_key_wait ? "signal during the key wait" : "signal after the key wait");
            Pty pty;
            ASSERT_GE(pty.terminal, 0);
            const pid_t child = fork();
            if (child == 0) {
                alarm(10);  // a handler that re-raises without end must not hang the test
                const rlimit no_core{0, 0};
                setrlimit(RLIMIT_CORE, &no_core);
                platform::TerminalMode watch(pty.terminal);
                {
                    platform::TerminalMode key_wait(pty.terminal, keys_and_interrupt_keys);
                    if (during_key_wait) raise(signal_number);
                }
                raise(signal_number);
                _exit(0);  // not reached: the signal ends the program
            }
            ASSERT_GT(child, 0);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << "the signal still ends it";
            EXPECT_EQ(pty.modes(), line_modes);
        }
    }
}

// Waits until the terminal's modes are `wanted`: a continued program enters its
// mode again in its handler, which runs only after the system has continued it.
bool modes_become(const Pty& pty, tcflag_t wanted)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (pty.modes() != wanted) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Stopped, a program leaves the terminal as it found it (the shell's line mode);
// continued, it enters its mode again, even where the system stopped it without
// asking (SIGSTOP) and the shell has put its own settings back meanwhile.
TEST(TerminalMode, StoppedProgramLeavesTheTerminalAsFoundAndTakesItBackWhenContinued)
{
    const struct {
        int stop_signal;
        tcflag_t modes_while_stopped;
    } cases[] = {
        {SIGTSTP, line_modes},  // the stop key, or kill -TSTP: put back first
        {SIGSTOP, 0},           // cannot be caught: the shell puts its settings back
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.stop_signal));
        Pty pty;
        ASSERT_GE(pty.terminal, 0);
        int ready[2], finish[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(finish), 0);
        const pid_t child = fork();
        if (child == 0) {
            alarm(10);
            // A group of its own under a parent outside it, as a shell's job: a
            // stop of an orphaned group is dropped by the system.
            setpgid(0, 0);
            {
                platform::TerminalMode watch(pty.terminal);
                platform::TerminalMode key_wait(pty.terminal, keys_and_interrupt_keys);
                char byte = 'r';
                if (write(ready[1], &byte, 1) != 1) _exit(2);
                while (read(finish[0], &byte, 1) < 0) {
                }
            }
            _exit(0);
        }
        ASSERT_GT(child, 0);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        ASSERT_EQ(pty.modes(), 0u);

        kill(child, c.stop_signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
        ASSERT_TRUE(WIFSTOPPED(status)) << "the program stops";
        EXPECT_EQ(pty.modes(), c.modes_while_stopped);

        termios shell{};
        tcgetattr(pty.terminal, &shell);
        shell.c_lflag |= line_modes;
        tcsetattr(pty.terminal, TCSANOW, &shell);
        kill(child, SIGCONT);
        EXPECT_TRUE(modes_become(pty, 0)) << "continued, the key wait's mode again";

        ASSERT_EQ(write(finish[1], "e", 1), 1);
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the stop and continue end nothing";
        EXPECT_EQ(pty.modes(), line_modes);
        for (int fd : {ready[0], ready[1], finish[0], finish[1]}) close(fd);
    }
}

}  // namespace
