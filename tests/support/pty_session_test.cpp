// The runners themselves: a shell stands in for a program under test.
#include "pty_session.h"

#include <gtest/gtest.h>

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
    options.args = {"-c", "read x; echo \"[$x]\"; if tty -s || [ -e /dev/tty ] && (: </dev/tty) 2>/dev/null; then echo tty; else echo notty; fi"};
    auto run = testsupport::run_with_pipes("/bin/sh", "hello\n", options);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, "[hello]\nnotty\n");
}
