// The return-method trials of phase 3 and the Touchdown detection.
#pragma once

namespace pmconf {

void detect_touchdown();
void attempt_switch();
// False when refused because a VCPI server is present.
bool try_return_methods();

}  // namespace pmconf
