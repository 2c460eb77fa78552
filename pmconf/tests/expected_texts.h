// pmconf's own texts as a test expects to see them, with the space typed at each
// key prompt echoed: one copy for the analysis's tests, the driver's and the DOS
// build's.
#pragma once

#include <string>

namespace pmconf_test {

// The notice at the start of an analysis, answered with a space.
inline const std::string keyboard_notice =
    " \r\n"
    "  PMCONF will periodically ask you to type a key in order\r\n"
    "  to verify that your keyboard is still working.  If the\r\n"
    "  keyboard appears to be dead, please reboot the machine\r\n"
    "  and run PMCONF again.  A checkpoint file is used to\r\n"
    "  restart PMCONF beyond the failing test.\r\n"
    " \r\n"
    "  Proceed? (space to continue, control-C to quit):    proceeding...\r\n";

// The prompts after a risky step.
inline const std::string space_bar = ", please press the space bar..  proceeding...\r\n";
inline const std::string space_bar_now = "Please press the space bar now..  proceeding...\r\n";

// The timing's progress line of one method: 32 dots, then blanked.
inline const std::string timing_dots = "................................\r" + std::string(33, ' ') + "\r\n";

// What pmconf says on a machine with a VCPI server, and nothing else.
inline const std::string vcpi_text =
    " \r\n"
    "  This machine is running an expanded memory manager\r\n"
    "  that supports the Virtual Control Program Interface.\r\n"
    "  As long as that program (QEMM, 386max) remains in\r\n"
    "  the system, you do not need to configure PMCORE.\r\n"
    " \r\n";

}  // namespace pmconf_test
