// The CMOS shutdown byte through which a processor reset tells the BIOS restart
// where to go, and the non-maskable interrupt gate in the index port's bit 7.
#pragma once

#include <stdint.h>

#include "analysis/machine_services.h"

namespace pmconf {

enum : uint16_t { cmos_index = 0x70, cmos_data = 0x71 };
enum : uint8_t {
    cmos_shutdown_nmi_off = 0x8F,  // register 0Fh, bit 7: non-maskable interrupt off
    cmos_shutdown_nmi_on = 0x0F,
    shutdown_code5 = 0x05,  // BIOS restart may set the 8259s up again, then jumps through 40:67h
    shutdown_code9 = 0x09,  // BIOS restart resumes through a stack frame
    shutdown_codeA = 0x0A,  // BIOS restart jumps through 40:67h
};
// The far pointer at 40:67h (as offsets in segment 0, or the low-memory
// selector): where the restart jumps for codes 05h and 0Ah, and where it finds
// the stack of the frame for code 09h.
enum : uint16_t { bios_restart_offset = 0x0467, bios_restart_segment = 0x0469 };

// Selects a register (and sets the interrupt gate) with the I/O pause after it.
inline void select_cmos_register(PortServices& ports, uint8_t index) { ports.port_out_and_pause(cmos_index, index, 3); }

// The shutdown code for the next reset, non-maskable interrupts off.
inline void write_cmos_shutdown(PortServices& ports, uint8_t code)
{
    select_cmos_register(ports, cmos_shutdown_nmi_off);
    ports.port_out_and_pause(cmos_data, code, 3);
}

}  // namespace pmconf
