// Tells from the kernel's view of a terminal's processes (/proc) whether one of
// them sits blocked waiting to read that terminal.
#pragma once

#include <sys/types.h>

namespace testsupport {

// True when a thread of a process in the session `session` sleeps in a read,
// readv, poll, ppoll, select or pselect6 that waits for input from the terminal
// whose device number is `terminal` (also through /dev/tty, which for a process
// of that session is the same terminal). Looked at: the session leader, then the
// processes it started (wrapper shells' children included).
bool session_blocked_reading(pid_t session, dev_t terminal);

}  // namespace testsupport
