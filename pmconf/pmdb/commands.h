// The three commands of pmdb; each returns the exit status.
#pragma once

#include "pmdb/command_line.h"

namespace pmdb {

int run_list(const Command& command);
int run_merge(const Command& command);
int run_apply(const Command& command);

// The whole program: arguments after the program name, exit status.
int run_pmdb(const std::vector<std::string>& args);

}  // namespace pmdb
