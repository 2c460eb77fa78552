// functab: the questions, the refusals and the table.
#include <gtest/gtest.h>

#include "numeric/tests/dialogue.h"

namespace {

using namespace numeric_tests;

const std::string lower = "\n Adja meg az intervallum alsó határát!";
const std::string upper = "\n Adja meg az intervallum felső határát!";
const std::string bounds_refused =
    "\n A felső határ nem lehet kisebb mint az alsó határ, ez így nem jó! Adja meg mégegyszer, de figyeljen oda!";
const std::string steps = "\n Adja meg az osztásközt!";
const std::string steps_refused =
    "\n Az osztásközök száma nem lehet negatív szám, vagy 0! Adja meg újból, de helyesen ám!";
const std::string undefined = "\tY: Nem értelmezhető!\n";

// The dialogue for bounds and subintervals typed one per line, each accepted.
std::vector<Step> ask(const char* k, const char* l, const char* m)
{
    return {screen(lower), answer(k), screen(upper), answer(l), screen(steps), answer(m)};
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Functab, Dialogues)
{
    const Dialogue dialogues[] = {
        {"0 to 2 in 4 steps", ask("0", "2", "4") + std::vector<Step>{screen("x:0.000000" + undefined +
                                                                            "x:0.500000\tY: 2.076994\n"
                                                                            "x:1.000000\tY: 0.742515\n"
                                                                            "x:1.500000" +
                                                                            undefined),
                                                                     key("x")}},
        {"refused bounds ask again for the upper one, refused subintervals for their number",
         {screen(lower), answer("1"), screen(upper), answer("1"), screen(bounds_refused), answer("0"),
          screen(bounds_refused), answer("2"), screen(steps), answer("0"), screen(steps_refused), answer("-1"),
          screen(steps_refused), answer("0.5"),
          // A step of 2 over an interval of length 1: only the lower bound.
          screen("x:1.000000\tY: 0.742515\n"), key(" ")}},
        {"a negative point",
         ask("-1", "-0.5", "1") + std::vector<Step>{screen("x:-1.000000\tY: 0.742515\n"), key("x")}},
        {"just above the pole",
         ask("0.2", "0.3", "1") + std::vector<Step>{screen("x:0.200000\tY: 7.070954\n"), key("x")}},
        {"just below the pole",
         ask("0.14", "0.15", "1") + std::vector<Step>{screen("x:0.140000" + undefined), key("x")}},
        // Answers that are not numbers: the variable keeps its value and the rest of
        // the line is dropped, so the next question reads a fresh answer.
        {"answers that are not numbers",
         {screen(lower), answer("abc"), screen(upper), answer("2"), screen(steps), answer("x4"), screen(steps_refused),
          answer("4"),
          screen("x:0.000000" + undefined + "x:0.500000\tY: 2.076994\nx:1.000000\tY: 0.742515\nx:1.500000" + undefined),
          key("x")}},
        {"a refused upper bound that is no number is asked again",
         {screen(lower), answer("5"), screen(upper), answer("?"), screen(bounds_refused), answer("6"), screen(steps),
          answer("1"), screen("x:5.000000\tY: 0.177578\n"), key("x")}},
        // The step 1e-9 is lost against 1 in a float: one row, then the table ends.
        {"a step too small to move x",
         ask("1", "2", "1e9") + std::vector<Step>{screen("x:1.000000\tY: 0.742515\n"), key("x")}},
        // An infinite lower bound: its cube has no cosine.
        {"an infinite point", ask("-1e39", "0", "1") + std::vector<Step>{screen("x:-inf" + undefined), key("x")}},
        // At end of input the questions stop; there is no table, the key wait ends the run.
        {"end of input at the upper bound", {screen(lower), answer("0"), screen(upper), end_of_input(), key("x")}},
        {"end of input in a refusal",
         {screen(lower), answer("0"), screen(upper), answer("2"), screen(steps), answer("0"), screen(steps_refused),
          end_of_input(), key("x")}},
    };
    for (const auto& d : dialogues) expect_dialogue("functab", d);
}

TEST(Functab, OnAPipe)
{
    EXPECT_EQ(run_on_pipe("functab", "0\n2\n4\n"), lower + upper + steps + "x:0.000000" + undefined +
                                                       "x:0.500000\tY: 2.076994\n" +
                                                       "x:1.000000\tY: 0.742515\nx:1.500000" + undefined);
    // Nothing but a refused answer, then the end: the program ends after its questions.
    EXPECT_EQ(run_on_pipe("functab", "abc\n"), lower + upper);
    EXPECT_EQ(run_on_pipe("functab", "3\n1\n"), lower + upper + bounds_refused);
}

}  // namespace
