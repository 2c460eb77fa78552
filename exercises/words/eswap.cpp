// eswap: every small letter e of a typed word turned into a small letter a.
#include <cstdint>

#include "common/console.h"

using exercises::print;

int main()
{
    // At most 29 characters and the zero byte; read_line cuts a longer line to fit.
    char szo[30];
    std::int16_t i;

    print("\n Mongya' egy szót VAZZE!!!");
    exercises::read_line(szo, sizeof szo);

    // Only the plain small e changes; E and the accented é are other bytes.
    for (i = 0; szo[i] != '\0'; i++)
        if (szo[i] == 'e') szo[i] = 'a';

    print("\n Az átírt szó: %s", szo);
    exercises::wait_key();
    return 0;
}
