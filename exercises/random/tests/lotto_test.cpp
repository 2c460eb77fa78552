// lotto: five numbers from 1 to 90 as drawn, then in ascending order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "random/tests/dialogue.h"
#include "random/tests/generator_model.h"
#include "tests/support/pty_session.h"

namespace randomtests {
namespace {

using Numbers = std::array<int, 5>;

// Draws one number per position in the program's order; adding 1 moves 0 to 89 up to 1 to 90. For
// seed 0 the state becomes 1, whose upper bits give 0, so the first number is 1.
Numbers draws_for(unsigned seed)
{
    GeneratorModel generator(seed);
    Numbers v{};
    for (int& n : v) n = generator.random(90) + 1;
    return v;
}

std::string display_for(unsigned seed)
{
    Numbers v = draws_for(seed);
    std::string text;
    for (std::size_t i = 0; i < v.size(); ++i)
        text += "\n A" + std::to_string(i + 1) + cp852(" szám: ") + std::to_string(v[i]);
    text += cp852("\n a lottószámok növekvö sorrendben");
    // Sorting waits until the drawn order is in the text, since it reorders v in place.
    std::sort(v.begin(), v.end());
    for (int n : v) text += "\n " + std::to_string(n);
    return text;
}

bool contains(const Numbers& v, int n) { return std::find(v.begin(), v.end(), n) != v.end(); }

struct SeedCase {
    const char* name;
    bool (*condition)(const Numbers&);
};

const SeedCase seed_cases[] = {
    {"five different numbers in no order",
     [](const Numbers& v) {
         Numbers s = v;
         std::sort(s.begin(), s.end());
         // adjacent_find sees only neighbouring equals, so it needs the sorted copy: 7 3 7 hides
         // its repeat until sorted to 3 7 7. The order check looks at v itself.
         return std::adjacent_find(s.begin(), s.end()) == s.end() && !std::is_sorted(v.begin(), v.end());
     }},
    // A repeat stays in the list; its copies end up side by side.
    {"a number drawn twice, apart", [](const Numbers& v) { return v[0] == v[4] && v[1] != v[0]; }},
    {"drawn in ascending order", [](const Numbers& v) { return std::is_sorted(v.begin(), v.end()); }},
    {"drawn in descending order", [](const Numbers& v) { return std::is_sorted(v.rbegin(), v.rend()); }},
    {"lowest number 1 drawn", [](const Numbers& v) { return contains(v, 1); }},
    {"highest number 90 drawn", [](const Numbers& v) { return contains(v, 90); }},
};

TEST(Lotto, ShowsDrawnThenSortedNumbersThenWaitsForAKey)
{
    for (const auto& c : seed_cases) {
        SCOPED_TRACE(c.name);
        const auto seed = first_seed(draws_for, c.condition);
        // first_seed gives nothing when no seed up to 65535 fits; stopping here keeps *seed from
        // reading an empty optional.
        ASSERT_TRUE(seed.has_value());
        SCOPED_TRACE("seed " + std::to_string(*seed));
        expect_dialogue("lotto", *seed, {{display_for(*seed), cp852("é")}});
    }
}

TEST(Lotto, WritesToAPipeAndTakesTheKeyFromTheInput)
{
    const unsigned seed = 90;
    // The k answers the key wait; it must not show up in the output, which is compared exactly.
    const auto run = testsupport::run_with_pipes("lotto", "k", seeded(seed));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, display_for(seed));
}

}  // namespace
}  // namespace randomtests
