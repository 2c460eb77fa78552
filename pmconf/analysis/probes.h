// Machine probes that do not switch the processor's mode (cpu_is_386 is declared
// in analysis.h for the driver).
#pragma once

#include <stdint.h>

#include "analysis/machine_services.h"
#include "entry/machine_entry.h"

namespace pmconf {

class AnalysisRun;

// The checksum of the ROM words in F000:8000h..FFFEh (BiosChecksum keeps it for
// a run).
uint32_t compute_bios_checksum(MemoryServices& memory);

// cpu_is_386 with the interrupt table register stored into scratch[0..5].
int16_t cpu_is_386_into(ProcessorServices& processor, uint8_t scratch[6]);

// The processor as far as the analysis tells it apart.
enum class ProcessorKind : uint8_t { cpu8086, cpu80286, cpu80386 };

// The stack-pointer push first: an 8086 or 8088 does not know the instruction
// that stores the interrupt table register.
ProcessorKind probe_processor(ProcessorServices& processor);

bool identify_known_machine(AnalysisRun& run, MachineEntry* entry);

// Whether entry holds the methods and flags that identify_known_machine gives
// one of the known machines on this processor.
bool is_known_machine_entry(const MachineEntry& entry, ProcessorKind processor);
bool vcpi_present(AnalysisRun& run);

}  // namespace pmconf
