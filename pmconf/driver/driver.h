// The configurator's driver: banner, options, mode, and the closing messages.
#pragma once

namespace pmconf {

// The whole run; the result is the process exit status (0 or 1). The analysis may
// end the process itself with status 1.
int run_pmconf(int argc, const char* const* argv);

}  // namespace pmconf
