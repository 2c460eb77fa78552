// The mode switch engine: descriptor tables, entry into 80286 protected mode, the
// five ways back to real mode and series of switches.
#pragma once

#include <stdint.h>

namespace pmconf {

// Protected-mode selectors of the global descriptor table.
enum : uint16_t {
    sel_gdt = 0x08,
    sel_idt = 0x10,
    sel_stack = 0x18,
    sel_code = 0x20,
    sel_code_data = 0x28,
    sel_data = 0x30,
    sel_low_memory = 0x38,
    sel_bios_rom = 0x40,
    sel_touchdown = 0x48,
    sel_spare = 0x50,
};

// The machine status word that enters protected mode (protection enable and
// monitor coprocessor), the method word of the code-9P frame, and the bits of
// CR0 that the 386 return keeps (it clears PE, MP and TS).
enum : uint16_t {
    msw_protected = 0x0003,
    code9P_method_word = 0x0003,
};
constexpr uint32_t cr0_real_mode_mask = 0xFFFFFFF4u;
// The opcode of the real-mode far jump that the Touchdown patch writes.
constexpr uint8_t far_jump_opcode = 0xEA;

class AnalysisRun;

void build_descriptor_tables(AnalysisRun& run);
void enter_protected_mode(AnalysisRun& run);
void return_to_real_mode(AnalysisRun& run);        // by state().switch_method and switch_flags
void switch_series(AnalysisRun& run, uint16_t n);  // n switches, then A20 off

}  // namespace pmconf
