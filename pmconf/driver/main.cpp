// pmconf: the machine configurator of the protected-mode kernel.
#include "driver/driver.h"

// The one place that reaches the process's machine: the simulated PC on a host,
// the real one on DOS.
int main(int argc, char** argv) { return pmconf::run_pmconf(argc, argv, pmconf::machine()); }
