// The A20 gate: address line 20 reaches memory when any of its sources drives it.
#pragma once

namespace simpc {

struct A20Gate {
    bool kbc_output_port = false;  // 8042 output port bit 1, as the 8042 applied it
    bool port92 = false;           // system control port A bit 1
    bool port_f2 = false;          // the latch behind port F2h

    bool enabled() const { return kbc_output_port || port92 || port_f2; }
};

}  // namespace simpc
