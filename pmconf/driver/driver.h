// The configurator's driver: banner, options, mode, and the closing messages.
#pragma once

#include "analysis/machine_services.h"

namespace pmconf {

// The whole run on `machine`; the result is the process exit status (0 or 1). The
// analysis may end the process itself with status 1.
int run_pmconf(int argc, const char* const* argv, const MachineServices& machine);

}  // namespace pmconf
