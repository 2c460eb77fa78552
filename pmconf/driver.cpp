// The configurator's driver: it chooses the mode from the command line and calls
// the database, the analysis and the copy file in a fixed order.
#include "driver.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "analysis/analysis.h"
#include "analysis/checkpoint_file.h"
#include "analysis/machine_services.h"
#include "bios_id.h"
#include "db_copy.h"
#include "entry_text.h"
#include "kernel_db.h"
#include "kernel_db_report.h"
#include "options.h"

namespace pmconf {

namespace {

// Major number in the top byte, minor number in the byte below; the low 16 bits
// are not shown.
constexpr uint32_t version = 0x02000000;

const char default_kernel[] = "PMCORE.EXE";
const char default_db_name[] = "PMCONF";

// The BIOS ROM as the machine shows it at segment F000h.
class MachineRom final : public RomBytes {
public:
    void read(uint16_t offset, uint8_t* out, uint16_t count) override
    {
        machine().read_bytes(FarPointer{offset, 0xF000}, out, count);
    }
};

void print_banner()
{
    printf("PMCONF   Version %d.%d  ", static_cast<int>(version >> 24), static_cast<int>((version >> 16) & 0xFF));
    printf("Copyright (C) Ardenvale International\n");
}

void print_inconclusive()
{
    printf("\nPMCONF is unable to make a conclusive analysis of this machine\n");
}

// The analysis prints through the machine's DOS services; what the driver has
// printed so far must reach the screen before it does.
int16_t run_analysis(MachineEntry* entry, MachineEntry* table, int16_t count)
{
    fflush(stdout);
    int16_t result = analyze_machine(entry, table, count);
    fflush(stdout);
    return result;
}

int analyze_only(const RunSettings& settings)
{
    if (settings.db_name == nullptr && !settings.no_update)
        db_name = default_db_name;

    // Reaches the copy file unchanged only when the analysis hands it back so
    // (a VCPI server is present): then it is all zero.
    MachineEntry entry;
    memset(&entry, 0, sizeof entry);
    int16_t result = run_analysis(&entry, nullptr, 0);
    if (result == 0)
        print_settings(entry, verbose != 0);
    else if (result < 0)
        print_inconclusive();

    if (db_name != nullptr && !write_db_copy(db_name, analysis_db_comment(), entry, false))
        return 1;
    if (report_time)
        print_switch_time(switch_time_count());
    if (settings.delete_checkpoint)
        delete_checkpoint_files();
    return 0;
}

int configure(const RunSettings& settings, KernelDatabase& db, int found, MachineEntry& slot, uint32_t sum,
              const char* kernel_name)
{
    // Of the table the analysis takes only the first slot with this machine's
    // checksum (its answer "already in the database"): it is handed that slot
    // alone, a copy in the data segment, wherever the table itself is held.
    MachineEntry own{};
    int at = find_checksum(db.table, db.count, sum);
    if (at >= 0)
        own = table_get(db.table, at);
    int16_t result = run_analysis(&slot, at >= 0 ? &own : nullptr, at >= 0 ? 1 : 0);
    if (settings.delete_checkpoint)
        delete_checkpoint_files();

    switch (result) {
    case 0:
        break;
    case 1:
        printf("PMCONF: machine already in PMCORE's database\n");
        return 0;
    case 2:
        return 0;
    default:
        print_inconclusive();
        return 0;
    }

    table_put(db.table, found, slot);
    if (write_database(db) != WriteStatus::written)
        return 1;

    static char checksum_name[12];
    snprintf(checksum_name, sizeof checksum_name, "%lx", static_cast<unsigned long>(sum));
    db_name = checksum_name;

    char bios_id[bios_id_max + 1];
    MachineRom rom;
    find_bios_id(rom, bios_id);
    if (!write_db_copy(db_name, bios_id, slot, true))
        return 1;

    if (report_time)
        print_switch_time(switch_time_count());
    print_settings(slot, verbose != 0);
    printf("PMCONF: PMCORE file %s updated\n\n", kernel_name);
    printf("        The file %s.db contains a copy of this machine's\n", db_name);
    printf("        information that is stored in PMCORE.EXE.  Please send\n");
    printf("        this file to Ardenvale International so that we can include\n");
    printf("        this machine's information in later versions of PMCORE.\n");
    return 0;
}

// Steps 6 to 10: the lookup and the modes that work on the database. db.file is
// null afterwards when the table was written back (and the file closed).
int run_with_database(const RunSettings& settings, KernelDatabase& db, const char* kernel_name)
{
    uint32_t sum = bios_checksum();
    int found = lookup_entry(db.table, db.count, sum);
    if (found < 0) {
        printf("PMCONF: no free entries in database\n");
        return 1;
    }
    // The slot is worked on as a copy, put back into the table before a write-back.
    MachineEntry slot = table_get(db.table, found);
    bool in_database = slot.rom_checksum == sum;

    if (settings.check_only) {
        if (in_database) {
            printf("PMCONF: machine already in PMCORE's database\n");
            return 0;
        }
        printf("PMCONF: machine not in database (%8lx)\n", static_cast<unsigned long>(sum));
        return 1;
    }

    if (settings.show_only) {
        if (in_database) {
            printf("Current database entry for this machine:\n");
            verbose = 1;
            print_settings(slot, true);
        } else {
            printf("PMCONF: machine not in database (%8lx)\n", static_cast<unsigned long>(sum));
        }
        return 0;
    }

    if (settings.force_string != nullptr) {
        if (!parse_characteristic(settings.force_string, slot)) {
            printf("  PMCONF: invalid characteristic string\n");
            return 1;
        }
        slot.rom_checksum = sum;
        table_put(db.table, found, slot);
        if (write_database(db) != WriteStatus::written)
            return 1;
        printf("\nPMCONF: PMCORE file %s updated\n", kernel_name);
        return 0;
    }

    return configure(settings, db, found, slot, sum, kernel_name);
}

}  // namespace

int run_pmconf(int argc, const char* const* argv)
{
    print_banner();

    RunSettings settings;
    if (parse_options(argc, argv, settings) == ParseOutcome::show_help) {
        print_help();
        return 0;
    }
    verbose = settings.verbose;
    report_time = settings.report_time;
    db_name = settings.db_name;

    if (settings.require_386 && !cpu_is_386())
        return 0;

    if (settings.analyze_only)
        return analyze_only(settings);

    const char* kernel_name = settings.kernel_path != nullptr ? settings.kernel_path : default_kernel;
    FILE* file;
    OpenStatus opened = open_kernel(kernel_name, file);
    if (opened != OpenStatus::opened) {
        if (settings.show_only) {
            printf("PMCONF: BIOS checksum is %8lx\n", static_cast<unsigned long>(bios_checksum()));
            return 0;
        }
        report_open_failure(stdout, opened, kernel_name);
        return 1;
    }
    KernelDatabase db;
    if (!load_database(stdout, file, db)) {
        fclose(file);
        return 1;
    }

    int status = run_with_database(settings, db, kernel_name);
    if (db.file != nullptr)
        fclose(db.file);
    table_release(db.table);
    return status;
}

}  // namespace pmconf
