// pmdb list: the occupied slots of a kernel file's table.
#include <cstdio>
#include <cstdlib>

#include "driver/db_copy_format.h"
#include "driver/kernel_db.h"
#include "driver/kernel_db_report.h"
#include "entry/machine_entry.h"
#include "pmdb/commands.h"
#include "pmdb/entry_words.h"

namespace pmdb {

int run_list(const Command& command)
{
    // Listing only reads: the file is opened for reading (a read-only kernel
    // file is listed too), searched as the configurator searches it, and its
    // faults are told in the configurator's words, spoken by pmdb.
    std::FILE* file;
    pmconf::OpenStatus opened = pmconf::open_for_reading(command.kernel.c_str(), false, file);
    if (opened != pmconf::OpenStatus::opened) {
        pmconf::report_open_failure(stderr, opened, command.kernel.c_str(), "pmdb");
        return 1;
    }
    pmconf::KernelDatabase db;
    bool loaded = pmconf::load_database(stderr, file, db, "pmdb");
    std::fclose(file);
    if (!loaded) return 1;

    int free_slots = 0;
    for (int i = 0; i < db.count; ++i) {
        if (pmconf::is_free_slot(db.table[i])) {
            ++free_slots;
            continue;
        }
        char line[pmconf::db_entry_line_size];
        pmconf::format_db_entry(db.table[i], line, sizeof line);
        std::printf("slot %d: %s\n", i, line);
        if (command.decoded) print_entry_words(stdout, db.table[i]);
    }
    std::printf("%d of %d slots free\n", free_slots, db.count);
    std::free(db.table);
    return 0;
}

}  // namespace pmdb
