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

const std::string kOpening = cp852("\x1b[H\x1b[2J"
                                   "\t\t\t\t Minta Márton  K3vbm7\r\n"
                                   "\t\t\t\t G1-BV1\r\n"
                                   "\t\t\t\t 11. számú feladat.\r\n\r\n"
                                   "\t\t\t\t   Édesség osztály\r\n"
                                   "Hány Torta van?");
const std::string kIceCount = cp852("Hány Fagyi van?");
const std::string kFill = cp852("Feltöltés:\r\n");
const std::string kKind = cp852("Milyen Fajta Édesség?(torta/fagyi):\r\n");

const std::string kCakeName = "A Torta neve:\r\n";
const std::string kCakeSugar = "A Torta cukortartalma:\r\n";
const std::string kCooling = cp852("Hűtést igényel?:\r\n");
const std::string kShape = "Milyen a Torta alakja?\r\n";
const std::string kFigure = cp852("Milyen figura rátét van rajta?\r\n");
const std::string kCake = kCakeName + kCakeSugar + kCooling + kShape + kFigure;

const std::string kIceName = "A Fagyi neve:\r\n";
const std::string kIceSugar = "A Fagyi cukortartalma:\r\n";
const std::string kBoxed = "A fagyi Dobozos?(i/n)\r\n";
const std::string kFlavour = cp852("Milyen Fagyi?(eper,kiwi,egyéb...)\r\n");
const std::string kIce = kIceName + kIceSugar + kCooling + kBoxed + kFlavour;

std::string report(const std::string& total, const std::string& average)
{
    return cp852("\r\nLekérdezés\r\nöszes cukortartam: ") + total + cp852("\r\na Torták átlagos cukortartalma:") + average;
}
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

