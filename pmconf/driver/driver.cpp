// The configurator's driver: it chooses the mode from the command line and calls
// the database, the analysis and the copy file in a fixed order.
#include "driver/driver.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "analysis/analysis.h"
#include "analysis/checkpoint_file.h"
#include "analysis/hw_rom.h"
#include "analysis/machine_services.h"
#include "driver/bios_id.h"
#include "driver/db_copy.h"
#include "driver/entry_text.h"
#include "driver/kernel_db.h"
#include "driver/kernel_db_report.h"
#include "driver/kernel_write_back.h"
#include "driver/machine_rom.h"
#include "driver/options.h"
#include "driver/platform/user_files.h"

namespace pmconf {

namespace {

// Major number in the top byte, minor number in the byte below; the low 16 bits
// are not shown.
constexpr uint32_t version = 0x02000000;

const char default_kernel[] = "PMCORE.EXE";
// pmconf's own checkpoint files: the record and the second file a write fills.
constexpr const char* checkpoint_names[] = {checkpoint_file_name, checkpoint_new_file_name};
const char default_db_name[] = "PMCONF";

void print_banner()
{
    printf("PMCONF   Version %d.%d  ", static_cast<int>(version >> 24), static_cast<int>((version >> 16) & 0xFF));
    printf("Copyright (C) Ardenvale International\n");
}

void print_inconclusive() { printf("\nPMCONF is unable to make a conclusive analysis of this machine\n"); }

void remove_checkpoint(const RunSettings& settings, const MachineServices& machine)
{
    if (settings.delete_checkpoint) delete_checkpoint_files(*machine.files);
}

// The analysis prints through the machine's DOS services; what the driver has
// printed so far must reach the screen before it does. `entry` is handed back
// as it is when there is nothing to configure.
AnalysisResult run_analysis(const RunSettings& settings, const MachineServices& machine, BiosChecksum& checksum,
                            bool ask_comment, const MachineEntry& entry, const MachineEntry* table, int16_t count)
{
    AnalysisRequest request;
    request.machine = machine;
    request.settings = AnalysisSettings{settings.verbose != 0, settings.report_time != 0, ask_comment};
    request.checksum = &checksum;
    request.entry = entry;
    request.table = table;
    request.count = count;
    fflush(stdout);
    AnalysisResult result = analyze_machine(request);
    fflush(stdout);
    return result;
}

int analyze_only(const RunSettings& settings, const MachineServices& machine, BiosChecksum& checksum)
{
    const char* copy_name = settings.db_name;
    if (copy_name == nullptr && !settings.no_update) copy_name = default_db_name;

    // Reaches the copy file unchanged only when the analysis hands it back so
    // (a VCPI server is present): then it is all zero.
    MachineEntry entry;
    memset(&entry, 0, sizeof entry);
    AnalysisResult result = run_analysis(settings, machine, checksum, copy_name != nullptr, entry, nullptr, 0);
    if (result.code == analysis_complete)
        print_settings(result.entry, settings.verbose != 0);
    else if (result.code < 0)
        print_inconclusive();

    if (result.already_in_table()) copy_name = nullptr;
    if (copy_name != nullptr && !write_db_copy(copy_name, result.comment, result.entry, false)) return 1;
    if (settings.report_time) print_switch_time(result.switch_time);
    remove_checkpoint(settings, machine);
    return 0;
}

// The copy file's base name in the configure mode: the checksum in lower-case
// hexadecimal without leading zeros.
struct ChecksumName {
    char text[12];
};

ChecksumName checksum_name(uint32_t sum)
{
    ChecksumName name;
    snprintf(name.text, sizeof name.text, "%lx", static_cast<unsigned long>(sum));
    return name;
}

// What the write-back puts into the table: the entry, into the machine's own
// slot or else the first free one, by the lookup rules.
struct MachinePlacement {
    const MachineEntry* entry;
    EntryPart part;
    uint32_t sum;
};

bool place_machine(KernelDatabase& now, void* context)
{
    const MachinePlacement& placement = *static_cast<const MachinePlacement*>(context);
    int found = lookup_entry(now.table, now.count, placement.sum);
    if (found < 0) {
        printf("PMCONF: no free entries in database\n");
        return false;
    }
    place_entry(now.table, found, *placement.entry, placement.part);
    return true;
}

// Puts entry into the database as the kernel file holds it now
// (write_back_table). The lock is held until the file is closed; false (the
// message printed, nothing written, the file closed) when the file is locked by
// another program, has become read-only, or holds no usable database or no slot
// for the machine now.
bool write_back(KernelDatabase& db, const MachineEntry& entry, EntryPart part, uint32_t sum, const char* kernel_name)
{
    MachinePlacement placement{&entry, part, sum};
    WriteBack outcome = write_back_table(stdout, db, kernel_name, place_machine, &placement);
    if (outcome == WriteBack::written) return true;
    if (outcome == WriteBack::locked) printf("PMCONF: PMCORE file %s is locked by another program\n", kernel_name);
    close_kernel(stdout, db);
    if (outcome != WriteBack::write_failed)  // a failed write has said what failed
        printf("PMCONF: PMCORE file %s was not updated\n", kernel_name);
    return false;
}

void print_copy_file_note(const char* name)
{
    printf("        The file %s.db contains a copy of this machine's\n", name);
    printf("        information that is stored in PMCORE.EXE.  Please send\n");
    printf("        this file to Ardenvale International so that we can include\n");
    printf("        this machine's information in later versions of PMCORE.\n");
}

// A run resumed at the verdict follows one that stopped after it (or kept its
// record with -c), which may have written the copy record already: it is added
// only when the file does not hold it.
bool write_configured_copy(const MachineServices& machine, const char* name, const MachineEntry& entry,
                           bool resumed_at_verdict)
{
    if (resumed_at_verdict && db_copy_holds(name, entry)) return true;
    char bios_id[bios_id_max + 1];
    MachineRom rom(*machine.memory);
    find_bios_id(rom, bios_id);
    return write_db_copy(name, bios_id, entry, true);
}

// The steps after a configuring analysis are ordered so that a run that ends at
// any point leaves what a rerun completes: the table first (a rerun with the
// checkpoint left resumes at the verdict and writes the same slot again), then
// the copy file (replaced whole, the record added unless a resumed run finds it
// there), the checkpoint last. A machine already in the table gets no copy
// record: the run that put it there wrote it, or left its verdict's record.
int configure(const RunSettings& settings, const MachineServices& machine, BiosChecksum& checksum, KernelDatabase& db,
              MachineEntry& slot, uint32_t sum, const char* kernel_name)
{
    // Of the table the analysis takes only the first slot with this machine's
    // checksum (its answer "already in the database"): it is handed that slot
    // alone, a copy in the data segment, wherever the table itself is held.
    MachineEntry own{};
    int at = find_checksum(db.table, db.count, sum);
    if (at >= 0) own = table_get(db.table, at);
    AnalysisResult result = run_analysis(settings, machine, checksum, settings.db_name != nullptr, slot,
                                         at >= 0 ? &own : nullptr, at >= 0 ? 1 : 0);
    slot = result.entry;
    const ChecksumName name = checksum_name(sum);
    const char* copy_name = name.text;

    switch (result.code) {
    case analysis_complete: break;
    case analysis_in_table:
        printf("PMCONF: machine already in PMCORE's database\n");
        remove_checkpoint(settings, machine);
        return 0;
    case analysis_not_needed: remove_checkpoint(settings, machine); return 0;
    default:
        remove_checkpoint(settings, machine);
        print_inconclusive();
        return 0;
    }

    // A failure keeps the checkpoint, so that a rerun ends at the verdict.
    const MachineEntry analysed = slot;
    if (!write_back(db, analysed, EntryPart::whole, sum, kernel_name)) return 1;
    bool copied = write_configured_copy(machine, copy_name, analysed, result.resumed_at_verdict);
    if (close_kernel(stdout, db) != WriteStatus::written || !copied) return 1;
    remove_checkpoint(settings, machine);

    if (settings.report_time) print_switch_time(result.switch_time);
    print_settings(analysed, settings.verbose != 0);
    printf("PMCONF: PMCORE file %s updated\n\n", kernel_name);
    print_copy_file_note(copy_name);
    return 0;
}

// The modes that write refuse a kernel file that is one of pmconf's own files.
bool is_own_file(FILE* file, const char* kernel_name, uint32_t sum)
{
    for (const char* name : checkpoint_names) {
        if (is_same_file(file, kernel_name, name)) {
            printf("PMCONF: %s is pmconf's checkpoint file, not a PMCORE file\n", kernel_name);
            return true;
        }
    }
    char copy_name[16];
    snprintf(copy_name, sizeof copy_name, "%s.DB", checksum_name(sum).text);
    if (is_same_file(file, kernel_name, copy_name)) {
        printf("PMCONF: %s is this machine's database copy file, not a PMCORE file\n", kernel_name);
        return true;
    }
    return false;
}

// Steps 6 to 10: the lookup and the modes that work on the database. db.file is
// null afterwards when the file was closed after a write-back.
int run_with_database(const RunSettings& settings, const MachineServices& machine, BiosChecksum& checksum,
                      KernelDatabase& db, const char* kernel_name)
{
    uint32_t sum = checksum.of(*machine.memory);
    int found = lookup_entry(db.table, db.count, sum);
    if (found < 0) {
        printf("PMCONF: no free entries in database\n");
        return 1;
    }
    // The slot is worked on as a copy; the write-back places it in the table as
    // the file holds it then.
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
            print_settings(slot, true);
        } else {
            printf("PMCONF: machine not in database (%8lx)\n", static_cast<unsigned long>(sum));
        }
        return 0;
    }

