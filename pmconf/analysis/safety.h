// The safety checks of phase 4: what a BIOS reset return does to the 8259s.
#pragma once

#include <stdint.h>

namespace pmconf {

class AnalysisRun;

void check_safety(AnalysisRun& run);
uint8_t check_disable_8259(AnalysisRun& run);
uint8_t check_save_8259(AnalysisRun& run);
uint8_t check_save_npx(AnalysisRun& run);

}  // namespace pmconf
