// abcword, revword and eswap: a word typed at the prompt, the changed word shown.
#include <gtest/gtest.h>

#include <string>
#include <termios.h>

#include "common/tests/screen_text.h"
#include "common/tests/typed_dialogue.h"
#include "tests/support/pty_session.h"

namespace {

using exercisetests::clear_screen_sequence;
using exercisetests::cp852;
using exercisetests::on_terminal;

struct Program {
    const char* name;
    bool clears_screen;
    const char* prompt;  // as written, "\n" for a line end
    const char* label;   // written just before the changed word
};

const Program abcword{"abcword", true, "mondj egy szót\n", "\n a szó abc renben "};
const Program revword{"revword", false, "\n Mondjál egy szót!", "\n A megfordított szó: "};
const Program eswap{"eswap", false, "\n Mongya' egy szót VAZZE!!!", "\n Az átírt szó: "};

struct Case {
    const Program& program;
    const char* name;
    std::string typed;
    std::string shown;
};

// Typed and shown as code page 852 bytes: é is 130, ő 139, á 160, ű 251.
const Case cases[] = {
    {abcword, "every letter compared with every later one", "dcba", "abcd"},
    {abcword, "capitals before small letters", "baB", "Bab"},
    {abcword, "accented bytes count as negative", "aé", "éa"},
    {abcword, "accented letters among themselves by code", "űőéá", "éőáű"},
    {abcword, "blanks after accented, before digits and letters", "b a1é", "é 1ab"},
    {abcword, "repeats kept side by side", "abab", "aabb"},
    {abcword, "single character", "x", "x"},
    {abcword, "empty line", "", ""},
    {abcword, "line cut to 49 characters", std::string(49, 'b') + "aaaaaaaaaa", std::string(49, 'b')},
    {revword, "letters reversed", "alma", "amla"},
    {revword, "two words and accented letters", "kés élű", "űlé sék"},
    {revword, "palindrome unchanged", "görög", "görög"},
    {revword, "empty line", "", ""},
    {revword, "line cut to 29 characters", "abcdefghijklmnopqrstuvwxyz0123456789", "210zyxwvutsrqponmlkjihgfedcba"},
    {eswap, "only the small e changes", "eEé", "aEé"},
    {eswap, "word without e unchanged", "alma", "alma"},
    {eswap, "every e of the line, past blanks", "ez egy se", "az agy sa"},
    {eswap, "empty line", "", ""},
    {eswap, "line cut to 29 characters", std::string(35, 'e'), std::string(29, 'a')},
};

std::string opening(const Program& p)
{
    return std::string(p.clears_screen ? clear_screen_sequence : "") + on_terminal(cp852(p.prompt));
}

// The word is typed once the prompt is there; the terminal echoes it and the Enter.
// The key that ends the program is a single letter without Enter, and it must not
// show on the screen.
TEST(WordDialogue, ShowsTheChangedWordAndEndsAtOneKeyPress)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program.name) + ": " + c.name);
        testsupport::PtySession session(c.program.name);
        std::string screen = opening(c.program);
        ASSERT_TRUE(session.wait_for(screen)) << session.output();
        const std::string typed = cp852(c.typed);
        session.type(typed + "\r");
        screen += typed + "\r\n" + on_terminal(cp852(std::string(c.program.label) + c.shown));
        ASSERT_TRUE(session.wait_for(screen)) << session.output();
        exercisetests::expect_waiting_for_key(session, screen);
        session.type("k");
        EXPECT_EQ(session.wait_exit(), 0);
        EXPECT_EQ(session.output(), screen);
    }
}

