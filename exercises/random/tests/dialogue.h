// Runs a random exercise with a fixed seed, one display per key press.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/tests/typed_dialogue.h"
#include "random/tests/screen.h"
#include "tests/support/pty_session.h"

namespace randomtests {

// One stretch of output and the key pressed at the key wait that follows it.
struct Display {
    std::string text;  // as the program writes it, "\n" for a line end
    std::string key;   // the bytes of one key press
};

inline testsupport::SessionOptions seeded(unsigned seed)
{
    testsupport::SessionOptions options;
    options.env = {{"EXERCISES_SEED", std::to_string(seed)}};
    return options;
}

// Types each key only once its display is on the screen; a program that ends or
// writes on before its key was pressed, an echoed key or a missing line means
// the program did not stop at its key wait as a key wait should.
inline void expect_dialogue(const char* program, unsigned seed, const std::vector<Display>& displays)
{
    testsupport::PtySession session(program, seeded(seed));
    std::string screen(clear_screen_sequence);
    for (const auto& display : displays) {
        screen += on_terminal(display.text);
        ASSERT_TRUE(session.wait_for(screen)) << "shown so far:\n" << session.output();
        exercisetests::expect_waiting_for_key(session, screen);
        session.type(display.key);
    }
    EXPECT_EQ(session.wait_exit(), 0);
    EXPECT_EQ(session.output(), screen);
}

// Finds the first seed whose draws satisfy a condition; the programs draw the
// same numbers for the same seed, so the test can pick the fixture it needs.
template <typename DrawFunction, typename Condition>
std::optional<unsigned> first_seed(DrawFunction draws, Condition condition)
{
    for (unsigned seed = 0; seed <= 0xFFFFu; ++seed)
        if (condition(draws(seed))) return seed;
    return std::nullopt;
}

}  // namespace randomtests