    if (settings.force_string != nullptr) {
        MachineEntry forced = slot;
        if (!parse_characteristic(settings.force_string, forced)) {
            printf("  PMCONF: invalid characteristic string\n");
            return 1;
        }
        forced.rom_checksum = sum;
        if (is_own_file(db.file, kernel_name, sum)) return 1;
        if (!write_back(db, forced, EntryPart::characteristic_and_checksum, sum, kernel_name) ||
            close_kernel(stdout, db) != WriteStatus::written)
            return 1;
        printf("\nPMCONF: PMCORE file %s updated\n", kernel_name);
        return 0;
    }

    if (is_own_file(db.file, kernel_name, sum)) return 1;
    return configure(settings, machine, checksum, db, slot, sum, kernel_name);
}

}  // namespace

int run_pmconf(int argc, const char* const* argv, const MachineServices& machine)
{
    print_banner();

    RunSettings settings;
    if (parse_options(argc, argv, settings) == ParseOutcome::show_help) {
        print_help();
        return 0;
    }
    BiosChecksum checksum;

    if (settings.require_386 && !cpu_is_386(*machine.processor)) return 0;

    if (settings.analyze_only) return analyze_only(settings, machine, checksum);

    const char* kernel_name = settings.kernel_path != nullptr ? settings.kernel_path : default_kernel;
    FILE* file;
    OpenStatus opened = open_kernel(kernel_name, file);
    if (opened != OpenStatus::opened) {
        if (settings.show_only) {
            printf("PMCONF: BIOS checksum is %8lx\n", static_cast<unsigned long>(checksum.of(*machine.memory)));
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

    int status = run_with_database(settings, machine, checksum, db, kernel_name);
    if (db.file != nullptr) fclose(db.file);
    table_release(db.table);
    return status;
}

}  // namespace pmconf
