// pmconf on a terminal, typed at as a user does: each key goes in only when its
// prompt is on the screen.
#include <gtest/gtest.h>

#include <string>

#include "pmconf_run.h"
#include "pty_session.h"
#include "scratch_dir.h"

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

    ASSERT_TRUE(session.wait_for("control-C to quit): "));
    session.type(" ");
    ASSERT_TRUE(session.wait_for("Please enter comment for database file:"));
    session.type("on a terminal\r");
    for (const char* prompt : {"A20 enabled, please press the space bar..", "A20 disabled now, please press the space bar..",
                               "Back in real mode, please press the space bar.."}) {
        ASSERT_TRUE(session.wait_for(prompt)) << prompt << "\n" << session.output();
        session.type(" ");
    }
    EXPECT_EQ(session.wait_exit(), 0) << session.output();
    EXPECT_NE(session.output().find("\tShutdown method:        04"), std::string::npos) << session.output();

    std::string copy = pmconf_test::read_file(dir.file("TYPED.DB"));
    EXPECT_EQ(copy.substr(0, 17), "; on a terminal\r\r");
    EXPECT_NE(copy.find("db_entry 002h 002h 004h"), std::string::npos) << copy;
}

}  // namespace
