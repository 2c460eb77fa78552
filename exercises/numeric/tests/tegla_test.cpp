// tégla: cube count and the volume of the cuboid with the largest surface.
#include <gtest/gtest.h>

#include "numeric/tests/dialogue.h"

namespace {

using namespace numeric_tests;

// The program's file name is UTF-8; the texts of this file are code page 852.
const char* const kProgram = "t\xC3\xA9gla";

const std::string count = "\nHány téglatest van?";
std::string sides(int number) { return "\nA " + std::to_string(number) + ".téglatest oldalai:"; }
std::string result(int cubes, const std::string& volume)
{
    return "\n" + std::to_string(cubes) + " db kockát találtunk\nA legnagyobb felszínű téglatest térfogata:" + volume;
}

TEST(Tegla, Dialogues)
{
    const Dialogue dialogues[] = {
        {"a cube and a cuboid",
         {screen(count), answer("2"), screen(sides(1)), answer("2 2 2"), screen(sides(2)), answer("1 2 3"),
          screen(result(1, "8.000000")), key("x")}},
        {"equal surfaces: the first wins",
         {screen(count), answer("2"), screen(sides(1)), answer("1 2 3"), screen(sides(2)), answer("3 2 1"),
          screen(result(0, "6.000000")), key("x")}},
        {"sides on separate lines",
         {screen(count), answer("1"), screen(sides(1)), answer("2"), answer("3"), answer("4"),
          screen(result(0, "24.000000")), key("x")}},
        {"no cuboids", {screen(count), answer("0"), screen(result(0, "0.000000")), key("x")}},
        {"a negative count", {screen(count), answer("-3"), screen(result(0, "0.000000")), key("x")}},
        {"nearly a cube",
         {screen(count), answer("1"), screen(sides(1)), answer("2 2 2.0001"), screen(result(0, "8.000400")), key("x")}},
        // Zero and negative sides make cubes too; a surface of 0 never becomes the
        // largest, and of two equal largest surfaces (6) the first stays.
        {"degenerate cubes",
         {screen(count), answer("3"), screen(sides(1)), answer("0 0 0"), screen(sides(2)), answer("-1 -1 -1"),
          screen(sides(3)), answer("1 1 1"), screen(result(3, "-1.000000")), key("x")}},
        // A surface beyond the float range rounds to infinity and is the largest; the
        // volume, in double precision, is 2^210.
        {"a surface beyond the float range",
         {screen(count), answer("2"), screen(sides(1)),
          answer("1180591620717411303424 1180591620717411303424 1180591620717411303424"), screen(sides(2)),
          answer("1 1 1"), screen(result(2, "1645504557321206042154969182557350504982735865633579863348609024.000000")),
          key("x")}},
        // A side that is no number stays 0 and its characters stay in the input:
        // every later read takes nothing, so the remaining cuboids are not waited for.
        {"a side that is no number",
         {screen(count), answer("3"), screen(sides(1)), answer("4 x 5"), screen(sides(2) + sides(3)),
          screen(result(2, "0.000000")), key("x")}},
        {"a count that is no number", {screen(count), answer("many"), screen(result(0, "0.000000")), key("x")}},
        {"end of input", {screen(count), end_of_input(), screen(result(0, "0.000000")), key("x")}},
    };
    for (const auto& d : dialogues) expect_dialogue(kProgram, d);
}

TEST(Tegla, OnAPipe)
{
    EXPECT_EQ(run_on_pipe(kProgram, "2\n2 2 2\n1 2 3\n"), count + sides(1) + sides(2) + result(1, "8.000000"));
}

TEST(Tegla, StopsAtTheArraysRoom)
{
    // 101 cuboids asked for: the 100 that fit are read, the last line is left over.
    std::string input = "101\n";
    std::string expected = count;
    for (int i = 1; i <= 100; ++i) {
        input += "1 1 1\n";
        expected += sides(i);
    }
    input += "9 9 9\n";
    EXPECT_EQ(run_on_pipe(kProgram, input), expected + result(100, "1.000000"));
}

}  // namespace
