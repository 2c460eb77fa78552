// tégla: counts the cubes among the cuboids typed and shows the volume of the one
// with the largest surface.
#include <cstdint>

#include "common/console.h"

using namespace exercises;

namespace {

constexpr std::int16_t room = 100;  // cuboids the arrays hold

std::int16_t n;  // the number of cuboids
float a[room], b[room], c[room];
std::int16_t i;
std::int16_t db;  // cubes found
float F;          // the current cuboid's surface
float max;        // the largest surface so far
std::int16_t k;   // the cuboid with the largest surface

void process_cuboid()
{
    if (a[i] == b[i] && b[i] == c[i]) ++db;
    F = static_cast<float>((double{a[i]} * b[i] + double{b[i]} * c[i] + double{a[i]} * c[i]) * 2.0f);
    if (F > max) {
        max = F;
        k = i;
    }
}

}  // namespace

int main()
{
    clear_screen();
    print("\nHány téglatest van?");
    read_int(n);
    // A count above the arrays' room is served up to the room: no more cuboids
    // are asked for than can be stored.
    for (i = 0; i < n && i < room; i++) {
        print("\nA %d.téglatest oldalai:", i + 1);
        read_float(a[i]);
        read_float(b[i]);
        read_float(c[i]);
        process_cuboid();
    }
    print("\n%d db kockát találtunk", db);
    print("\nA legnagyobb felszínű téglatest térfogata:%f", double{a[k]} * b[k] * c[k]);
    wait_key();
    return 0;
}