// End of input at the prompt reads an empty word: the closing text still comes,
// and the key wait still takes its key from the keyboard.
TEST(WordDialogue, EndOfInputAtThePromptShowsAnEmptyWord)
{
    for (const Program* p : {&abcword, &revword, &eswap}) {
        SCOPED_TRACE(p->name);
        testsupport::PtySession session(p->name);
        std::string screen = opening(*p);
        ASSERT_TRUE(session.wait_for(screen)) << session.output();
        session.type_end_of_input();
        screen += on_terminal(cp852(p->label));
        ASSERT_TRUE(session.wait_for(screen)) << session.output();
        exercisetests::expect_waiting_for_key(session, screen);
        session.type(" ");
        EXPECT_EQ(session.wait_exit(), 0);
        EXPECT_EQ(session.output(), screen);
    }
}

// On a UTF-8 terminal the accented letters are typed and shown in UTF-8, but
// sorted and swapped as their code page 852 bytes: é (130) still comes before a.
TEST(WordDialogue, WorksInCodePage852OnAUtf8Terminal)
{
    testsupport::SessionOptions options;
    options.raw_cp852 = false;
    options.env = {{"LC_ALL", "C.UTF-8"}};
    testsupport::PtySession session("abcword", options);
    std::string screen = std::string(clear_screen_sequence) + on_terminal(abcword.prompt);
    ASSERT_TRUE(session.wait_for(screen)) << session.output();
    session.type("aéEe\r");
    screen += "aéEe\r\n" + on_terminal(std::string(abcword.label) + "éEae");
    ASSERT_TRUE(session.wait_for(screen)) << session.output();
    exercisetests::expect_waiting_for_key(session, screen);
    session.type("é");
    EXPECT_EQ(session.wait_exit(), 0);
    EXPECT_EQ(session.output(), screen);
}

struct PipeCase {
    const Program& program;
    const char* name;
    std::string input;
    std::string shown;
};

// On a pipe nothing is cleared or echoed; the key wait takes the next byte after
// the word's line, and end of input anywhere still ends the program normally.
const PipeCase pipe_cases[] = {
    {abcword, "word and key", "dcba\nk", "abcd"},
    {abcword, "last line without a line end", "dcba", "abcd"},
    {revword, "word, no key", "alma\n", "amla"},
    {revword, "line cut to 29 characters", std::string(40, 'x') + "\n", std::string(29, 'x')},
    {eswap, "word and key", "ebed\nk", "abad"},
    {eswap, "no input at all", "", ""},
};

TEST(WordDialogue, WorksOnPipes)
{
    for (const auto& c : pipe_cases) {
        SCOPED_TRACE(std::string(c.program.name) + ": " + c.name);
        const auto run = testsupport::run_with_pipes(c.program.name, cp852(c.input));
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.output, cp852(std::string(c.program.prompt) + c.program.label + c.shown));
    }
}

// The stop key (Ctrl-Z) at the key wait, as a user at a shell presses it: while
// the program is stopped the shell has its terminal as it was (line editing and
// echo on), and brought back with fg the program takes its key without echo again.
TEST(WordDialogue, StoppedAtTheKeyWaitItLeavesTheShellItsTerminal)
{
    constexpr unsigned long line_modes = ICANON | ECHO | ISIG;
    testsupport::SessionOptions options;
    options.as_shell_job = true;
    testsupport::PtySession session(revword.name, options);
    ASSERT_TRUE(session.answer(cp852(revword.prompt), "alma\r"));
    ASSERT_TRUE(session.wait_for("amla")) << session.output();
    ASSERT_TRUE(session.wait_until_reading());
    ASSERT_EQ(session.local_modes() & line_modes, ISIG) << "the key wait's mode";

    session.type("\x1A");  // Ctrl-Z
    ASSERT_TRUE(session.wait_for("[stopped]")) << session.output();
    EXPECT_EQ(session.local_modes() & line_modes, line_modes) << "the shell's modes while the program is stopped";

    session.type("\n");  // fg
    EXPECT_TRUE(session.modes_become(ISIG, line_modes)) << "the key wait's mode again once continued";
    session.type("k");
    EXPECT_TRUE(session.wait_for("[ended 0]")) << session.output();
}

}  // namespace
