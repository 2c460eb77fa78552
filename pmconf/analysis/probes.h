// Machine probes that do not switch the processor's mode (bios_checksum and
// cpu_is_386 are declared in analysis.h for the driver).
#pragma once

#include <stdint.h>

#include "../machine_entry.h"

namespace pmconf {

// The checksum of the ROM words in F000:8000h..FFFEh, without the run's cache.
uint32_t compute_bios_checksum();
// Forgets the checksum kept for this run (a new run on another machine).
void forget_bios_checksum();

// cpu_is_386 with the interrupt table register stored into scratch[0..5].
int16_t cpu_is_386_into(uint8_t scratch[6]);

bool identify_known_machine(MachineEntry* entry);
bool vcpi_present();

}  // namespace pmconf
