// VIDMODE [N]: a helper of the DOS graphics tests: sets BIOS video mode N (hex)
// when given, then prints the mode there now as "mode N" (hex), so a test can see
// which mode a program left behind.
#include <stdint.h>
#include <stdio.h>

#include "platform/dosrt/dos.h"

int main(int argc, char** argv)
{
    DosRegs r = {};
    if (argc == 2) {
        unsigned mode = 0;
        for (const char* p = argv[1]; *p; ++p) {
            const char c = *p;
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) return 2;
            mode = mode * 16 + static_cast<unsigned>(digit);
        }
        r.eax = mode & 0xFF;  // AH 00h: set the mode
        dos_int(0x10, &r);
    }
    r = {};
    r.eax = 0x0F00;  // the mode there now, in AL
    dos_int(0x10, &r);
    printf("mode %X\n", static_cast<unsigned>(r.eax & 0x7F));
    return 0;
}
