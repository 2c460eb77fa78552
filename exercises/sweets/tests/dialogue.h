// Plays a dialogue on a pseudo-terminal as a user would, for the sweets and
// cupfile tests: each answer is typed once the screen shows its question, so the
// whole screen, the terminal's echo included, is known to the byte.
#pragma once

#include <gtest/gtest.h>

#include <iconv.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pty_session.h"

namespace dialogue {

// The code page 852 bytes of a text written here in UTF-8, as the programs hold
// and, with raw terminal bytes, show it.
inline std::string cp852(std::string_view utf8)
{
    iconv_t to_cp852 = iconv_open("CP852", "UTF-8");
    std::string bytes(utf8.size(), '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t in_left = utf8.size();
    char* out = bytes.data();
    std::size_t out_left = bytes.size();
    if (iconv(to_cp852, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1))
        ADD_FAILURE() << "no code page 852 form for " << utf8;
    iconv_close(to_cp852);
    bytes.resize(bytes.size() - out_left);
    return bytes;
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
// exit status. A key typed before the program has the terminal in raw mode may be
// echoed, so the screen is checked to be exactly `expected` with nothing behind it
// but such echo.
inline int press_keys(testsupport::PtySession& session, const std::string& expected, std::string_view keys)
{
    for (char key : keys) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        session.type(std::string_view(&key, 1));
    }
    int status = session.wait_exit();
    const std::string& shown = session.output();
    EXPECT_EQ(shown.substr(0, expected.size()), expected);
    EXPECT_EQ(shown.find_first_not_of(keys, expected.size()), std::string::npos)
        << "written after the last screen: " << shown.substr(expected.size());
    return status;
}

}  // namespace dialogue
