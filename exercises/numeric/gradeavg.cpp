// gradeavg: the average of the grades of a study group.
#include <cstdint>

#include "common/console.h"

using namespace exercises;

namespace {

std::int16_t n;     // the group's headcount
std::int16_t i;     // the student's number, from 1
std::int16_t jegy;  // the grade read last
std::int16_t szum;  // the sum of the grades, wrapping as a 16-bit int does

}  // namespace

int main()
{
    clear_screen();
    print("Mennyi a tankör létszáma?");
    read_int(n);
    // The counter stops at n itself: stepping a 16-bit i past 32767 would wrap it
    // to -32768 and never leave the loop.
    for (i = 1; i <= n; i++) {
        print("\n A %d. hallgató jegye: ", i);
        read_int(jegy);
        szum = static_cast<std::int16_t>(szum + jegy);
        if (i == n) break;
    }
    if (n == 0)
        print("\nA jegyek átlaga: nem számolható, a létszám 0");
    else
        print("\nA jegyek átlaga: %f", static_cast<double>(szum) / n);
    wait_key();
    return 0;
}
