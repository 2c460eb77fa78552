// Writing the database copy file.
#include "db_copy.h"

#include <stdio.h>

namespace pmconf {

void format_db_entry(const MachineEntry& entry, char* line, size_t size)
{
    snprintf(line, size, "db_entry 0%02Xh 0%02Xh 0%02Xh 0%04Xh 0%04Xh 0%08lXh 0%02Xh 0%04Xh 0%04Xh",
             entry.a20_enable_method, entry.a20_disable_method, entry.shutdown_method,
             static_cast<unsigned>(entry.shutdown_flags), static_cast<unsigned>(entry.other_flags),
             static_cast<unsigned long>(entry.rom_checksum), entry.reserved_byte,
             static_cast<unsigned>(entry.reserved_word_1), static_cast<unsigned>(entry.reserved_word_2));
}

bool write_db_copy(const char* name, const char* comment, const MachineEntry& entry, bool with_header)
{
    char file_name[80];
    snprintf(file_name, sizeof file_name, "%s.DB", name);

    // Binary append with explicit line ends, so that the file is the same DOS text
    // on every system; a comment that ends with the Enter key's carriage return
    // keeps it in front of the line end.
    FILE* file = fopen(file_name, "ab");
    if (file == nullptr) {
        printf("can't open .db file\n");
        return false;
    }
    if (with_header)
        fprintf(file, "%s\r\n%s\r\n\r\n", "Please send this file to Ardenvale International.", "");
    char line[96];
    format_db_entry(entry, line, sizeof line);
    fprintf(file, "; %s\r\n%s\r\n", comment != nullptr ? comment : "", line);
    fclose(file);
    return true;
}

}  // namespace pmconf
