// The configurator's option parser and help text.
#include "driver/options.h"

#include <stdio.h>
#include <string.h>

namespace pmconf {

namespace {

// Turns the command line into a RunSettings in one pass from left to right. parse_options resets
// the settings, then hands each letter to match_letter, which tells whether it takes a value or
// which field it sets to which number. Flags are stored through that pointer at once and values go
// through set_value, so a repeated option overwrites the earlier one. The first argument that fits
// nothing ends the pass and leaves the settings partly filled.
enum class OptionKind : uint8_t { flag, value };

struct OptionMatch {
    OptionKind kind;
    int16_t* flag;       // for a flag option
    int16_t flag_value;  // what the flag becomes when given
};

void set_value(RunSettings& settings, char letter, const char* value)
{
    switch (letter) {
    case 'k': settings.kernel_path = value; break;
    case 'f': settings.force_string = value; break;
    case 'd':
        normalize_db_name(value, settings.db_name_text);
        // db_name points into the settings object itself, so a plain copy of settings would still
        // refer to the first object's buffer.
        settings.db_name = settings.db_name_text;
        break;
    default: break;
    }
}

// What an option letter stands for; false when it names no option.
bool match_letter(RunSettings& settings, char letter, OptionMatch& match)
{
    // kind is written only on the paths that return true, so the caller must test the result
    // before reading it.
    match.flag = nullptr;
    match.flag_value = 1;
    switch (letter) {
    case 'k':
    case 'd':
    case 'f': match.kind = OptionKind::value; return true;
    case 'a': match.flag = &settings.analyze_only; break;
    case 'v': match.flag = &settings.verbose; break;
    case 't': match.flag = &settings.report_time; break;
    case 's': match.flag = &settings.show_only; break;
    case 'g': match.flag = &settings.check_only; break;
    case 'c':
        match.flag = &settings.delete_checkpoint;
        match.flag_value = 0;
        break;
    case 'x': match.flag = &settings.no_update; break;
    case '3': match.flag = &settings.require_386; break;
    // -h and -? have no case and end here like an unknown letter, as does the terminator behind a
    // bare '-'.
    default: return false;
    }
    match.kind = OptionKind::flag;
    return true;
}

}  // namespace

void normalize_db_name(const char* value, char out[db_name_max + 1])
{
    const char* end;
    if (value[0] == '"') {
        ++value;
        end = strchr(value, '"');
        if (end == nullptr) end = value + strlen(value);
    } else {
        end = value + strlen(value);
    }
    int length = 0;
    // At most indexes 0 to 7 are filled, which leaves out[8] for the terminator: machines1 becomes
    // MACHINES.
    while (value + length < end && length < db_name_max) {
        char c = value[length];
        out[length] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        ++length;
    }
    out[length] = '\0';
}

ParseOutcome parse_options(int argc, const char* const* argv, RunSettings& settings)
{
    memset(&settings, 0, sizeof settings);
    settings.delete_checkpoint = 1;

    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] != '-') return ParseOutcome::show_help;
        // Flags may be run together (-avt); each letter is taken in turn, as if the
        // argument were given again without the letters already matched.
        const char* letter = argument + 1;
        for (;;) {
            OptionMatch match;
            if (!match_letter(settings, *letter, match)) return ParseOutcome::show_help;
            if (match.kind == OptionKind::value) {
                // In -avkA.EXE the letters a and v are set as flags, then k takes the rest, A.EXE,
                // as its value.
                if (letter[1] != '\0') {
                    set_value(settings, *letter, letter + 1);
                } else if (i + 1 < argc) {
                    // The next argument is taken whatever it starts with: -k -v makes -v the
                    // kernel path.
                    ++i;
                    set_value(settings, *letter, argv[i]);
                } else {
                    return ParseOutcome::show_help;
                }
                break;
            }
            *match.flag = match.flag_value;
            if (letter[1] == '\0') break;
            ++letter;
        }
    }
    return ParseOutcome::run;
}

void print_help()
{
    fputs(
        "Syntax: PMCONF [options]\n"
        "     -h,-?        Show this help screen\n"
        "     -k<path>     Name of kernel file\n"
        "     -g           Just check the database\n"
        "     -a           Analyze only, don't try to configure\n"
        "     -v           Verbose mode\n"
        "     -d<path>     database name (names .db file) default is PMCONF.DB\n"
        "     -x           Don't try to update\n"
        "     -t           Report switch time\n"
        "     -c           Don't delete checkpoint file\n"
        "     -s           Just show the settings for this machine\n"
        "     -f<string>   Force characteristic string to PMCORE\n"
        "                  (format is  ee/dd/ss/ffff/oooo )\n",
        stdout);
}

}  // namespace pmconf
