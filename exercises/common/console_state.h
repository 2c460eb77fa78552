// The one console of the process: its character set codec and its pending input.
#pragma once

#include "common/charset.h"
#include "common/pending_input.h"

namespace exercises::detail {

struct ConsoleState {
    ConsoleState();
    Cp852Codec codec;
    PendingInput input;
};

// Created on first use, from the environment.
ConsoleState& console_state();

// Writes what the program printed so far, so that a read or a key wait never
// overtakes it.
void flush_output();

}  // namespace exercises::detail
