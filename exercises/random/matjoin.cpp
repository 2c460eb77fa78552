// matjoin: two random 6 x 4 matrices, joined side by side into a 6 x 8 one and transposed.
#include <cstdint>

#include "common/console.h"
#include "common/random.h"

using exercises::print;

namespace {

constexpr int sorok = 6;     // rows of every matrix
constexpr int oszlopok = 4;  // columns of A and of B; C has twice as many

}  // namespace

int main()
{
    std::int16_t A[sorok][oszlopok];
    std::int16_t B[sorok][oszlopok];
    std::int16_t C[sorok][2 * oszlopok];
    std::int16_t i, j;

    exercises::clear_screen();
    exercises::randomize();

    for (i = 0; i < sorok; i++) {
        print("\n");
        for (j = 0; j < oszlopok; j++) {
            A[i][j] = static_cast<std::int16_t>(exercises::random(50));
            print("\t%d", A[i][j]);
            C[i][j] = A[i][j];
        }
    }
    exercises::wait_key();

    for (i = 0; i < sorok; i++) {
        print("\n");
        for (j = 0; j < oszlopok; j++) {
            B[i][j] = static_cast<std::int16_t>(exercises::random(50));
            print("\t%d", B[i][j]);
            C[i][j + oszlopok] = B[i][j];
        }
    }
    exercises::wait_key();

    print("\n az összetolt matrix:\n");
    for (i = 0; i < sorok; i++) {
        print("\n");
        for (j = 0; j < 2 * oszlopok; j++) print("\t%d", C[i][j]);
    }
    exercises::wait_key();

    // Transposed: every column of C becomes a row.
    print("\n a transzormalt matrix:\n");
    for (i = 0; i < 2 * oszlopok; i++) {
        print("\n");
        for (j = 0; j < sorok; j++) print("\t%d", C[j][i]);
    }
    exercises::wait_key();
    return 0;
}
