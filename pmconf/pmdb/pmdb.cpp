// pmdb's command dispatch.
#include <cstdio>

#include "pmdb/commands.h"

namespace pmdb {

int run_pmdb(const std::vector<std::string>& args)
{
    Command command;
    std::string error;
    // A refused line ends here with status 1, before command is looked at, so no command runs on
    // half-parsed options.
    if (!parse_command_line(args, command, error)) {
        std::fprintf(stderr, "pmdb: %s\nTry 'pmdb --help'.\n", error.c_str());
        return 1;
    }
    switch (command.kind) {
    case CommandKind::help: std::fputs(help_text, stdout); return 0;
    case CommandKind::version: std::puts("pmdb " PMCORE_VERSION); return 0;
    case CommandKind::list: return run_list(command);
    case CommandKind::merge: return run_merge(command);
    case CommandKind::apply: return run_apply(command);
    }
    // Reached only when kind holds none of the values listed above; that counts as failure.
    return 1;
}

}  // namespace pmdb
