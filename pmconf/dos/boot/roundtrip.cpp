// The round trips (round_trips.cpp) booted from a floppy image, without DOS:
// every line goes to port E9h, which the emulator copies to its output, and
// the end tells the emulator to stop.
#include <stdint.h>

#include "analysis/machine_services.h"
#include "dos/boot/round_trips.h"

extern "C" {
[[noreturn]] void boot_main();
// A call of a pure virtual function: no correct program gets here.
void __cxa_pure_virtual()
{
    for (;;) asm volatile("cli\n\thlt");
}
}

namespace pmconf {

namespace {

enum : uint16_t {
    debug_port = 0xE9,
    emulator_control_port = 0x8900,  // "Shutdown" written here ends the emulator
};

}  // namespace

void report(const char* text)
{
    while (*text != '\0') machine().ports->port_out(debug_port, static_cast<uint8_t>(*text++));
}

[[noreturn]] void report_end()
{
    for (const char* c = "Shutdown"; *c != '\0'; ++c)
        machine().ports->port_out(emulator_control_port, static_cast<uint8_t>(*c));
    for (;;) asm volatile("cli\n\thlt");
}

}  // namespace pmconf

extern "C" [[noreturn]] void boot_main() { pmconf::run_round_trips(pmconf::machine()); }
