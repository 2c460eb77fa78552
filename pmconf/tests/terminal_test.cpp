// pmconf on a terminal, typed at as a user does: each key goes in only when its
// prompt is on the screen and pmconf waits for it (a key read first empties the
// type-ahead, as DOS does).
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <termios.h>

#include "tests/pmconf_run.h"
#include "tests/scratch_dir.h"
#include "tests/support/pty_session.h"

namespace {

TEST(Terminal, AnalyseOnlyOnThe386TypedKeyByKey)
{
    pmconf_test::ScratchDir dir;
    testsupport::SessionOptions options;
    options.args = {"-a", "-v", "-d", "typed"};
    options.env = {{"PMCONF_MACHINE", "at386"}};
    options.working_directory = dir.path().string();
    options.raw_cp852 = false;
    testsupport::PtySession session(testsupport::program_path("pmconf"), options);

    ASSERT_TRUE(session.answer("control-C to quit): ", " "));
    ASSERT_TRUE(session.answer("Please enter comment for database file:", "on a terminal\r"));
    for (const char* prompt :
         {"A20 enabled, please press the space bar..", "A20 disabled now, please press the space bar..",
          "Back in real mode, please press the space bar.."})
        ASSERT_TRUE(session.answer(prompt, " ")) << prompt << "\n" << session.output();
    EXPECT_EQ(session.wait_exit(), 0) << session.output();
    EXPECT_NE(session.output().find("\tShutdown method:        04"), std::string::npos) << session.output();

    std::string copy = pmconf_test::read_file(dir.file("TYPED.DB"));
    EXPECT_EQ(copy.substr(0, 17), "; on a terminal\r\r");
    EXPECT_NE(copy.find("db_entry 002h 002h 004h"), std::string::npos) << copy;
}

// A signal that ends pmconf while it waits for a key or a line puts the terminal
// back as it was: line editing, echo and the interrupt keys on again.
TEST(Terminal, ASignalAtAPromptLeavesTheTerminalAsItFoundIt)
{
    constexpr unsigned long line_mode = ICANON | ECHO | ISIG;
    const struct {
        int signal_number;
        const char* name;
        bool at_comment;  // else at the keyboard notice's key prompt
    } cases[] = {
        {SIGTERM, "SIGTERM at a key prompt", false},
        {SIGHUP, "SIGHUP at a key prompt", false},
        {SIGTERM, "SIGTERM at the comment prompt", true},
        {SIGHUP, "SIGHUP at the comment prompt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pmconf_test::ScratchDir dir;
        testsupport::SessionOptions options;
        options.args = {"-a", "-d", "signalled"};
        options.env = {{"PMCONF_MACHINE", "at386"}};
        options.working_directory = dir.path().string();
        options.raw_cp852 = false;
        testsupport::PtySession session(testsupport::program_path("pmconf"), options);
        ASSERT_EQ(session.local_modes() & line_mode, line_mode);

        ASSERT_TRUE(session.wait_for("control-C to quit): ")) << session.output();
        if (c.at_comment) {
            ASSERT_TRUE(session.answer("control-C to quit): ", " "));
        }
        ASSERT_TRUE(session.wait_for(c.at_comment ? "Please enter comment for database file:" : "quit): "));
        // Both modes of a DOS read take the interrupt keys as bytes.
        ASSERT_TRUE(session.wait_until_reading()) << session.output();
        ASSERT_EQ(session.local_modes() & ISIG, 0u) << "pmconf never put the terminal into its mode";

        session.send_signal(c.signal_number);
        EXPECT_EQ(session.wait_exit(), 128 + c.signal_number) << session.output();
        EXPECT_EQ(session.local_modes() & line_mode, line_mode);
    }
}

// Stopped at a prompt and brought back with the shell's fg, pmconf leaves the
// shell its terminal as it was (line editing, echo, the interrupt keys) while
// it is stopped, and takes its keys in its own mode again afterwards. Its modes
// take the stop key as a byte, so the stop comes as kill -TSTP does it.
TEST(Terminal, StoppedAtAPromptItLeavesTheShellItsTerminal)
{
    constexpr unsigned long line_mode = ICANON | ECHO | ISIG;
    for (bool at_comment : {false, true}) {
        SCOPED_TRACE(at_comment ? "at the comment prompt" : "at the keyboard notice's key prompt");
        pmconf_test::ScratchDir dir;
        testsupport::SessionOptions options;
        options.args = {"-a", "-v", "-d", "stopped"};
        options.env = {{"PMCONF_MACHINE", "at386"}};
        options.working_directory = dir.path().string();
        options.raw_cp852 = false;
        options.as_shell_job = true;
        testsupport::PtySession session(testsupport::program_path("pmconf"), options);

        if (at_comment) {
            ASSERT_TRUE(session.answer("control-C to quit): ", " ")) << session.output();
        }
        ASSERT_TRUE(session.wait_for(at_comment ? "Please enter comment for database file:" : "quit): "));
        ASSERT_TRUE(session.wait_until_reading()) << session.output();
        ASSERT_EQ(session.local_modes() & ISIG, 0u) << "pmconf never put the terminal into its mode";

        session.signal_front_group(SIGTSTP);
        ASSERT_TRUE(session.wait_for("[stopped]")) << session.output();
        EXPECT_EQ(session.local_modes() & line_mode, line_mode) << "the shell's modes while pmconf is stopped";

        session.type("\n");  // fg
        EXPECT_TRUE(session.modes_become(0, ISIG)) << "pmconf's own mode again once continued";
        if (!at_comment) {
            ASSERT_TRUE(session.answer("control-C to quit): ", " ")) << session.output();
        }
        ASSERT_TRUE(session.answer("Please enter comment for database file:", "after a stop\r"));
        for (const char* prompt :
             {"A20 enabled, please press the space bar..", "A20 disabled now, please press the space bar..",
              "Back in real mode, please press the space bar.."})
            ASSERT_TRUE(session.answer(prompt, " ")) << prompt << "\n" << session.output();
        EXPECT_TRUE(session.wait_for("[ended 0]")) << session.output();
        EXPECT_EQ(pmconf_test::read_file(dir.file("STOPPED.DB")).substr(0, 16), "; after a stop\r\r");
    }
}

}  // namespace
