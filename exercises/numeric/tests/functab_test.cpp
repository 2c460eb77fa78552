// functab: the questions, the refusals and the table.
#include <gtest/gtest.h>

#include "numeric/tests/dialogue.h"

namespace {

using namespace numeric_tests;

const std::string kLower = "\n Adja meg az intervallum alsó határát!";
const std::string kUpper = "\n Adja meg az intervallum felső határát!";
const std::string kBoundsRefused =
    "\n A felső határ nem lehet kisebb mint az alsó határ, ez így nem jó! Adja meg mégegyszer, de figyeljen oda!";
const std::string kSteps = "\n Adja meg az osztásközt!";
const std::string kStepsRefused =
    "\n Az osztásközök száma nem lehet negatív szám, vagy 0! Adja meg újból, de helyesen ám!";
const std::string kUndefined = "\tY: Nem értelmezhető!\n";

// The dialogue for bounds and subintervals typed one per line, each accepted.
std::vector<Step> ask(const char* k, const char* l, const char* m) {
    return {screen(kLower), answer(k), screen(kUpper), answer(l), screen(kSteps), answer(m)};
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Functab, Dialogues) {
    const Dialogue dialogues[] = {
        {"0 to 2 in 4 steps",
         ask("0", "2", "4") + std::vector<Step>{screen("x:0.000000" + kUndefined + "x:0.500000\tY: 2.076994\n"
                                                       "x:1.000000\tY: 0.742515\n"
                                                       "x:1.500000" + kUndefined),
                                                key("x")}},
        {"refused bounds ask again for the upper one, refused subintervals for their number",
         {screen(kLower), answer("1"), screen(kUpper), answer("1"), screen(kBoundsRefused), answer("0"),
          screen(kBoundsRefused), answer("2"), screen(kSteps), answer("0"), screen(kStepsRefused), answer("-1"),
          screen(kStepsRefused), answer("0.5"),
          // A step of 2 over an interval of length 1: only the lower bound.
          screen("x:1.000000\tY: 0.742515\n"), key(" ")}},
        {"a negative point",
         ask("-1", "-0.5", "1") + std::vector<Step>{
             screen("x:-1.000000\tY: 0.742515\n"), key("x")}},
        {"just above the pole", ask("0.2", "0.3", "1") + std::vector<Step>{screen("x:0.200000\tY: 7.070954\n"), key("x")}},
        {"just below the pole", ask("0.14", "0.15", "1") + std::vector<Step>{screen("x:0.140000" + kUndefined), key("x")}},
        // Answers that are not numbers: the variable keeps its value and the rest of
        // the line is dropped, so the next question reads a fresh answer.
        {"answers that are not numbers",
         {screen(kLower), answer("abc"), screen(kUpper), answer("2"), screen(kSteps), answer("x4"), screen(kStepsRefused),
          answer("4"),
          screen("x:0.000000" + kUndefined + "x:0.500000\tY: 2.076994\nx:1.000000\tY: 0.742515\nx:1.500000" + kUndefined),
          key("x")}},
        {"a refused upper bound that is no number is asked again",
         {screen(kLower), answer("5"), screen(kUpper), answer("?"), screen(kBoundsRefused), answer("6"), screen(kSteps),
          answer("1"), screen("x:5.000000\tY: 0.177578\n"), key("x")}},
        // The step 1e-9 is lost against 1 in a float: one row, then the table ends.
        {"a step too small to move x", ask("1", "2", "1e9") + std::vector<Step>{screen("x:1.000000\tY: 0.742515\n"), key("x")}},
        // An infinite lower bound: its cube has no cosine.
        {"an infinite point", ask("-1e39", "0", "1") + std::vector<Step>{screen("x:-inf" + kUndefined), key("x")}},
        // At end of input the questions stop; there is no table, the key wait ends the run.
        {"end of input at the upper bound", {screen(kLower), answer("0"), screen(kUpper), end_of_input(), key("x")}},
        {"end of input in a refusal",
         {screen(kLower), answer("0"), screen(kUpper), answer("2"), screen(kSteps), answer("0"), screen(kStepsRefused),
          end_of_input(), key("x")}},
    };
    for (const auto& d : dialogues) expect_dialogue("functab", d);
}

TEST(Functab, OnAPipe) {
    EXPECT_EQ(run_on_pipe("functab", "0\n2\n4\n"),
              kLower + kUpper + kSteps + "x:0.000000" + kUndefined + "x:0.500000\tY: 2.076994\n" +
                  "x:1.000000\tY: 0.742515\nx:1.500000" + kUndefined);
    // Nothing but a refused answer, then the end: the program ends after its questions.
    EXPECT_EQ(run_on_pipe("functab", "abc\n"), kLower + kUpper);
    EXPECT_EQ(run_on_pipe("functab", "3\n1\n"), kLower + kUpper + kBoundsRefused);
}

}  // namespace