const Dialogue kDialogues[] = {
    {"one cake and one boxed strawberry ice cream, one answer a line",
     {{kOpening, "1\r"}, {kIceCount, "1\r"},
      {kFill + kKind, "torta\r"}, {kCakeName, "Dobos\r"}, {kCakeSugar, "10\r"}, {kCooling, "igen\r"},
      {kShape, "kerek\r"}, {kFigure, "semmi\r"},
      {kKind, "fagyi\r"}, {kIceName, "Jeges\r"}, {kIceSugar, "3.5\r"}, {kCooling, "i\r"},
      {kBoxed, "i\r"}, {kFlavour, "eper\r"},
      {report("10", "10") + boxed_eper("3.5"), ""}}},
    {"two cakes give total and average; an unboxed kiwi prints nothing",
     {{kOpening, "2 1\r"},
      {kIceCount + kFill + kKind, "torta Dobos 10 i kerek x\r"},
      {kCake + kKind, "fagyi Zold 4 i n kiwi\r"},
      {kIce + kKind, "torta Sacher 5 n kocka y\r"},
      {kCake + report("15", "7.5"), ""}}},
    {"kinds other than torta and fagyi use up their entry and ask nothing",
     {{kOpening, "2 0\r"}, {kIceCount + kFill + kKind, "Torta\r"}, {kKind, "fagyi2\r"},
      {report("0", "0"), ""}}},
    {"a decimal comma ends the number and the rest answers the next question",
     {{kOpening, "1 0\r"}, {kIceCount + kFill + kKind, "torta Dobos 12,5 kerek x\r"},
      {kCake + report("12", "12"), ""}}},
    {"counts are read as octal after a 0 and as hexadecimal after 0x",
     {{kOpening, "010 0x2\r"}, {kIceCount + kFill + kKind, "torta a 4 i k f - - - - - - - - -\r"},
      {kCake + repeat(kKind, 9) + report("4", "0.5"), ""}}},
    {"a sugar answer that is no number keeps the last one and the rest runs through",
     {{kOpening, "2 0\r"}, {kIceCount + kFill + kKind, "torta a 3 i k f\r"},
      {kCake + kKind, "torta b sok\r"},
      {kCake + report("6", "3"), ""}}},
    {"a count that is no number fails every later read: nothing is asked",
     {{kOpening, "sok 2\r"}, {kIceCount + kFill + report("0", "0"), ""}}},
    {"end of input runs the dialogue through to the report",
     {{kOpening, "1 1\r"}, {kIceCount + kFill + kKind, "torta\r"}, {kCakeName, "\x04"},
      {kCakeSugar + kCooling + kShape + kFigure + kKind + report("0", "0"), ""}}},
    {"with no cakes announced a cake typed all the same is kept, the average shows 0",
     {{kOpening, "0 1\r"}, {kIceCount + kFill + kKind, "torta a 5 i k f\r"},
      {kCake + report("5", "0"), ""}}},
    {"ice creams beyond the announced count are stored and each reported once",
     {{kOpening, "1 1\r"}, {kIceCount + kFill + kKind, "fagyi a 2 i i eper\r"},
      {kIce + kKind, "fagyi b 3 n i kiwi\r"},
      {kIce + report("0", "0") + boxed_eper("2") + boxed_kiwi("3"), ""}}},
    {"a negative count announces no records; the average 0 / -2 shows as 0",
     {{kOpening, "-2 1\r"}, {kIceCount + kFill + kKind, "fagyi a 2 i i kiwi\r"},
      {kIce + report("0", "0") + boxed_kiwi("2"), ""}}},
    {"a count beyond 16 bits is held at the limit and the dialogue goes on",
     {{kOpening, "-99999 1\r"}, {kIceCount + kFill + kKind, "torta a 32768 i k f\r"},
      {kCake + report("32768", "-1"), ""}}},
    {"sugar and the total beyond the float range are held at the largest float",
     {{kOpening, "2 0\r"}, {kIceCount + kFill + kKind, "torta a 1e39 i k f\r"},
      {kCake + kKind, "torta b 3e38 i k f\r"},
      {kCake + report("3.402823e+38", "1.701412e+38"), ""}}},
    {"a word longer than 59 characters is one answer",
     {{kOpening, "1 0\r"}, {kIceCount + kFill + kKind, "torta " + std::string(70, 'a') + " 5 i k f\r"},
      {kCake + report("5", "5"), ""}}},
};

TEST(SweetsDialogue, ScreensOfTheTable)
{
    for (const Dialogue& d : kDialogues) {
        SCOPED_TRACE(d.name);
        PtySession session("sweets");
        std::string screen = exercisetests::play(session, d.steps);
        EXPECT_EQ(exercisetests::press_keys(session, screen, "kq"), 0);
    }
}

TEST(SweetsDialogue, WaitsForTwoKeysAtTheEnd)
{
    PtySession session("sweets");
    exercisetests::play(session, {{kOpening, "0 0\r"}, {kIceCount + kFill + report("0", "0"), "k"}});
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
    const std::string report = "Lekérdezés\r\nöszes cukortartam: 0\r\na Torták átlagos cukortartalma:0";
    ASSERT_TRUE(session.wait_for(title)) << session.output();
    // A kind typed with an accented letter is not "torta": nothing more is asked.
    session.type("1 0\rtortá\r");
    ASSERT_TRUE(session.wait_for(report)) << session.output();
    EXPECT_EQ(exercisetests::press_keys(session, session.output(), "kq"), 0);
}

TEST(SweetsDialogue, RunsThroughOnRedirectedInput)
{
    auto run = testsupport::run_with_pipes("sweets", "1 1\ntorta Dobos 10 i kerek x\nfagyi a 2 i i kiwi\n");
    EXPECT_EQ(run.exit_status, 0);
    const std::string tail = cp852("\nLekérdezés\nöszes cukortartam: 10\na Torták átlagos cukortartalma:10"
                                   "\n a dobozos kiwi fagyi cukortartalma: 2");
    ASSERT_GE(run.output.size(), tail.size());
    EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail);
}

}  // namespace
