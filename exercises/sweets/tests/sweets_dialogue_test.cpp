// The sweets program's dialogues on a terminal, screen byte for byte.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/tests/typed_dialogue.h"
#include "tests/support/pty_session.h"

namespace {

using exercisetests::cp852;
using exercisetests::Step;
using testsupport::PtySession;

// The question at the end has no line end of its own, so the echoed answer stands behind it and
// the echoed Enter makes the line end before whatever comes next.
const std::string opening = cp852(
    "\x1b[H\x1b[2J"
    "\t\t\t\t Minta Márton  K3vbm7\r\n"
    "\t\t\t\t G1-BV1\r\n"
    "\t\t\t\t 11. számú feladat.\r\n\r\n"
    "\t\t\t\t   Édesség osztály\r\n"
    "Hány Torta van?");
const std::string ice_count = cp852("Hány Fagyi van?");
const std::string fill = cp852("Feltöltés:\r\n");
const std::string kind = cp852("Milyen Fajta Édesség?(torta/fagyi):\r\n");

const std::string cake_name = "A Torta neve:\r\n";
const std::string cake_sugar = "A Torta cukortartalma:\r\n";
const std::string cooling = cp852("Hűtést igényel?:\r\n");
const std::string shape = "Milyen a Torta alakja?\r\n";
const std::string figure = cp852("Milyen figura rátét van rajta?\r\n");
// The questions as they stand on the screen when their answers were typed ahead on one line: no
// echo comes between them. Answers typed one at a time need the single texts, each in its own
// step.
const std::string cake = cake_name + cake_sugar + cooling + shape + figure;

const std::string ice_name = "A Fagyi neve:\r\n";
const std::string ice_sugar = "A Fagyi cukortartalma:\r\n";
const std::string boxed = "A fagyi Dobozos?(i/n)\r\n";
const std::string flavour = cp852("Milyen Fagyi?(eper,kiwi,egyéb...)\r\n");
const std::string ice = ice_name + ice_sugar + cooling + boxed + flavour;

// Both figures count the cakes alone: a cake with 10 and an ice cream with 3.5 give 10 and 10.
// There is no line end after the average, since each ice cream line brings its own in front.
std::string report(const std::string& total, const std::string& average)
{
    return cp852("\r\nLekérdezés\r\nöszes cukortartam: ") + total + cp852("\r\na Torták átlagos cukortartalma:") +
           average;
}
// Expected only for an ice cream whose boxed question was answered with i; the leading line end
// lets it follow the report or another such line.
std::string boxed_eper(const std::string& sugar) { return "\r\n a dobozos eper fagyi cukortartalma: " + sugar; }
std::string boxed_kiwi(const std::string& sugar) { return "\r\n a dobozos kiwi fagyi cukortartalma: " + sugar; }

std::string repeat(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; i++) all += text;
    return all;
}

struct Dialogue {
    const char* name;
    std::vector<Step> steps;  // the last step's screen ends with the report
};

// Words typed ahead answer later questions. In 010 0x2 the counts are 8 and 2, ten entries: one
// torta and nine unknown kinds, hence nine more kind questions, and 4 / 8 gives 0.5. In 12,5 kerek
// x the sugar is 12, ,5 goes to the cooling question, kerek to the shape and x to the figure. The
// count -99999 becomes -32768, so 32768 / -32768 shows -1. With 1e39 and 3e38 the first sugar and
// the total both stop at 3.402823e+38, and half of that is the average.
const Dialogue dialogues[] = {
    {"one cake and one boxed strawberry ice cream, one answer a line",
     {{opening, "1\r"},
      {ice_count, "1\r"},
      {fill + kind, "torta\r"},
      {cake_name, "Dobos\r"},
      {cake_sugar, "10\r"},
      {cooling, "igen\r"},
      {shape, "kerek\r"},
      {figure, "semmi\r"},
      {kind, "fagyi\r"},
      {ice_name, "Jeges\r"},
      {ice_sugar, "3.5\r"},
      {cooling, "i\r"},
      {boxed, "i\r"},
      {flavour, "eper\r"},
      {report("10", "10") + boxed_eper("3.5"), ""}}},
    {"two cakes give total and average; an unboxed kiwi prints nothing",
     {{opening, "2 1\r"},
      {ice_count + fill + kind, "torta Dobos 10 i kerek x\r"},
      {cake + kind, "fagyi Zold 4 i n kiwi\r"},
      {ice + kind, "torta Sacher 5 n kocka y\r"},
      {cake + report("15", "7.5"), ""}}},
    {"kinds other than torta and fagyi use up their entry and ask nothing",
     {{opening, "2 0\r"}, {ice_count + fill + kind, "Torta\r"}, {kind, "fagyi2\r"}, {report("0", "0"), ""}}},
    {"a decimal comma ends the number and the rest answers the next question",
     {{opening, "1 0\r"}, {ice_count + fill + kind, "torta Dobos 12,5 kerek x\r"}, {cake + report("12", "12"), ""}}},
    {"counts are read as octal after a 0 and as hexadecimal after 0x",
     {{opening, "010 0x2\r"},
      {ice_count + fill + kind, "torta a 4 i k f - - - - - - - - -\r"},
      {cake + repeat(kind, 9) + report("4", "0.5"), ""}}},
    {"a sugar answer that is no number keeps the last one and the rest runs through",
     {{opening, "2 0\r"},
      {ice_count + fill + kind, "torta a 3 i k f\r"},
      {cake + kind, "torta b sok\r"},
      {cake + report("6", "3"), ""}}},
    {"a count that is no number fails every later read: nothing is asked",
     {{opening, "sok 2\r"}, {ice_count + fill + report("0", "0"), ""}}},
    {"end of input runs the dialogue through to the report",
     {{opening, "1 1\r"},
      {ice_count + fill + kind, "torta\r"},
      {cake_name, "\x04"},
      {cake_sugar + cooling + shape + figure + kind + report("0", "0"), ""}}},
    {"with no cakes announced a cake typed all the same is kept, the average shows 0",
     {{opening, "0 1\r"}, {ice_count + fill + kind, "torta a 5 i k f\r"}, {cake + report("5", "0"), ""}}},
    {"ice creams beyond the announced count are stored and each reported once",
     {{opening, "1 1\r"},
      {ice_count + fill + kind, "fagyi a 2 i i eper\r"},
      {ice + kind, "fagyi b 3 n i kiwi\r"},
      {ice + report("0", "0") + boxed_eper("2") + boxed_kiwi("3"), ""}}},
    {"a negative count announces no records; the average 0 / -2 shows as 0",
     {{opening, "-2 1\r"},
      {ice_count + fill + kind, "fagyi a 2 i i kiwi\r"},
      {ice + report("0", "0") + boxed_kiwi("2"), ""}}},
    {"a count beyond 16 bits is held at the limit and the dialogue goes on",
     {{opening, "-99999 1\r"}, {ice_count + fill + kind, "torta a 32768 i k f\r"}, {cake + report("32768", "-1"), ""}}},
    {"sugar and the total beyond the float range are held at the largest float",
     {{opening, "2 0\r"},
      {ice_count + fill + kind, "torta a 1e39 i k f\r"},
      {cake + kind, "torta b 3e38 i k f\r"},
      {cake + report("3.402823e+38", "1.701412e+38"), ""}}},
    {"a word longer than 59 characters is one answer",
     {{opening, "1 0\r"},
      {ice_count + fill + kind, "torta " + std::string(70, 'a') + " 5 i k f\r"},
      {cake + report("5", "5"), ""}}},
};

