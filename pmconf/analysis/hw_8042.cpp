// The 8042 output-port sequence.
#include "analysis/hw_8042.h"

namespace pmconf {

namespace {

// Sends each byte only after a bounded poll finds the controller's input buffer empty; a timeout
// abandons the remaining steps, and the caller is not told.
bool kbc_wait(PortServices& ports)
{
    for (uint32_t i = 0; i < kbc_wait_limit; ++i)
        if ((ports.port_in(kbc_status) & kbc_input_full) == 0) return true;
    return false;
}

}  // namespace

void kbc_write_output_port(PortServices& ports, uint8_t value, bool with_pulse)
{
    if (!kbc_wait(ports)) return;
    ports.io_delay(6);
    ports.port_out(kbc_status, kbc_write_output);
    if (!kbc_wait(ports)) return;
    ports.io_delay(3);
    ports.port_out(kbc_data, value);
    if (!kbc_wait(ports)) return;
    if (with_pulse) {
        ports.port_out(kbc_status, kbc_pulse_none);
        // The result is dropped because no further write depends on it.
        kbc_wait(ports);
    }
}

}  // namespace pmconf
