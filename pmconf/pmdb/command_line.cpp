// Parsing pmdb's command line.
#include "pmdb/command_line.h"

namespace pmdb {

// Turns pmdb's argument list into a Command and holds the usage text. The command word comes first
// and decides which options are accepted; each later argument is either looked up in one table of
// options, checked against that command and stored, or taken as a copy file name. Parsing stops at
// the first mistake with a single message, and no file is opened here. Checks that depend on the
// whole line, such as whether a copy file was named, wait until after the loop so that a help
// option can come before them.
const char help_text[] =
    "Usage: pmdb list [-k KERNEL] [--decoded]\n"
    "       pmdb merge [-o OUTPUT] [--winner=first|last] [--files-from=LIST] COPYFILE...\n"
    "       pmdb apply [-k KERNEL] [--replace] [--winner=first|last] [--files-from=LIST] COPYFILE...\n"
    "\n"
    "The maker's side of the database copy files (NAME.DB) that pmconf writes.\n"
    "\n"
    "  list    each occupied slot of the kernel file's machine database as a\n"
    "          db_entry line with its slot number, and the count of free slots;\n"
    "          with --decoded each entry also in words: its A20 methods, return\n"
    "          method and flags\n"
    "  merge   one record per BIOS checksum out of the copy files, sorted by\n"
    "          checksum, written as one copy file with CR LF line ends: for each\n"
    "          machine its comment lines, then its entry line\n"
    "            ; COMMENT\n"
    "            db_entry 0XXh 0XXh 0XXh 0XXXXh 0XXXXh 0XXXXXXXXh 0XXh 0XXXXh 0XXXXh\n"
    "          one comment line for each different non-empty comment of the\n"
    "          machine's records (several where the inputs had several), one\n"
    "          empty comment line where they had none\n"
    "  apply   the records of the copy files into the kernel file's table, in place\n"
    "\n"
    "  -k, --kernel=KERNEL   the kernel file (default PMCORE.EXE)\n"
    "  -o, --output=OUTPUT   merge: replace the copy file OUTPUT whole (a regular file,\n"
    "                        not read-only; a link leads to it; its mode is kept);\n"
    "                        default and - : standard output\n"
    "      --winner=first    two different entries for one checksum: the first one\n"
    "      --winner=last     wins, or the last one (files in the order named, each\n"
    "                        from top to bottom); without, they stop the run\n"
    "      --replace         apply: a machine whose entry in the table differs gets\n"
    "                        the copy file's entry; without, the run stops\n"
    "      --files-from=LIST more copy files, named one a line in LIST (- for\n"
    "                        standard input)\n"
    "  -h, --help            this text\n"
    "      --version         pmdb's version\n"
    "\n"
    "Every record is checked before anything is written; a bad line is reported as\n"
    "FILE:LINE. Exit status 0 when done, 1 when anything stopped the run.\n";

namespace {

// long_name is written without its dashes; allowed and apply_option compare against the same
// spelling.
struct OptionSpec {
    const char* long_name;
    char short_name;  // 0: none
    // When true, a value must be attached or follow as the next argument; when false, an attached
    // value is an error.
    bool takes_value;
};

// A new option needs its row here, its place in allowed and its branch in apply_option; without
// that branch it would be accepted and have no effect. --version has no row because it counts only
// as the first argument.
constexpr OptionSpec options[] = {
    {"kernel", 'k', true},   {"output", 'o', true}, {"winner", 0, true},   {"replace", 0, false},
    {"files-from", 0, true}, {"help", 'h', false},  {"decoded", 0, false},
};

// The parser returns before its loop for help and version, so those two cases only complete the
// switch.
bool allowed(CommandKind kind, const std::string& option)
{
    if (option == "help") return true;
    switch (kind) {
    case CommandKind::list: return option == "kernel" || option == "decoded";
    case CommandKind::merge: return option == "output" || option == "winner" || option == "files-from";
    case CommandKind::apply:
        return option == "kernel" || option == "replace" || option == "winner" || option == "files-from";
    case CommandKind::help:
    case CommandKind::version: break;
    }
    return false;
}

// Stores one option already found in the table and permitted for the command. Repeating a
// single-valued option overwrites the earlier value, while each --files-from adds another list.
bool apply_option(const std::string& option, const std::string& value, Command& command, std::string& error)
{
    if (option == "help") {
        command.kind = CommandKind::help;
    } else if (option == "kernel") {
        command.kernel = value;
    } else if (option == "output") {
        command.output = value;
    } else if (option == "winner") {
        if (value == "first")
            command.winner = Winner::first;
        else if (value == "last")
            command.winner = Winner::last;
        else {
            error = "--winner takes first or last, not '" + value + "'";
            return false;
        }
    } else if (option == "replace") {
        command.replace = true;
    } else if (option == "decoded") {
        command.decoded = true;
    } else if (option == "files-from") {
        command.lists.push_back(value);
    }
    // An empty output would otherwise read as standard output. The value is already stored by now,
    // so command is not to be used after a false return.
    if ((option == "kernel" || option == "output" || option == "files-from") && value.empty()) {
        error = "--" + option + " needs a file name";
        return false;
    }
    return true;
}

}  // namespace

bool parse_command_line(const std::vector<std::string>& args, Command& command, std::string& error)
{
    command = Command{};
    if (args.empty()) {
        error = "no command given";
        return false;
    }
    const std::string& word = args[0];
    // The fresh Command already has kind help, so nothing needs setting; the arguments behind it
    // are not looked at.
    if (word == "-h" || word == "--help") return true;
    if (word == "--version") {
        command.kind = CommandKind::version;
        return true;
    }
    if (word == "list")
        command.kind = CommandKind::list;
    else if (word == "merge")
        command.kind = CommandKind::merge;
    else if (word == "apply")
        command.kind = CommandKind::apply;
    else {
        error = "unknown command '" + word + "'";
        return false;
    }
    // Kept apart because a help option overwrites command.kind inside the loop.
    const CommandKind kind = command.kind;

    bool help = false;
    bool options_end = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty argument are both shorter than two characters, so they count as
        // file names.
        if (options_end || arg.size() < 2 || arg[0] != '-') {
            command.files.push_back(arg);  // "-" is standard input
            continue;
        }
        if (arg == "--") {
            options_end = true;
            continue;
        }
        const OptionSpec* option = nullptr;
        std::string value;
        bool has_value = false;
        if (arg[1] == '-') {
            // The first '=' splits the argument: in "--winner=last" it is at 8, giving the 6
            // characters "winner" and the value "last". Later '=' signs stay in the value.
            size_t equals = arg.find('=');
            std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            for (const OptionSpec& o : options)
                if (name == o.long_name) option = &o;
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
                has_value = true;
            }
        } else {
            for (const OptionSpec& o : options)
                if (o.short_name != 0 && arg[1] == o.short_name) option = &o;
            // All that follows the letter is its value, so "-kA.EXE" gives "A.EXE" and short
            // options cannot be bundled.
            if (arg.size() > 2) {
                value = arg.substr(2);
                has_value = true;
            }
        }
        if (option == nullptr || !allowed(kind, option->long_name)) {
            error = "unknown option " + arg + " for " + word;
            return false;
        }
        // An attached but empty value, as in "--output=", counts as given here and is refused in
        // apply_option. The next argument is taken as it stands, even with a leading dash, which
        // lets "-o -" work; advancing i keeps it from being parsed again.
        if (option->takes_value && !has_value) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            value = args[++i];
        } else if (!option->takes_value && has_value) {
            error = "option " + arg + " takes no value";
            return false;
        }
        if (!apply_option(option->long_name, value, command, error)) return false;
        // Help is only noted and the kind restored, so a mistake further along the line is still
        // reported instead of the help.
        help = help || command.kind == CommandKind::help;
        command.kind = kind;
    }
    // Must precede the file checks, or "pmdb merge --help" would fail for want of a copy file.
    if (help) {
        command.kind = CommandKind::help;
        return true;
    }
    if (kind == CommandKind::list && !command.files.empty()) {
        error = "list takes no copy files";
        return false;
    }
    // One --files-from is enough here, even if the list turns out to name nothing.
    if (kind != CommandKind::list && command.files.empty() && command.lists.empty()) {
        error = word + " needs at least one copy file";
        return false;
    }
    return true;
}

}  // namespace pmdb
