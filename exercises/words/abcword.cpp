// abcword: the characters of a typed word put in ascending order of their byte values.
#include <cstdint>

#include "common/console.h"

using exercises::print;

int main()
{
    // At most 49 characters and the zero byte; read_line cuts a longer line to fit.
    char szo[50];
    std::int16_t n = 0;
    std::int16_t i, j;
    char cs;

    exercises::clear_screen();
    print("mondj egy szót\n");
    exercises::read_line(szo, sizeof szo);

    while (szo[n] != '\0') n++;

    // Exchange sort on signed bytes: the accented letters (128 to 255) count as
    // negative and so come before every plain character. Equal bytes stay put.
    for (i = 0; i < n - 1; i++)
        for (j = i + 1; j < n; j++)
            if (static_cast<signed char>(szo[i]) > static_cast<signed char>(szo[j])) {
                cs = szo[i];
                szo[i] = szo[j];
                szo[j] = cs;
            }

    print("\n a szó abc renben %s", szo);
    exercises::wait_key();
    return 0;
}