TEST(SweetsDialogue, ScreensOfTheTable)
{
    for (const Dialogue& d : dialogues) {
        SCOPED_TRACE(d.name);
        // A new program for each entry, so the counts and records of one dialogue cannot reach the
        // next.
        PtySession session("sweets");
        std::string screen = exercisetests::play(session, d.steps);
        // One key for each of the two waits. press_keys also checks that nothing but an echo of
        // these keys follows the report, so a surplus line fails here.
        EXPECT_EQ(exercisetests::press_keys(session, screen, "kq"), 0);
    }
}

TEST(SweetsDialogue, WaitsForTwoKeysAtTheEnd)
{
    PtySession session("sweets");
    // play types k once the report is there, which answers the first wait. Its result is not used:
    // it counts k as echoed, and raw mode shows no echo.
    exercisetests::play(session, {{opening, "0 0\r"}, {ice_count + fill + report("0", "0"), "k"}});
    EXPECT_FALSE(session.ends_within(std::chrono::milliseconds(300))) << "ended after one key";
    session.type("q");
    EXPECT_EQ(session.wait_exit(), 0);
}

TEST(SweetsDialogue, ShowsAndTakesUtf8OnAUtf8Terminal)
{
    testsupport::SessionOptions options;
    options.raw_cp852 = false;
    options.env = {{"LC_ALL", "C.UTF-8"}};
    PtySession session("sweets", options);
    // This file is UTF-8: its plain texts are what the terminal shows.
    const std::string title = "\t\t\t\t   Édesség osztály\r\nHány Torta van?";
    // Hides the function report within this test. The one announced cake is used up by tortá, so
    // the total is 0 and the average 0 / 1.
    const std::string report = "Lekérdezés\r\nöszes cukortartam: 0\r\na Torták átlagos cukortartalma:0";
    ASSERT_TRUE(session.wait_for(title)) << session.output();
    // A kind typed with an accented letter is not "torta": nothing more is asked.
    session.type("1 0\rtortá\r");
    ASSERT_TRUE(session.wait_for(report)) << session.output();
    EXPECT_EQ(exercisetests::press_keys(session, session.output(), "kq"), 0);
}

TEST(SweetsDialogue, RunsThroughOnRedirectedInput)
{
    // The input ends after the last answer, so the key waits find no key and the program must
    // still end with 0. Line ends are plain \n, as no terminal turns them into \r\n.
    auto run = testsupport::run_with_pipes("sweets", "1 1\ntorta Dobos 10 i kerek x\nfagyi a 2 i i kiwi\n");
    EXPECT_EQ(run.exit_status, 0);
    const std::string tail = cp852(
        "\nLekérdezés\nöszes cukortartam: 10\na Torták átlagos cukortartalma:10"
        "\n a dobozos kiwi fagyi cukortartalma: 2");
    // Stops the test before substr: with a shorter output the unsigned difference would wrap to a
    // huge position and substr would throw.
    ASSERT_GE(run.output.size(), tail.size());
    EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail);
}

}  // namespace
