// What the processor, the BIOS and the DOS ask of the board they sit on, beyond
// what any device may (device_effects.h): the end of the simulated program.
// Time passes on the board's clock (sim_time.h).
#pragma once

#include "bindings/key_reader.h"
#include "simpc/device_effects.h"
#include "simpc/sim_time.h"

namespace simpc {

// Process exit statuses of the simulated PC, beside the program's own.
enum : int {
    exit_status_hang = 3,                      // the machine hung: the user would reboot
    exit_status_bad_profile = 4,               // PMCONF_MACHINE names no usable profile
    exit_status_break = pmconf::status_break,  // Ctrl-C or the end of the keyboard input at a key read
};

// The keyboard, as far as the machine models it: some controllers' quirks kill it.
struct Keyboard {
    bool dead = false;
};

class Board : public DeviceEffects {
public:
    // The process ends with this status (DOS exit, a hang, a break).
    [[noreturn]] void end(int status)
    {
        on_end(status);
        std::abort();  // on_end ends the process or throws
    }

protected:
    ~Board() = default;
    virtual void on_end(int status) = 0;  // never returns
};

}  // namespace simpc
