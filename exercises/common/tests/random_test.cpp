// The generator against values worked out from its definition:
// state = state * 22695477 + 1 (mod 2^32), r = bits 16..30, random(n) = r * n / 32768.
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

#include "common/random.h"

namespace {

std::vector<int> draws(unsigned seed, int n, int count)
{
    exercises::seed_random(seed);
    std::vector<int> values;
    for (int i = 0; i < count; ++i) values.push_back(exercises::random(n));
    return values;
}

TEST(Random, FirstValuesForKnownSeeds)
{
    struct Case {
        unsigned seed;
        int n;
        std::vector<int> expected;
    };
    const Case cases[] = {
        // With n = 32768 random(n) is r itself. Seed 0: the first state is 1 (r = 0),
        // the second 22695478, whose bits 16 and up are 346.
        {0, 32768, {0, 346, 130, 10982, 1090}},
        {1, 32768, {346, 130, 10982, 1090, 11656}},
        {12345, 32768, {15301, 24996, 10921, 23577, 19316}},
        // A scaled draw, not r % n: 10982 * 90 / 32768 = 30, whereas 10982 % 90 = 2.
        {0, 90, {0, 0, 0, 30, 2}},
        {12345, 90, {42, 68, 29, 64, 53}},
        {12345, 6, {2, 4, 1, 4, 3}},
        // The seed is cut to 16 bits.
        {65536u + 1u, 32768, {346, 130, 10982, 1090, 11656}},
    };
    for (const auto& c : cases) EXPECT_EQ(draws(c.seed, c.n, 5), c.expected) << "seed " << c.seed << ", n " << c.n;
}

TEST(Random, StaysInRangeAndTruncatesTowardZero)
{
    exercises::seed_random(777);
    for (int i = 0; i < 2000; ++i) {
        const int v = exercises::random(49);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 49);
    }
    // Seed 12345 draws r = 15301 first: 15301 * -6 / 32768 = -2.8, truncated to -2.
    EXPECT_EQ(draws(12345, -6, 1), std::vector<int>{-2});
    EXPECT_EQ(draws(12345, 0, 3), (std::vector<int>{0, 0, 0}));
}

TEST(Random, RandomizeTakesTheSeedFromTheEnvironment)
{
    setenv("EXERCISES_SEED", "12345", 1);
    exercises::randomize();
    EXPECT_EQ(exercises::random(32768), 15301);
    setenv("EXERCISES_SEED", "-65535", 1);  // the low 16 bits of -65535 are 1
    exercises::randomize();
    EXPECT_EQ(exercises::random(32768), 346);
    unsetenv("EXERCISES_SEED");
}

TEST(Random, RandomizeIgnoresASeedThatIsNoNumber)
{
    // Falls back to the clock: the first draw then matches the clock's seed.
    setenv("EXERCISES_SEED", "12x", 1);
    const unsigned before = static_cast<unsigned>(time(nullptr));
    exercises::randomize();
    const int drawn = exercises::random(32768);
    const unsigned after = static_cast<unsigned>(time(nullptr));
    unsetenv("EXERCISES_SEED");
    EXPECT_TRUE(drawn == draws(before, 32768, 1)[0] || drawn == draws(after, 32768, 1)[0]);
}

}  // namespace
