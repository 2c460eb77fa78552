// matjoin: the two random matrices, their join and its transpose, display by display.
#include <gtest/gtest.h>

#include <algorithm>

#include "random/tests/dialogue.h"
#include "random/tests/generator_model.h"
#include "tests/support/pty_session.h"

namespace randomtests {
namespace {

constexpr int rows = 6;
constexpr int columns = 4;

struct Draws {
    Matrix a, b;
};

// All of A row by row, then all of B: the order the program draws in.
Draws draws_for(unsigned seed)
{
    GeneratorModel generator(seed);
    Draws d{Matrix(rows, std::vector<int>(columns)), Matrix(rows, std::vector<int>(columns))};
    for (auto* m : {&d.a, &d.b})
        for (auto& row : *m)
            for (int& value : row) value = generator.random(50);
    return d;
}

Matrix joined(const Draws& d)
{
    Matrix c(rows);
    for (int i = 0; i < rows; ++i) {
        c[i] = d.a[i];
        c[i].insert(c[i].end(), d.b[i].begin(), d.b[i].end());
    }
    return c;
}

Matrix transposed(const Matrix& m)
{
    Matrix t(m[0].size(), std::vector<int>(m.size()));
    for (std::size_t i = 0; i < m.size(); ++i)
        for (std::size_t j = 0; j < m[i].size(); ++j) t[j][i] = m[i][j];
    return t;
}

// The four displays; the headings end with a line end, so an empty line follows them.
std::vector<Display> displays_for(unsigned seed)
{
    const Draws d = draws_for(seed);
    const Matrix c = joined(d);
    return {
        {rows_text(d.a), "x"},
        {rows_text(d.b), "\x1b[A"},  // an arrow key is one key press
        {cp852("\n az összetolt matrix:\n") + rows_text(c), " "},
        {cp852("\n a transzormalt matrix:\n") + rows_text(transposed(c)), "\r"},
    };
}

bool any_value(const Draws& d, int wanted)
{
    for (const auto* m : {&d.a, &d.b})
        for (const auto& row : *m)
            if (std::find(row.begin(), row.end(), wanted) != row.end()) return true;
    return false;
}

struct SeedCase {
    const char* name;
    bool (*condition)(const Draws&);
};

const SeedCase seed_cases[] = {
    {"any draw", [](const Draws&) { return true; }},
    {"smallest value 0 drawn", [](const Draws& d) { return any_value(d, 0); }},
    {"largest value 49 drawn", [](const Draws& d) { return any_value(d, 49); }},
};

TEST(Matjoin, ShowsEachMatrixJoinAndTransposeAtItsKeyPress)
{
    for (const auto& c : seed_cases) {
        SCOPED_TRACE(c.name);
        const auto seed = first_seed(draws_for, c.condition);
        ASSERT_TRUE(seed.has_value());
        SCOPED_TRACE("seed " + std::to_string(*seed));
        expect_dialogue("matjoin", *seed, displays_for(*seed));
    }
}

// Without a terminal there is no screen to clear and no key to wait for: every
// display follows the one before it, and the program still ends normally.
TEST(Matjoin, WritesAllDisplaysToAPipe)
{
    const unsigned seed = 4711;
    std::string expected;
    for (const auto& display : displays_for(seed)) expected += display.text;
    const auto run = testsupport::run_with_pipes("matjoin", "", seeded(seed));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, expected);
}

}  // namespace
}  // namespace randomtests
