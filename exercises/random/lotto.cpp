// lotto: five lottery numbers from 1 to 90, shown as drawn and then in ascending order.
#include <cstdint>

#include "common/console.h"
#include "common/random.h"

using exercises::print;

namespace {

constexpr int darab = 5;        // numbers drawn
constexpr int legnagyobb = 90;  // highest lottery number

}  // namespace

int main()
{
    std::int16_t v[darab];
    std::int16_t i, j;
    std::int16_t cs;

    exercises::clear_screen();
    exercises::randomize();

    // Every draw is independent: a repeat stays in the list.
    for (i = 0; i < darab; i++) {
        v[i] = static_cast<std::int16_t>(exercises::random(legnagyobb) + 1);
        print("\n A%d szám: %d", i + 1, v[i]);
    }

    // Exchange sort: after the pass for i, v[i] is the smallest of v[i] ... v[darab - 1].
    // Equal numbers are never swapped.
    for (i = 0; i < darab - 1; i++)
        for (j = i + 1; j < darab; j++)
            if (v[i] > v[j]) {
                cs = v[i];
                v[i] = v[j];
                v[j] = cs;
            }

    print("\n a lottószámok növekvö sorrendben");
    for (i = 0; i < darab; i++) print("\n %d", v[i]);
    exercises::wait_key();
    return 0;
}
