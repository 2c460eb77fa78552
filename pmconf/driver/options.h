// The configurator's command line: its settings, the option parser and the help text.
#pragma once

#include <stdint.h>

namespace pmconf {

// Longest base name of a database copy file that -d can give.
constexpr int db_name_max = 8;

struct RunSettings {
    const char* kernel_path;    // -k: null means PMCORE.EXE in the current directory
    int16_t analyze_only;       // -a
    int16_t verbose;            // -v
    int16_t report_time;        // -t
    int16_t show_only;          // -s
    int16_t check_only;         // -g
    int16_t delete_checkpoint;  // on unless -c
    const char* db_name;        // -d, cleaned up; null for none (points into db_name_text)
    int16_t no_update;          // -x
    const char* force_string;   // -f
    int16_t require_386;        // -3
    char db_name_text[db_name_max + 1];
};

enum class ParseOutcome : uint8_t {
    run,        // every argument was an option: go on with the settings
    show_help,  // an argument matched no option: print the help and end with status 0
};

// Fills settings from argv[1..argc-1]. The strings of argv must outlive settings.
// A value option (-k, -d, -f) that is the last argument and has nothing after its
// letter has no value to take; it counts as an argument that matches no option.
ParseOutcome parse_options(int argc, const char* const* argv, RunSettings& settings);

// The -d value as the copy file's base name: a leading double quote starts a quoted
// value that ends at the next one, letters become capitals, at most 8 characters.
void normalize_db_name(const char* value, char out[db_name_max + 1]);

void print_help();

}  // namespace pmconf
