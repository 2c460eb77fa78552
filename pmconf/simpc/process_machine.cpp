// pmconf::machine() on a host: the simulated PC that PMCONF_MACHINE names.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "simpc/catalogue.h"
#include "simpc/checkpoint_hang.h"
#include "simpc/simulated_pc.h"

namespace simpc {

namespace {

uint16_t hang_setting()
{
    const char* v = std::getenv("PMCONF_HANG_AFTER_CHECKPOINT");
    if (!v || !*v) return 0;
    char* end = nullptr;
    errno = 0;
    unsigned long k = std::strtoul(v, &end, 10);
    if (errno || *end || k > 0xFFFF) {
        std::fprintf(stderr, "pmconf: PMCONF_HANG_AFTER_CHECKPOINT=%s is not a checkpoint count (1 to 65535)\n", v);
        std::exit(exit_status_bad_profile);
    }
    return static_cast<uint16_t>(k);
}

[[noreturn]] void refuse_profile(const char* what)
{
    std::fflush(stdout);
    std::fprintf(stderr, "pmconf: bad machine profile: %s\n", what);
    std::exit(exit_status_bad_profile);
}

}  // namespace

SimulatedPC* create_process_machine()
{
    const char* setting = std::getenv("PMCONF_MACHINE");
    const std::string name = setting && *setting ? setting : default_machine_name;
    MachineOptions options;
    if (uint16_t k = hang_setting()) options.file_observer = hang_after_checkpoint(k, options.directory);
    MachineProfile profile;
    try {
        profile = resolve_profile(name);
    } catch (const ProfileError& e) {
        refuse_profile(e.what());
    }
    // What only the machine's construction finds (a ROM image that cannot be
    // read) names the profile too.
    try {
        return new SimulatedPC(profile, options);
    } catch (const ProfileError& e) {
        refuse_profile((name + ": " + e.what()).c_str());
    }
}

}  // namespace simpc

namespace pmconf {

const MachineServices& machine()
{
    // Built on first use and never destroyed: the process may end from inside it.
    static simpc::SimulatedPC* const process_machine = simpc::create_process_machine();
    return process_machine->services();
}

}  // namespace pmconf
