// pmconf on a terminal, typed at as a user does: each key goes in only when its
// prompt is on the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "pmconf_run.h"
#include "pty_session.h"
#include "scratch_dir.h"

namespace {

// A key read first empties the type-ahead, as DOS does: a key typed the moment
// its prompt shows could be thrown away, so the user waits a moment.
bool answer(testsupport::PtySession& session, const char* prompt, const char* keys)
{
    if (!session.wait_for(prompt))
        return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    session.type(keys);
    return true;
}

TEST(Terminal, AnalyseOnlyOnThe386TypedKeyByKey)
{
    pmconf_test::ScratchDir dir;
    testsupport::SessionOptions options;
    options.args = {"-a", "-v", "-d", "typed"};
    options.env = {{"PMCONF_MACHINE", "at386"}};
    options.working_directory = dir.path().string();
    options.raw_cp852 = false;
    testsupport::PtySession session(testsupport::program_path("pmconf"), options);

    ASSERT_TRUE(answer(session, "control-C to quit): ", " "));
    ASSERT_TRUE(answer(session, "Please enter comment for database file:", "on a terminal\r"));
    for (const char* prompt : {"A20 enabled, please press the space bar..", "A20 disabled now, please press the space bar..",
                               "Back in real mode, please press the space bar.."})
        ASSERT_TRUE(answer(session, prompt, " ")) << prompt << "\n" << session.output();
    EXPECT_EQ(session.wait_exit(), 0) << session.output();
    EXPECT_NE(session.output().find("\tShutdown method:        04"), std::string::npos) << session.output();

    std::string copy = pmconf_test::read_file(dir.file("TYPED.DB"));
    EXPECT_EQ(copy.substr(0, 17), "; on a terminal\r\r");
    EXPECT_NE(copy.find("db_entry 002h 002h 004h"), std::string::npos) << copy;
}

}  // namespace
