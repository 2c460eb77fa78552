// Key-by-key mode as the graphics key wait uses it: a watch for keys on the
// terminal with the console's key wait inside it, and the terminal's settings put
// back after both, also when a signal ends the program.
#include <csignal>

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "terminal_mode.h"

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

constexpr tcflag_t kLineMode = ICANON | ECHO | ISIG;
constexpr tcflag_t kKeyByKey = ISIG;

TEST(KeyByKeyMode, NestedModesEachPutBackWhatTheyFound)
{
    Pty pty;
    ASSERT_GE(pty.terminal, 0);
    ASSERT_EQ(pty.modes(), kLineMode);
    {
        exercises::KeyByKeyMode watch(pty.terminal);
        ASSERT_TRUE(watch.active());
        EXPECT_EQ(pty.modes(), kKeyByKey) << "no line editing, no echo, interrupt keys kept";
        {
            exercises::KeyByKeyMode key_wait(pty.terminal);
            EXPECT_TRUE(key_wait.active());
        }
        EXPECT_EQ(pty.modes(), kKeyByKey) << "the watch keeps its mode after the key wait";
    }
    EXPECT_EQ(pty.modes(), kLineMode);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_FALSE(exercises::KeyByKeyMode(fds[0]).active()) << "a pipe is no terminal";
    close(fds[0]);
    close(fds[1]);
}

TEST(KeyByKeyMode, SignalPutsBackTheSettingsFoundByTheOutermost)
{
    for (bool during_key_wait : {true, false}) {
        const char* name = during_key_wait ? "signal during the key wait" : "signal after the key wait";
        Pty pty;
        ASSERT_GE(pty.terminal, 0);
        const pid_t child = fork();
        if (child == 0) {
            alarm(10);  // a handler that re-raises without end must not hang the test
            exercises::KeyByKeyMode watch(pty.terminal);
            {
                exercises::KeyByKeyMode key_wait(pty.terminal);
                if (during_key_wait) raise(SIGTERM);
            }
            raise(SIGTERM);
            _exit(0);  // not reached: the signal ends the program
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << name << ": the signal still ends it";
        EXPECT_EQ(pty.modes(), kLineMode) << name;
    }
}

}  // namespace
