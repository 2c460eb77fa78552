// Prints the BIOS timer-tick count (INT 1Ah AH = 00h, 18.2 ticks a second) as
// "ticks N", for the benchmark scripts to time the commands between two calls.
#include <stdio.h>

#include "platform/dosrt/dos.h"

int main()
{
    DosRegs r = {};
    dos_int(0x1A, &r);
    unsigned long ticks = (r.ecx & 0xFFFFu) << 16 | (r.edx & 0xFFFFu);
    printf("ticks %lu\n", ticks);
    return 0;
}
