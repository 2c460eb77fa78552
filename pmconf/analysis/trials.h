// The return-method trials of phase 3 and the Touchdown detection.
#pragma once

namespace pmconf {

class AnalysisRun;

void detect_touchdown(AnalysisRun& run);
void attempt_switch(AnalysisRun& run);
// False when refused because a VCPI server is present.
bool try_return_methods(AnalysisRun& run);

}  // namespace pmconf
