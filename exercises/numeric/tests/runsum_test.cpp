// runsum: numbers added for as long as the answer is i.
#include <gtest/gtest.h>

#include "numeric/tests/dialogue.h"

namespace {

using namespace numeric_tests;

const std::string kNumber = "\nAdjon meg egy számot!";
const std::string kGoOn = "\nAkarja folytatni?(i/n)";
std::string sum(int value) { return "\nA számok összege: " + std::to_string(value); }

TEST(Runsum, Dialogues) {
    const Dialogue dialogues[] = {
        {"one number", {screen(kNumber), answer("5"), screen(kGoOn), key("n"), screen(sum(5)), key("x")}},
        {"any key but i ends",
         {screen(kNumber), answer("2"), screen(kGoOn), key("i"), screen(kNumber), answer("3"), screen(kGoOn), key("I"),
          screen(sum(5)), key("x")}},
        {"wraps upwards",
         {screen(kNumber), answer("32767"), screen(kGoOn), key("i"), screen(kNumber), answer("1"), screen(kGoOn),
          key("n"), screen(sum(-32768)), key("x")}},
        {"wraps downwards",
         {screen(kNumber), answer("-32768"), screen(kGoOn), key("i"), screen(kNumber), answer("-1"), screen(kGoOn),
          key("q"), screen(sum(32767)), key("x")}},
        {"two numbers on one line",
         {screen(kNumber), answer("3 4"), screen(kGoOn), key("i"), screen(kNumber + kGoOn), key("n"), screen(sum(7)),
          key("x")}},
        // An accented key is one key and not the letter i.
        {"an accented key", {screen(kNumber), answer("6"), screen(kGoOn), key("\xA1"), screen(sum(6)), key("x")}},
        {"a number beyond 16 bits", {screen(kNumber), answer("70000"), screen(kGoOn), key("n"), screen(sum(4464)), key("x")}},
        // A refused answer adds the previous number again, and its line is dropped,
        // so the next turn reads a fresh number.
        {"an answer that is no number",
         {screen(kNumber), answer("5"), screen(kGoOn), key("i"), screen(kNumber), answer("abc"), screen(kGoOn), key("i"),
          screen(kNumber), answer("2"), screen(kGoOn), key("n"), screen(sum(12)), key("x")}},
        // At end of input there is no number to add: the sum shows at once.
        {"end of input",
         {screen(kNumber), answer("5"), screen(kGoOn), key("i"), screen(kNumber), end_of_input(), screen(sum(5)),
          key("x")}},
    };
    for (const auto& d : dialogues) expect_dialogue("runsum", d);
}

TEST(Runsum, OnAPipe) {
    // The answers come from the same input: each key wait takes the byte after
    // the line that the number read came from.
    EXPECT_EQ(run_on_pipe("runsum", "5\ni\n7\nn\n"), kNumber + kGoOn + kNumber + kGoOn + sum(12));
    EXPECT_EQ(run_on_pipe("runsum", ""), kNumber + sum(0));
    EXPECT_EQ(run_on_pipe("runsum", "5\n"), kNumber + kGoOn + sum(5));
}

}  // namespace
