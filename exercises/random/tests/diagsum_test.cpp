// diagsum: a random 5 x 5 matrix of digits and the sum of its main diagonal.
#include <gtest/gtest.h>

#include <algorithm>

#include "random/tests/dialogue.h"
#include "random/tests/generator_model.h"
#include "tests/support/pty_session.h"

namespace randomtests {
namespace {

// Checks the matrix program against a model of its generator: the draws for a seed are predicted,
// the expected text is built from them, and the program runs with that same seed. The terminal
// test first searches for a seed whose matrix meets each case's condition, so no case depends on
// luck. The pipe test compares the whole output for one fixed seed.
constexpr int size = 5;

Matrix draws_for(unsigned seed)
{
    // The draws fill the matrix row by row, as the program does; another order would put the same
    // digits in other cells.
    GeneratorModel generator(seed);
    Matrix m(size, std::vector<int>(size));
    for (auto& row : m)
        for (int& value : row) value = generator.random(10);
    return m;
}

int main_diagonal(const Matrix& m)
{
    int sum = 0;
    for (int i = 0; i < size; ++i) sum += m[i][i];
    return sum;
}

int other_diagonal(const Matrix& m)
{
    int sum = 0;
    // Row 0 takes column 4 and row 4 column 0; the middle cell m[2][2] lies on both diagonals.
    for (int i = 0; i < size; ++i) sum += m[i][size - 1 - i];
    return sum;
}

std::string display_for(unsigned seed)
{
    const Matrix m = draws_for(seed);
    return rows_text(m) + cp852("\n a föátlobeli elemek összege:") + std::to_string(main_diagonal(m));
}

bool has_value(const Matrix& m, int wanted)
{
    return std::any_of(m.begin(), m.end(),
                       [&](const auto& row) { return std::find(row.begin(), row.end(), wanted) != row.end(); });
}

struct SeedCase {
    const char* name;
    bool (*condition)(const Matrix&);
};

const SeedCase seed_cases[] = {
    // The sums differ, so adding up the wrong diagonal shows.
    {"diagonals with different sums", [](const Matrix& m) { return main_diagonal(m) != other_diagonal(m); }},
    {"digits 0 and 9 both drawn", [](const Matrix& m) { return has_value(m, 0) && has_value(m, 9); }},
    {"diagonal sum of two digits", [](const Matrix& m) { return main_diagonal(m) >= 30; }},
};

TEST(Diagsum, ShowsMatrixAndMainDiagonalSumThenWaitsForAKey)
{
    for (const auto& c : seed_cases) {
        SCOPED_TRACE(c.name);
        const auto seed = first_seed(draws_for, c.condition);
        ASSERT_TRUE(seed.has_value());
        SCOPED_TRACE("seed " + std::to_string(*seed));
        expect_dialogue("diagsum", *seed, {{display_for(*seed), "q"}});
    }
}

TEST(Diagsum, WritesToAPipeAndEndsAtEndOfInput)
{
    const unsigned seed = 2024;
    // The input is empty, so the key wait meets end of input; the exact comparison below also
    // rules out a clear-screen sequence.
    const auto run = testsupport::run_with_pipes("diagsum", "", seeded(seed));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, display_for(seed));
}

}  // namespace
}  // namespace randomtests
