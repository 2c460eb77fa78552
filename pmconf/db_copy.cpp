// Writing the database copy file.
#include "db_copy.h"

#include <stdio.h>

namespace pmconf {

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
    write_db_record(file, comment, entry, with_header);
    fclose(file);
    return true;
}

}  // namespace pmconf
