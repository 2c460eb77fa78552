// Machine probes: BIOS checksum, processor test, known machines, VCPI.
#include "analysis/probes.h"

#include "analysis/hw_rom.h"
#include "analysis/run_context.h"

namespace pmconf {

namespace {

enum : uint16_t {
    checksum_start = 0x8000,  // the upper 32 KB of the ROM
    checksum_words = 0x4000,
    id_word_offset = 0x00F8,  // "HP" on a Vectra
    vectra_kind_offset = 0x0063,
};
constexpr uint16_t hp_signature = 0x5048;  // "H", "P"
constexpr uint8_t vectra_first_kind = 0x41;

// The settings of a known machine: both A20 methods, the return method on an
// 80286 (an 80386 or later takes the 386 switch), and the other flags it adds.
struct KnownSettings {
    uint8_t a20_method;
    uint8_t shutdown_80286;
    uint16_t other_flags;
};
constexpr KnownSettings ps2{a20_port_92, method_codeA, 0}, vectra_first{a20_kbc, method_code9P, first_vectra_trait},
    vectra_later{a20_kbc_with_pulse, method_code9P, 0};
constexpr const KnownSettings* known_machines[] = {&ps2, &vectra_first, &vectra_later};

}  // namespace

uint32_t compute_bios_checksum(MemoryServices& memory)
{
    uint32_t sum = 0;
    if (memory.serve_rom_checksum(FarPointer{checksum_start, bios_rom_segment}, checksum_words, sum)) return sum;
    uint8_t block[128];
    for (uint32_t offset = checksum_start; offset < checksum_start + 2u * checksum_words; offset += sizeof block) {
        memory.read_bytes(FarPointer{static_cast<uint16_t>(offset), bios_rom_segment}, block, sizeof block);
        for (uint16_t i = 0; i < sizeof block; i += 2) {
            uint16_t w = static_cast<uint16_t>(block[i] | (block[i + 1] << 8));  // little-endian
            // Shift left by one; bit 15 comes back in at bit 0 (not a rotation).
            sum = (sum << 1) | ((sum >> 15) & 1u);
            sum += w;
        }
    }
    return sum;
}

uint32_t BiosChecksum::of(MemoryServices& memory)
{
    if (!known_) {
        value_ = compute_bios_checksum(memory);
        known_ = true;
    }
    return value_;
}

int16_t cpu_is_386_into(ProcessorServices& processor, uint8_t scratch[6])
{
    // In real mode the top byte of the stored base is 0 on an 80386 and later; an
    // 80286 stores FFh there.
    processor.store_idtr(scratch);
    return scratch[5] == 0x00 ? 1 : 0;
}

int16_t cpu_is_386(ProcessorServices& processor)
{
    uint8_t scratch[6];
    return cpu_is_386_into(processor, scratch);
}

ProcessorKind probe_processor(ProcessorServices& processor)
{
    if (processor.push_sp_stores_decremented()) return ProcessorKind::cpu8086;
    return cpu_is_386(processor) ? ProcessorKind::cpu80386 : ProcessorKind::cpu80286;
}

bool identify_known_machine(AnalysisRun& run, MachineEntry* entry)
{
    MemoryServices& memory = run.memory();
    const KnownSettings* known = nullptr;
    if (run.bios().bios_watchdog_disable()) {
        known = &ps2;
    } else {
        uint16_t id = memory.read_word(FarPointer{id_word_offset, bios_rom_segment});
        uint8_t kind = memory.read_byte(FarPointer{vectra_kind_offset, bios_rom_segment});
        if (id != hp_signature || kind < vectra_first_kind) return false;
        known = kind == vectra_first_kind ? &vectra_first : &vectra_later;
    }
    entry->a20_enable_method = known->a20_method;
    entry->a20_disable_method = known->a20_method;
    entry->other_flags = static_cast<uint16_t>(entry->other_flags | known->other_flags);
    // Called by the analysis only, so the processor test uses the record's scratch.
    const bool on_386 = cpu_is_386_into(run.processor(), run.state().idtr_scratch) != 0;
    entry->shutdown_method = on_386 ? uint8_t{method_386} : known->shutdown_80286;
    entry->rom_checksum = run.bios_checksum();
    return true;
}

bool is_known_machine_entry(const MachineEntry& e, ProcessorKind processor)
{
    for (const KnownSettings* known : known_machines) {
        uint8_t shutdown = processor == ProcessorKind::cpu80386 ? uint8_t{method_386} : known->shutdown_80286;
        if (e.a20_enable_method == known->a20_method && e.a20_disable_method == known->a20_method &&
            e.shutdown_method == shutdown && e.shutdown_flags == 0 && e.other_flags == known->other_flags)
            return true;
    }
    return false;
}

bool vcpi_present(AnalysisRun& run)
{
    DosFileServices& files = run.files();
    DosHandle h = files.dos_open_read("EMMXXXX0");
    if (h < 0) return false;
    uint16_t info = 0;
    bool is_device = files.dos_device_info(h, info) && (info & 0x0080) != 0;
    files.dos_close(h);
    if (!is_device) return false;
    FarPointer vector = run.vectors().dos_get_vector(0x67);
    if (vector.offset == 0 && vector.segment == 0) return false;
    ExpandedMemoryServices& ems = run.ems();
    uint16_t handle = ems.ems_allocate_page();
    uint8_t status = ems.ems_vcpi_check();
    ems.ems_release(handle);
    return status == 0x00;
}

}  // namespace pmconf
