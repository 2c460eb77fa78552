// Runs the dialogue steps on a pseudo-terminal.
#include "numeric/tests/dialogue.h"

#include <gtest/gtest.h>

#include "common/tests/screen_text.h"
#include "common/tests/typed_dialogue.h"
#include "tests/support/pty_session.h"

namespace numeric_tests {

using exercisetests::on_terminal;

// Grows one transcript of all the terminal should show from the start; each input step waits for
// the whole of it before typing.
void expect_dialogue(const char* program, const Dialogue& dialogue)
{
    SCOPED_TRACE(dialogue.name);
    testsupport::PtySession session(program);
    std::string expected(exercisetests::clear_screen_sequence);
    for (const Step& step : dialogue.steps) {
        if (step.kind == Step::Kind::screen) {
            expected += on_terminal(step.text);
            continue;
        }
        // A failure returns from this dialogue only, so a caller's loop still runs the next one.
        ASSERT_TRUE(session.wait_for(expected)) << "expected:\n" << expected << "\nshown:\n" << session.output();
        switch (step.kind) {
        case Step::Kind::answer:
            session.type(step.text);
            expected += on_terminal(step.text);
            break;
        case Step::Kind::key:
            exercisetests::expect_waiting_for_key(session, expected);
            session.type(step.text);
            break;
        case Step::Kind::end_of_input: session.type_end_of_input(); break;
        // Not reached, as screen steps continue above; it keeps the switch complete over Kind.
        case Step::Kind::screen: break;
        }
    }
    EXPECT_EQ(session.wait_exit(), 0);
    // Screen text after the last input had no wait of its own and is checked only here.
    EXPECT_EQ(session.output(), expected);
}

std::string run_on_pipe(const char* program, const std::string& input)
{
    const auto run = testsupport::run_with_pipes(program, input);
    // Not ASSERT, whose bare return does not compile in a function returning a string.
    EXPECT_EQ(run.exit_status, 0) << program;
    return run.output;
}

}  // namespace numeric_tests
