// Runs the dialogue steps on a pseudo-terminal.
#include "dialogue.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "pty_session.h"

namespace numeric_tests {
namespace {

// The terminal shows a line feed as CR LF.
std::string as_shown(const std::string& text) {
    std::string shown;
    for (char ch : text) {
        if (ch == '\n') shown += '\r';
        shown += ch;
    }
    return shown;
}

}  // namespace

void expect_dialogue(const char* program, const Dialogue& dialogue) {
    SCOPED_TRACE(dialogue.name);
    testsupport::PtySession session(program);
    std::string expected = "\x1b[H\x1b[2J";
    for (const Step& step : dialogue.steps) {
        if (step.kind == Step::Kind::Screen) {
            expected += as_shown(step.text);
            continue;
        }
        ASSERT_TRUE(session.wait_for(expected)) << "expected:\n" << expected << "\nshown:\n" << session.output();
        switch (step.kind) {
            case Step::Kind::Answer:
                session.type(step.text);
                expected += as_shown(step.text);
                break;
            case Step::Kind::Key:
                // The last text may show just before the key wait begins: give the
                // program a moment to put the terminal into raw mode.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                session.type(step.text);
                break;
            case Step::Kind::EndOfInput:
                session.type_end_of_input();
                break;
            case Step::Kind::Screen:
                break;
        }
    }
    EXPECT_EQ(session.wait_exit(), 0);
    EXPECT_EQ(session.output(), expected);
}

std::string run_on_pipe(const char* program, const std::string& input) {
    const auto run = testsupport::run_with_pipes(program, input);
    EXPECT_EQ(run.exit_status, 0) << program;
    return run.output;
}

}  // namespace numeric_tests
