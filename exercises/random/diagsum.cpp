// diagsum: a random 5 x 5 matrix of digits and the sum of its main diagonal.
#include <cstdint>

#include "common/console.h"
#include "common/random.h"

using exercises::print;

namespace {

constexpr int meret = 5;  // rows and columns of M

}  // namespace

int main()
{
    std::int16_t M[meret][meret];
    std::int16_t szum = 0;
    std::int16_t i, j;

    exercises::clear_screen();
    exercises::randomize();

    for (i = 0; i < meret; i++) {
        print("\n");
        for (j = 0; j < meret; j++) {
            M[i][j] = static_cast<std::int16_t>(exercises::random(10));
            print("\t%d", M[i][j]);
        }
    }

    // Only the diagonal from the top-left to the bottom-right corner counts.
    for (i = 0; i < meret; i++) szum += M[i][i];

    print("\n a föátlobeli elemek összege:%d", szum);
    exercises::wait_key();
    return 0;
}
