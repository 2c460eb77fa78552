// Runs the BIOS identification search of pmconf over this machine's ROM N times
// (the first argument, default 1) and prints the text found, so that the DOS
// benchmark can time the search apart from a whole pmconf run.
#include <stdio.h>

#include "analysis/machine_services.h"
#include "driver/bios_id.h"
#include "driver/machine_rom.h"

int main(int argc, char** argv)
{
    int repeat = 0;
    for (const char* d = argc > 1 ? argv[1] : "1"; *d >= '0' && *d <= '9'; ++d) repeat = repeat * 10 + (*d - '0');
    pmconf::MachineRom rom(*pmconf::machine().memory);
    char text[pmconf::bios_id_max + 1] = "";
    for (int i = 0; i < repeat; ++i) pmconf::find_bios_id(rom, text);
    printf("%d searches: [%s]\n", repeat, text);
    return 0;
}
