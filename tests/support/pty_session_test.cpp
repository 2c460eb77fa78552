// The runners themselves: a shell stands in for a program under test.
#include "tests/support/pty_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::PtySession;
using testsupport::SessionOptions;

TEST(PtySession, EchoesTypingAndSeesTheProgramsAnswer)
{
    SessionOptions options;
    options.args = {"-c", "printf 'name? '; read x; printf 'got [%s]\\n' \"$x\"; exit 7"};
    PtySession s("/bin/sh", options);
    ASSERT_TRUE(s.wait_for("name? "));
    s.type("abc\r");
    EXPECT_EQ(s.wait_exit(), 7);
    EXPECT_EQ(s.output(), "name? abc\r\ngot [abc]\r\n");
}

TEST(PtySession, RunsInTheGivenFolderWithTheGivenEnvironment)
{
    SessionOptions options;
    options.args = {"-c", "pwd; echo \"$EXERCISES_RAW_CP852 $EXTRA\""};
    options.working_directory = "/";
    options.env = {{"EXTRA", "x1"}};
    PtySession s("/bin/sh", options);
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(s.output(), "/\r\n1 x1\r\n");
}

TEST(PtySession, TimesOutOnAProgramThatNeverEnds)
{
    SessionOptions options;
    options.args = {"-c", "sleep 30"};
    options.timeout = std::chrono::milliseconds(200);
    PtySession s("/bin/sh", options);
    EXPECT_FALSE(s.wait_for("never"));
    EXPECT_EQ(s.wait_exit(), -1);
}

TEST(RunWithPipes, FeedsInputAndHasNoTerminal)
{
    SessionOptions options;
    options.args = {"-c",
                    "read x; echo \"[$x]\"; if tty -s || [ -e /dev/tty ] && (: </dev/tty) 2>/dev/null; then echo tty; "
                    "else echo notty; fi"};
    auto run = testsupport::run_with_pipes("/bin/sh", "hello\n", options);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, "[hello]\nnotty\n");
}

TEST(PtySession, TellsAProgramThatWaitsFromOneThatEnded)
{
    SessionOptions waits;
    waits.args = {"-c", "printf 'key? '; read x"};
    PtySession waiting("/bin/sh", waits);
    ASSERT_TRUE(waiting.wait_for("key? "));
    EXPECT_FALSE(waiting.ends_within(std::chrono::milliseconds(100)));

    SessionOptions ends;
    ends.args = {"-c", "printf 'bye'"};
    PtySession ended("/bin/sh", ends);
    EXPECT_TRUE(ended.ends_within(std::chrono::milliseconds(5000)));
    EXPECT_EQ(ended.output(), "bye");
    EXPECT_EQ(ended.wait_exit(), 0);
}

TEST(RunWithPipes, LeavesTheProgramsBrokenPipeSignalAlone)
{
    // The runner ignores SIGPIPE for itself; a program it starts afterwards gets
    // the default action back (bit 12 of its ignored-signal mask is clear).
    testsupport::run_with_pipes("/bin/true", "");
    SessionOptions options;
    options.args = {"-c", "s=$(awk '/^SigIgn/ {print $2}' /proc/$$/status); echo $(( (0x$s >> 12) & 1 ))"};
    EXPECT_EQ(testsupport::run_with_pipes("/bin/sh", "", options).output, "0\n");
    PtySession session("/bin/sh", options);
    EXPECT_EQ(session.wait_exit(), 0);
    EXPECT_EQ(session.output(), "0\r\n");
}

TEST(PtySession, StopsTypingAtAProgramThatReadsNoMore)
{
    // Far more lines than a terminal holds unread: typing gives up at the timeout.
    SessionOptions options;
    options.args = {"-c", "sleep 30"};
    options.timeout = std::chrono::milliseconds(300);
    PtySession s("/bin/sh", options);
    std::string lines;
    for (int i = 0; i < 10000; ++i) lines += "line\n";
    const auto start = std::chrono::steady_clock::now();
    s.type(lines);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// The probe empties the type-ahead a moment after its prompt: a key typed as soon
// as the prompt shows is lost, one typed once the probe waits for input is read.
// It waits in each of the ways a program can, also behind a wrapper shell.
TEST(PtySession, AnswersOnlyOnceTheProgramWaitsForInput)
{
    const std::string probe = testsupport::program_path("pty-reader-probe");
    const struct {
        const char* name;
        std::string program;
        std::vector<std::string> args;
    } cases[] = {
        {"read", probe, {"read"}},
        {"poll", probe, {"poll"}},
        {"select", probe, {"select"}},
        {"read of /dev/tty", probe, {"tty"}},
        {"behind a wrapper shell", "/bin/sh", {"-c", probe + " read; exit $?"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionOptions options;
        options.args = c.args;
        PtySession s(c.program, options);
        ASSERT_TRUE(s.answer("line? ", "yes\r")) << s.output();
        ASSERT_TRUE(s.wait_for("[yes]")) << s.output();
        EXPECT_EQ(s.wait_exit(), 0) << s.output();
    }
}

// A program asleep otherwise, or reading something that is not its terminal, is
// not waiting for the user; neither is one that has ended.
TEST(PtySession, NoWaitForInputSeenWhereThereIsNone)
{
    const struct {
        const char* name;
        const char* script;
    } cases[] = {
        {"asleep", "printf go; sleep 5"},
        {"reading a pipe", "printf go; sleep 5 | cat"},
        {"ended", "printf go"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionOptions options;
        options.args = {"-c", c.script};
        options.timeout = std::chrono::milliseconds(300);
        PtySession s("/bin/sh", options);
        ASSERT_TRUE(s.wait_for("go"));
        EXPECT_FALSE(s.wait_until_reading());
    }
}
