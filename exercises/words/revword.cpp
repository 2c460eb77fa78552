// revword: a typed word shown with its characters in reverse order.
#include <cstdint>

#include "common/console.h"

using exercises::print;

int main()
{
    // At most 29 characters and the zero byte; read_line cuts a longer line to fit.
    char szo[30];
    char ford[30] = {};
    std::int16_t i = 0;
    std::int16_t k;

    print("\n Mondjál egy szót!");
    exercises::read_line(szo, sizeof szo);

    while (szo[i] != '\0') i++;

    // ford gets exactly i characters; its zero bytes behind them end the text.
    for (k = 0; k < i; k++) ford[k] = szo[i - 1 - k];

    print("\n A megfordított szó: %s", ford);
    exercises::wait_key();
    return 0;
}
