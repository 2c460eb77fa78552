// Prints time() on DOS: the calendar seconds of DOS's date and time, for the
// DOSBox test to compare with the host's clock.
#include <stdio.h>
#include <time.h>

int main()
{
    printf("%ld\n", static_cast<long>(time(nullptr)));
    return 0;
}
