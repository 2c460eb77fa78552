// pmconf: the machine configurator of the protected-mode kernel.
#include "driver/driver.h"

int main(int argc, char** argv) { return pmconf::run_pmconf(argc, argv); }
