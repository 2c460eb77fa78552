// The fault injection of PMCONF_HANG_AFTER_CHECKPOINT: a file observer that hangs
// the machine right after the checkpoint record with a given count is in place.
#pragma once

#include <cstdint>
#include <string>

#include "simpc/dos_files.h"

namespace simpc {

// Hangs the machine right after the call that left, as the checkpoint file of
// `directory`, a whole record whose checkpoint_count is `count`: the rename that
// puts the second file in place, or the close of the checkpoint file itself.
DosFileObserver hang_after_checkpoint(uint16_t count, std::string directory);

}  // namespace simpc
