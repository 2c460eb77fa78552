// Machine-profile files from any bytes: either a clear error naming the field,
// or a machine that builds, answers its first operations and survives a reset.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "simpc/profile.h"
#include "simpc/simulated_pc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    simpc::MachineProfile p;
    try {
        p = simpc::parse_profile(text, "fuzz.toml");
    } catch (const simpc::ProfileError& e) {
        if (std::string_view(e.what()).substr(0, 9) != "fuzz.toml") __builtin_trap();  // every error names its source
        return 0;
    }
    p.rom.image.clear();  // no file named by the input is opened
    simpc::MachineOptions o;
    o.on_end = [](int) { throw 0; };
    try {
        simpc::SimulatedPC pc(p, o);
        pc.port_out(0x64, 0xD1);
        pc.port_out(0x60, 0xDF);
        for (uint16_t port : {0x21, 0x60, 0x64, 0x71, 0x92}) pc.port_in(port);
        pc.processor().read_byte({0x0030, 0xFFFF});
        pc.bios().bios_read_clock();
    } catch (int) {
        // the profile's machine hung on one of them, as such a machine would
    }
    // A processor reset follows the profile's reset jump and restart rules.
    try {
        simpc::SimulatedPC pc(p, o);
        const uint8_t zero_table[6] = {};
        pc.processor().load_idtr(zero_table);
        pc.breakpoint_and_resume(pmconf::Continuation::codeA);
    } catch (int) {
    }
    return 0;
}
