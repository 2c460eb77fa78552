// Plays a dialogue on a pseudo-terminal as a user would: each answer is typed once
// the screen shows its question, so the whole screen, the terminal's echo
// included, is known to the byte.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "common/tests/screen_text.h"
#include "tests/support/pty_session.h"

namespace exercisetests {

// How long a program at a key wait is watched to see that it keeps waiting.
inline constexpr std::chrono::milliseconds key_wait_watch{50};

// Checks that the program waits for a key with exactly `shown` on the screen: it
// neither ends nor writes anything more before the key is pressed.
inline void expect_waiting_for_key(testsupport::PtySession& session, const std::string& shown)
{
    EXPECT_FALSE(session.ends_within(key_wait_watch)) << "ended instead of waiting for a key";
    EXPECT_EQ(session.output(), shown) << "wrote on before the key was pressed";
}

struct Step {
    std::string screen;  // what the program writes before the answer, "\r\n" for its line ends
    std::string typed;   // keystrokes: "\r" is Enter, "\x04" ends the input
};

// The terminal's echo of keystrokes in line mode: Enter shows as a line end, the
// end-of-input key as nothing.
inline std::string echo(std::string_view typed)
{
    std::string shown;
    for (char c : typed) {
        if (c == '\r')
            shown += "\r\n";
        else if (c != '\x04')
            shown += c;
    }
    return shown;
}

// Plays the steps; returns the screen they lead to, or what was seen so far when
// a screen never came (the test has then failed).
inline std::string play(testsupport::PtySession& session, const std::vector<Step>& steps)
{
    std::string expected;
    for (const Step& step : steps) {
        expected += step.screen;
        if (!session.wait_for(expected)) {
            ADD_FAILURE() << "the screen never became\n" << expected << "\nit is\n" << session.output();
            return expected;
        }
        session.type(step.typed);
        expected += echo(step.typed);
    }
    return expected;
}

// Presses the keys of the key waits at the end, one at a time, and returns the
// exit status. Before each key the program must still be waiting, and the screen
// must end up exactly `expected`: a key wait echoes nothing.
inline int press_keys(testsupport::PtySession& session, const std::string& expected, std::string_view keys)
{
    for (char key : keys) {
        // The watch also gives a wait that follows another, with no text between
        // them to show that it has begun, the moment it needs to make the terminal raw.
        SCOPED_TRACE(std::string("before the key ") + key);
        expect_waiting_for_key(session, expected);
        session.type(std::string_view(&key, 1));
    }
    const int status = session.wait_exit();
    EXPECT_EQ(session.output(), expected);
    return status;
}

}  // namespace exercisetests
