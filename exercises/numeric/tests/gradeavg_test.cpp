// gradeavg: the average of a group's grades.
#include <gtest/gtest.h>

#include "numeric/tests/dialogue.h"

namespace {

using namespace numeric_tests;

const std::string headcount = "Mennyi a tankör létszáma?";
std::string grade(int student) { return "\n A " + std::to_string(student) + ". hallgató jegye: "; }
std::string average(const std::string& value) { return "\nA jegyek átlaga: " + value; }
const std::string no_average = "\nA jegyek átlaga: nem számolható, a létszám 0";

TEST(Gradeavg, Dialogues)
{
    const Dialogue dialogues[] = {
        {"three grades",
         {screen(headcount), answer("3"), screen(grade(1)), answer("5"), screen(grade(2)), answer("4"),
          screen(grade(3)), answer("4"), screen(average("4.333333")), key("x")}},
        {"one grade",
         {screen(headcount), answer("1"), screen(grade(1)), answer("2"), screen(average("2.000000")), key("x")}},
        {"a floating division",
         {screen(headcount), answer("2"), screen(grade(1)), answer("1"), screen(grade(2)), answer("2"),
          screen(average("1.500000")), key("x")}},
        {"two grades on one line",
         {screen(headcount), answer("2"), screen(grade(1)), answer("3 5"), screen(grade(2)),
          screen(average("4.000000")), key("x")}},
        // 0 divided by a negative count is a negative zero.
        {"a negative headcount", {screen(headcount), answer("-2"), screen(average("-0.000000")), key("x")}},
        {"headcount 0", {screen(headcount), answer("0"), screen(no_average), key("x")}},
        {"a headcount that is no number", {screen(headcount), answer("sok"), screen(no_average), key("x")}},
        {"end of input at the headcount", {screen(headcount), end_of_input(), screen(no_average), key("x")}},
        // A grade that is no number adds the previous one again and stays in the
        // input, so the later grades are not waited for.
        {"a grade that is no number",
         {screen(headcount), answer("3"), screen(grade(1)), answer("5"), screen(grade(2)), answer("jeles"),
          screen(grade(3)), screen(average("5.000000")), key("x")}},
        // The sum wraps as a 16-bit int: 32767 + 1 is -32768.
        {"a sum beyond 16 bits",
         {screen(headcount), answer("2"), screen(grade(1)), answer("32767"), screen(grade(2)), answer("1"),
          screen(average("-16384.000000")), key("x")}},
    };
    for (const auto& d : dialogues) expect_dialogue("gradeavg", d);
}

TEST(Gradeavg, OnAPipe)
{
    EXPECT_EQ(run_on_pipe("gradeavg", "3\n5\n4\n4\n"),
              headcount + grade(1) + grade(2) + grade(3) + average("4.333333"));
}

TEST(Gradeavg, TheLargestHeadcountEnds)
{
    // Counting a 16-bit student number up to 32767 must stop there rather than
    // wrap to -32768. With no grades given, every read takes nothing.
    const std::string output = run_on_pipe("gradeavg", "32767\n");
    EXPECT_NE(output.find(grade(32767)), std::string::npos);
    EXPECT_EQ(output.find(grade(-32768)), std::string::npos);
    const std::string tail = grade(32767) + average("0.000000");
    ASSERT_GE(output.size(), tail.size());
    EXPECT_EQ(output.substr(output.size() - tail.size()), tail);
}

}  // namespace
