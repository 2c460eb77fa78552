// runsum: adds up whole numbers for as long as the user answers i.
#include <cstdint>

#include "common/console.h"

using namespace exercises;

namespace {

std::int16_t szum;  // wraps as a 16-bit int does: 32767 + 1 gives -32768
std::int16_t x;     // the number read last

}  // namespace

int main()
{
    clear_screen();
    for (;;) {
        print("\nAdjon meg egy számot!");
        const int result = read_int(x);
        if (result < 0) break;  // input ended: no number is left to add
        // A refused answer adds x again; its characters are dropped with their
        // line, so that the next turn reads a fresh number.
        if (result == 0) drop_line();
        szum = static_cast<std::int16_t>(szum + x);
        print("\nAkarja folytatni?(i/n)");
        if (wait_key() != 'i') break;
    }
    print("\nA számok összege: %d", szum);
    wait_key();
    return 0;
}
