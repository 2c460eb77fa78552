// The 8042 keyboard controller as an A20 gate: its ports, the output-port
// command and the bounded wait for its input buffer.
#pragma once

#include <stdint.h>

#include "analysis/machine_services.h"

namespace pmconf {

enum : uint16_t {
    kbc_data = 0x60,
    kbc_status = 0x64,  // read: status, write: command
};
enum : uint8_t {
    kbc_input_full = 0x02,    // status bit: the controller takes no byte
    kbc_write_output = 0xD1,  // command: next data byte is the output port
    kbc_pulse_none = 0xFF,    // command: pulse no output line
    kbc_pulse_reset = 0xFE,   // command: pulse the processor's reset line
    kbc_output_a20_on = 0xDF,
    kbc_output_a20_off = 0xDD,
};

// Status reads per wait for the input buffer.
constexpr uint32_t kbc_wait_limit = 65536;

// Writes the output port (then, with_pulse, the pulse-nothing command); gives up
// at the first wait that does not end within kbc_wait_limit reads.
void kbc_write_output_port(PortServices& ports, uint8_t value, bool with_pulse);

}  // namespace pmconf
