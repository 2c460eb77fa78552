// pmdb's command line: a command word, its options and the copy files.
#pragma once

#include <string>
#include <vector>

#include "pmdb/merge.h"

namespace pmdb {

enum class CommandKind : uint8_t { help, version, list, merge, apply };

struct Command {
    CommandKind kind = CommandKind::help;
    std::string kernel = "PMCORE.EXE";  // list, apply: as pmconf's default
    std::string output;                 // merge: empty for standard output
    std::vector<std::string> files;     // merge, apply: the copy files named
    std::vector<std::string> lists;     // --files-from: files that name more copy files
    Winner winner = Winner::none;
    bool replace = false;  // apply: a differing entry in the table is replaced
    bool decoded = false;  // list: each entry also in words
};

extern const char help_text[];

// Parses the arguments after the program name; false with the reason in error.
bool parse_command_line(const std::vector<std::string>& args, Command& command, std::string& error);

}  // namespace pmdb
