// Keys from a terminal: the line read uses the terminal's editing, a key read
// empties the type-ahead first and echoes the key, Ctrl-C ends with status 130.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/pty_session.h"

namespace {

using testsupport::PtySession;

// Runs the console probe once per test, on a pseudo-terminal or with plain pipes, and checks its
// echo, the hex code it prints for each key and its exit status. The probe asks for one line and
// then two keys, so the tests supply input in that order. The terminal tests answer prompt by
// prompt, while the pipe tests hand over the whole input at once.
TEST(Terminal, TypeAheadIsDroppedAndTheKeyIsEchoed)
{
    PtySession s(testsupport::program_path("simpc-console-probe"));
    ASSERT_TRUE(s.answer("line>", "hello\nzz")) << s.output();  // "zz" is typed ahead of the key prompt
    ASSERT_TRUE(s.wait_for("[hello]")) << s.output();
    ASSERT_TRUE(s.answer("key1>", "k")) << s.output();
    // 6B is the code of k; had the early zz survived, this key would have read z, 7A.
    ASSERT_TRUE(s.wait_for("[6B]")) << s.output();
    ASSERT_TRUE(s.answer("key2>", " ")) << s.output();
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_NE(s.output().find("key1>k[6B]"), std::string::npos) << s.output();
    EXPECT_NE(s.output().find("key2> [20]"), std::string::npos) << s.output();
}

TEST(Terminal, CtrlCAtAKeyEndsWithStatus130)
{
    PtySession s(testsupport::program_path("simpc-console-probe"));
    ASSERT_TRUE(s.answer("line>", "x\n")) << s.output();
    ASSERT_TRUE(s.answer("key1>", "\x03")) << s.output();
    EXPECT_EQ(s.wait_exit(), 130);
    EXPECT_NE(s.output().find("^C"), std::string::npos) << s.output();
}

TEST(Terminal, CtrlCInALineEndsWithoutWaitingForEnter)
{
    PtySession s(testsupport::program_path("simpc-console-probe"));
    ASSERT_TRUE(s.answer("line>", "ab\x03")) << s.output();
    EXPECT_TRUE(s.ends_within(std::chrono::milliseconds(3000))) << s.output();
    EXPECT_EQ(s.wait_exit(), 130);
    const std::string& out = s.output();
    EXPECT_NE(out.find("line>ab^C\r"), std::string::npos) << out;
    // The second search starts one past the first ^C, so an echo by both the terminal and the
    // program would be caught.
    EXPECT_EQ(out.find("^C", out.find("^C") + 1), std::string::npos) << "shown once: " << out;
}

TEST(Pipe, KeysComeOneByOneWithoutFlush)
{
    // c and d follow the line in the same input, so dropping type-ahead as on a terminal would
    // lose them.
    testsupport::PipeRun r = testsupport::run_with_pipes(testsupport::program_path("simpc-console-probe"), "ab\ncd");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.output, "line>ab\r[ab]\r\nkey1>c[63]\r\nkey2>d[64]\r\n");
}

TEST(Pipe, EndOfInputAtAKeyEndsWithStatus130)
{
    testsupport::PipeRun r = testsupport::run_with_pipes(testsupport::program_path("simpc-console-probe"), "ab\nc");
    EXPECT_EQ(r.exit_status, 130);
    EXPECT_EQ(r.output, "line>ab\r[ab]\r\nkey1>c[63]\r\nkey2>^C\r\n");
}

}  // namespace
