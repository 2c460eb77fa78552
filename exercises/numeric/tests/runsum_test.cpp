// runsum: numbers added for as long as the answer is i.
#include <gtest/gtest.h>

#include "numeric/tests/dialogue.h"

namespace {

using namespace numeric_tests;

const std::string number = "\nAdjon meg egy számot!";
const std::string go_on = "\nAkarja folytatni?(i/n)";
std::string sum(int value) { return "\nA számok összege: " + std::to_string(value); }

TEST(Runsum, Dialogues)
{
    const Dialogue dialogues[] = {
        {"one number", {screen(number), answer("5"), screen(go_on), key("n"), screen(sum(5)), key("x")}},
        {"any key but i ends",
         {screen(number), answer("2"), screen(go_on), key("i"), screen(number), answer("3"), screen(go_on), key("I"),
          screen(sum(5)), key("x")}},
        {"wraps upwards",
         {screen(number), answer("32767"), screen(go_on), key("i"), screen(number), answer("1"), screen(go_on),
          key("n"), screen(sum(-32768)), key("x")}},
        {"wraps downwards",
         {screen(number), answer("-32768"), screen(go_on), key("i"), screen(number), answer("-1"), screen(go_on),
          key("q"), screen(sum(32767)), key("x")}},
        {"two numbers on one line",
         {screen(number), answer("3 4"), screen(go_on), key("i"), screen(number + go_on), key("n"), screen(sum(7)),
          key("x")}},
        // An accented key is one key and not the letter i.
        {"an accented key", {screen(number), answer("6"), screen(go_on), key("\xA1"), screen(sum(6)), key("x")}},
        {"a number beyond 16 bits",
         {screen(number), answer("70000"), screen(go_on), key("n"), screen(sum(4464)), key("x")}},
        // A refused answer adds the previous number again, and its line is dropped,
        // so the next turn reads a fresh number.
        {"an answer that is no number",
         {screen(number), answer("5"), screen(go_on), key("i"), screen(number), answer("abc"), screen(go_on), key("i"),
          screen(number), answer("2"), screen(go_on), key("n"), screen(sum(12)), key("x")}},
        // At end of input there is no number to add: the sum shows at once.
        {"end of input",
         {screen(number), answer("5"), screen(go_on), key("i"), screen(number), end_of_input(), screen(sum(5)),
          key("x")}},
    };
    for (const auto& d : dialogues) expect_dialogue("runsum", d);
}

TEST(Runsum, OnAPipe)
{
    // The answers come from the same input: each key wait takes the byte after
    // the line that the number read came from.
    EXPECT_EQ(run_on_pipe("runsum", "5\ni\n7\nn\n"), number + go_on + number + go_on + sum(12));
    EXPECT_EQ(run_on_pipe("runsum", ""), number + sum(0));
    EXPECT_EQ(run_on_pipe("runsum", "5\n"), number + go_on + sum(5));
}

}  // namespace
