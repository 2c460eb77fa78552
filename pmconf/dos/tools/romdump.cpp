// Writes the BIOS ROM segment F000h (offsets 0000h to FFFFh) into ROM.BIN,
// read through the machine binding, so that host tests can compute over the
// same bytes what pmconf computes on the machine.
#include <stdio.h>

#include "analysis/hw_rom.h"
#include "analysis/machine_services.h"

int main()
{
    const pmconf::MachineServices& m = pmconf::machine();
    FILE* out = fopen("ROM.BIN", "wb");
    if (out == nullptr) {
        printf("cannot create ROM.BIN\n");
        return 1;
    }
    unsigned char block[1024];
    for (uint32_t base = 0; base < 0x10000; base += sizeof block) {
        for (uint32_t i = 0; i < sizeof block; ++i)
            block[i] = m.memory->read_byte(
                pmconf::FarPointer{static_cast<uint16_t>(base + i), pmconf::bios_rom_segment});
        if (fwrite(block, 1, sizeof block, out) != sizeof block) {
            printf("cannot write ROM.BIN\n");
            return 1;
        }
    }
    return fclose(out) == 0 ? 0 : 1;
}
