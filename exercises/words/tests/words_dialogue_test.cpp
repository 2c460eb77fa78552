// abcword, revword and eswap: a word typed at the prompt, the changed word shown.
#include <gtest/gtest.h>

#include <string>

#include "common/tests/screen_text.h"
#include "common/tests/typed_dialogue.h"
#include "tests/support/pty_session.h"

namespace {

using exercisetests::cp852;
using exercisetests::kClearScreen;
using exercisetests::on_terminal;

struct Program {
    const char* name;
    bool clears_screen;
    const char* prompt;  // as written, "\n" for a line end
    const char* label;   // written just before the changed word
};

const Program kAbcword{"abcword", true, "mondj egy szót\n", "\n a szó abc renben "};
const Program kRevword{"revword", false, "\n Mondjál egy szót!", "\n A megfordított szó: "};
const Program kEswap{"eswap", false, "\n Mongya' egy szót VAZZE!!!", "\n Az átírt szó: "};

struct Case {
    const Program& program;
    const char* name;
    std::string typed;
    std::string shown;
};

// Typed and shown as code page 852 bytes: é is 130, ő 139, á 160, ű 251.
const Case kCases[] = {
    {kAbcword, "every letter compared with every later one", "dcba", "abcd"},
    {kAbcword, "capitals before small letters", "baB", "Bab"},
    {kAbcword, "accented bytes count as negative", "aé", "éa"},
    {kAbcword, "accented letters among themselves by code", "űőéá", "éőáű"},
    {kAbcword, "blanks after accented, before digits and letters", "b a1é", "é 1ab"},
    {kAbcword, "repeats kept side by side", "abab", "aabb"},
    {kAbcword, "single character", "x", "x"},
    {kAbcword, "empty line", "", ""},
    {kAbcword, "line cut to 49 characters", std::string(49, 'b') + "aaaaaaaaaa", std::string(49, 'b')},
    {kRevword, "letters reversed", "alma", "amla"},
    {kRevword, "two words and accented letters", "kés élű", "űlé sék"},
    {kRevword, "palindrome unchanged", "görög", "görög"},
    {kRevword, "empty line", "", ""},
    {kRevword, "line cut to 29 characters", "abcdefghijklmnopqrstuvwxyz0123456789",
     "210zyxwvutsrqponmlkjihgfedcba"},
    {kEswap, "only the small e changes", "eEé", "aEé"},
    {kEswap, "word without e unchanged", "alma", "alma"},
    {kEswap, "every e of the line, past blanks", "ez egy se", "az agy sa"},
    {kEswap, "empty line", "", ""},
    {kEswap, "line cut to 29 characters", std::string(35, 'e'), std::string(29, 'a')},
};

std::string opening(const Program& p)
{
    return std::string(p.clears_screen ? kClearScreen : "") + on_terminal(cp852(p.prompt));
}

// The word is typed once the prompt is there; the terminal echoes it and the Enter.
// The key that ends the program is a single letter without Enter, and it must not
// show on the screen.
TEST(WordDialogue, ShowsTheChangedWordAndEndsAtOneKeyPress)
{
    for (const auto& c : kCases) {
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
    for (const Program* p : {&kAbcword, &kRevword, &kEswap}) {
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
    std::string screen = std::string(kClearScreen) + on_terminal(kAbcword.prompt);
    ASSERT_TRUE(session.wait_for(screen)) << session.output();
    session.type("aéEe\r");
    screen += "aéEe\r\n" + on_terminal(std::string(kAbcword.label) + "éEae");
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
const PipeCase kPipeCases[] = {
    {kAbcword, "word and key", "dcba\nk", "abcd"},
    {kAbcword, "last line without a line end", "dcba", "abcd"},
    {kRevword, "word, no key", "alma\n", "amla"},
    {kRevword, "line cut to 29 characters", std::string(40, 'x') + "\n", std::string(29, 'x')},
    {kEswap, "word and key", "ebed\nk", "abad"},
    {kEswap, "no input at all", "", ""},
};

TEST(WordDialogue, WorksOnPipes)
{
    for (const auto& c : kPipeCases) {
        SCOPED_TRACE(std::string(c.program.name) + ": " + c.name);
        const auto run = testsupport::run_with_pipes(c.program.name, cp852(c.input));
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.output, cp852(std::string(c.program.prompt) + c.program.label + c.shown));
    }
}

}  // namespace
