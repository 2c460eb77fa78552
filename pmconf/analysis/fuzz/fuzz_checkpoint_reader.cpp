// Feeds any bytes to the checkpoint reader as __CFGCK.DAT (or, for some inputs,
// as the second file alone, which the reader recovers), on a stand-in machine
// of one processor kind whose hardware ends the run at its first use. The reader
// must end in the fresh state, the record byte for byte, or its refusal with
// return code 1. A record it
// accepts is resumed as the next run would resume it, up to the first hardware
// access: every record written on the way must be one the reader takes again,
// and an entry handed back must be one the analysis can produce.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "analysis/analysis.h"
#include "analysis/checkpoint_check.h"
#include "analysis/checkpoint_file.h"
#include "analysis/probes.h"
#include "analysis/run_context.h"
#include "analysis/state.h"
#include "analysis/tests/fake_machine.h"
#include "analysis/timing.h"

namespace {

using pmconf::AnalysisState;
using pmconf_test::FakeMachine;
using pmconf_test::ProgramExit;

// The first access to the machine beyond the ROM and the 8259 masks (the
// stand-in's other services that the analysis may not call throw logic_error).
struct HardwareReached {};

class FuzzMachine final : public FakeMachine,
                          public pmconf::PortServices,
                          public pmconf::ProcessorServices,
                          public pmconf::RestartServices,
                          public pmconf::BiosServices,
                          public pmconf::DosVectorServices,
                          public pmconf::ExpandedMemoryServices,
                          public pmconf::TimerHandlerServices {
public:
    pmconf::ProcessorKind processor = pmconf::ProcessorKind::cpu80286;

    // Every role, for a whole analysis.
    pmconf::MachineServices roles() { return pmconf::every_role_of(*this); }

    uint8_t port_in(uint16_t port) override
    {
        if (port == 0x21 || port == 0xA1) return masks_[port == 0xA1];
        throw HardwareReached{};
    }
    void port_out(uint16_t port, uint8_t value) override
    {
        if (port != 0x21 && port != 0xA1) throw HardwareReached{};
        masks_[port == 0xA1] = value;
    }
    void io_delay(unsigned) override {}
    uint8_t read_byte(pmconf::FarPointer at) override
    {
        if (at.segment != 0xF000) throw HardwareReached{};
        return static_cast<uint8_t>(at.offset * 7 + (at.offset >> 8));
    }
    void write_byte(pmconf::FarPointer, uint8_t) override { throw HardwareReached{}; }

    void disable_interrupts() override {}
    void enable_interrupts() override {}
    bool interrupts_enabled() override { return false; }
    uint16_t store_msw() override { return 0; }
    void load_msw(uint16_t) override { unexpected("load_msw"); }
    // The processor probes answer as the input's processor would.
    void store_idtr(uint8_t* image) override
    {
        memset(image, 0, 6);
        if (processor == pmconf::ProcessorKind::cpu80286) image[5] = 0xFF;
    }
    void load_gdtr(const uint8_t*) override { unexpected("load_gdtr"); }
    void load_idtr(const uint8_t*) override { unexpected("load_idtr"); }
    uint32_t read_cr0() override { unexpected("read_cr0"); }
    void write_cr0(uint32_t) override { unexpected("write_cr0"); }
    void far_jump(uint16_t) override { unexpected("far_jump"); }
    void load_segment(pmconf::SegmentRegister, uint16_t) override {}
    void clear_direction_flag() override {}
    bool push_sp_stores_decremented() override { return processor == pmconf::ProcessorKind::cpu8086; }

    pmconf::FarPointer continuation_address(pmconf::Continuation) override { return {0, 0}; }
    void breakpoint_and_resume(pmconf::Continuation) override { unexpected("breakpoint_and_resume"); }
    bool bios_watchdog_disable() override { return false; }
    pmconf::ClockTime bios_read_clock() override { return {0, 0, 0}; }
    pmconf::FarPointer dos_get_vector(uint8_t) override { return {0, 0}; }
    void dos_set_vector(uint8_t, pmconf::FarPointer) override { throw HardwareReached{}; }
    uint16_t ems_allocate_page() override { unexpected("ems"); }
    uint8_t ems_vcpi_check() override { unexpected("ems"); }
    void ems_release(uint16_t) override { unexpected("ems"); }
    pmconf::FarPointer tick_handler_address(uint16_t*, pmconf::FarPointer*) override
    {
        unexpected("tick_handler_address");
    }
    int dos_write(pmconf::DosHandle h, const void* buffer, uint16_t count) override
    {
        if (count == sizeof(AnalysisState) && pmconf::check_record(*static_cast<const AnalysisState*>(buffer),
                                                                   processor) != pmconf::RecordCheck::readable)
            abort();  // the analysis wrote a record that its reader refuses
        return FakeMachine::dos_write(h, buffer, count);
    }

private:
    [[noreturn]] static void unexpected(const char* what) { throw std::logic_error(std::string("unexpected ") + what); }

    uint8_t masks_[2] = {0xB8, 0xBD};
};

const std::string refusal_8086 = "PMCONF: protected mode not possible on 8086/8088 machines\r\n";
const std::string unreadable_text =
    "Error reading checkpoint file\r\nDelete __CFGCK.DAT and __CFGCK.NEW to start the analysis afresh\r\n";

bool fresh_state_now(const AnalysisState& s)
{
    AnalysisState fresh;
    pmconf::fresh_state(fresh);
    return memcmp(&fresh, &s, sizeof fresh) == 0;
}

uint8_t trial_of(const AnalysisState& s, uint8_t method)
{
    switch (method) {
    case pmconf::method_code9: return s.trial_code9;
    case pmconf::method_codeA: return s.trial_codeA;
    case pmconf::method_code9P: return s.trial_code9P;
    case pmconf::method_386: return s.trial_386;
    default: return 0xEE;
    }
}

// An entry the analysis can hand back: the A20 methods and the return method it
// found, each confirmed by its trial byte, with the flags that the method's
// safety checks asked for, this machine's checksum and nothing else; or a known
// machine's settings on this processor, kept by the verdict's record of the
// known-machine shortcut.
void expect_producible(const AnalysisState& s, const pmconf::MachineEntry& e, int16_t result, uint32_t checksum,
                       pmconf::ProcessorKind processor)
{
    if (s.resume_point == pmconf::phase_verdict && pmconf::is_known_machine_entry(e, processor) &&
        s.trial_386 == 0xFF && s.trial_code9 == 0xFF && s.enable_trials[0] == 0xFF) {
        if (memcmp(&e, &s.entry, sizeof e) != 0 || e.rom_checksum != checksum || result != 0) abort();
        return;
    }
    if (memcmp(&e, &s.entry, sizeof e) != 0 || e.rom_checksum != checksum || e.other_flags != 0 ||
        e.reserved_byte != 0 || e.reserved_word_1 != 0 || e.reserved_word_2 != 0)
        abort();
    using pmconf::first_searched_a20_method, pmconf::last_searched_a20_method, pmconf::method_none;
    bool complete = e.a20_enable_method != method_none && e.a20_disable_method != method_none &&
                    e.shutdown_method != method_none;
    if (result != (complete ? 0 : -1)) abort();
    if (e.a20_enable_method != method_none &&
        (e.a20_enable_method < first_searched_a20_method || e.a20_enable_method > last_searched_a20_method ||
         s.enable_trials[e.a20_enable_method - 1] != pmconf::worked))
        abort();
    if (e.a20_disable_method != method_none &&
        (e.a20_disable_method < first_searched_a20_method || e.a20_disable_method > last_searched_a20_method ||
         s.disable_trials[e.a20_disable_method - 1] != pmconf::worked))
        abort();
    if (e.shutdown_method == method_none) {
        if (e.shutdown_flags != 0) abort();
        return;
    }
    if (trial_of(s, e.shutdown_method) != pmconf::worked) abort();
    const uint8_t* safety = e.shutdown_method == pmconf::method_code9    ? s.safety_code9
                            : e.shutdown_method == pmconf::method_codeA  ? s.safety_codeA
                            : e.shutdown_method == pmconf::method_code9P ? s.safety_code9P
                                                                         : nullptr;
    if (e.shutdown_flags != (safety ? pmconf::safety_flags(safety) : 0)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMachine m;
    // The same ROM for every input: its checksum is taken once for all of them.
    static pmconf::BiosChecksum rom_checksum;
    const uint32_t checksum = rom_checksum.of(m);
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // This machine's record, so that an accepted one is resumed.
    if (bytes.size() >= 11) memcpy(&bytes[7], &checksum, sizeof checksum);
    // A byte behind the record is no part of the file: bit 0 puts the file in
    // the second name alone, bits 1 and 2 choose the processor. Without it the
    // processor is the one whose trials the record holds.
    constexpr size_t record_size = sizeof(AnalysisState);
    bool second_file_only = false;
    if (bytes.size() > record_size) {
        const uint8_t control = static_cast<uint8_t>(bytes[record_size]);
        bytes.erase(record_size, 1);
        second_file_only = control & 1;
        const pmconf::ProcessorKind kinds[] = {pmconf::ProcessorKind::cpu80286, pmconf::ProcessorKind::cpu80386,
                                               pmconf::ProcessorKind::cpu8086, pmconf::ProcessorKind::cpu80286};
        m.processor = kinds[(control >> 1) & 3];
    } else if (bytes.size() == record_size && static_cast<uint8_t>(bytes[40]) == pmconf::worked) {
        m.processor = pmconf::ProcessorKind::cpu80386;
    }
    m.files[second_file_only ? pmconf::checkpoint_new_file_name : pmconf::checkpoint_file_name] = bytes;

    const pmconf::AnalysisSettings quiet{false, false, false};
    const pmconf::MachineServices roles = m.roles();
    pmconf::AnalysisRun run(roles, quiet, rom_checksum);
    AnalysisState& state = run.state();
    pmconf::fresh_state(state);
    bool loaded = false;
    int code = -1;
    try {
        loaded = pmconf::read_checkpoint(run, m.processor);
    } catch (const ProgramExit& e) {
        code = e.code;
    }
    if (bytes.size() < record_size) {
        if (second_file_only || (code == 1 && m.printed == unreadable_text && !loaded)) return 0;
        abort();
    }
    if (bytes.size() > record_size) {  // never written so: refused under either name
        if (code == 1 && m.printed == unreadable_text && !loaded) return 0;
        abort();
    }
    AnalysisState record;
    memcpy(&record, bytes.data(), sizeof record);
    switch (pmconf::check_record(record, m.processor)) {
    case pmconf::RecordCheck::readable:
        if (code != -1 || !loaded || memcmp(&record, &state, sizeof record) != 0 ||
            m.files.count(pmconf::checkpoint_new_file_name) != 0)
            abort();
        break;
    case pmconf::RecordCheck::unknown_enable_method:
        if (code != 1 || m.printed != "_UNKNOWN_ A20 Enable method requested\r\n") abort();
        return 0;
    case pmconf::RecordCheck::unknown_disable_method:
        if (code != 1 || m.printed != "_UNKNOWN_ A20 Disable method requested\r\n") abort();
        return 0;
    default:
        if (code != 1 || m.printed != unreadable_text || fresh_state_now(state)) abort();
        return 0;
    }
    char comment[pmconf::comment_text_size];
    pmconf::comment_text(state.comment, comment);
    if (strlen(comment) > 80) abort();

    // The next run: the record resumed up to the first hardware access.
    m.printed.clear();
    m.keys = std::string(16, ' ');
    pmconf::AnalysisRequest request{roles, quiet, &rom_checksum, pmconf::MachineEntry{}, nullptr, 0};
    pmconf::MachineEntry entry;
    int16_t result = 99;
    try {
        pmconf::AnalysisResult r = pmconf::analyze_machine(request);
        result = r.code;
        entry = r.entry;
    } catch (const HardwareReached&) {
        return 0;
    } catch (const std::logic_error&) {
        return 0;
    } catch (const ProgramExit& e) {
        // Nothing but the hardware ends a resumed accepted record here, or the
        // refusal of an 8086 at the trials.
        if (m.processor == pmconf::ProcessorKind::cpu8086 && e.code == 1 && m.printed.size() >= refusal_8086.size() &&
            m.printed.compare(m.printed.size() - refusal_8086.size(), refusal_8086.size(), refusal_8086) == 0)
            return 0;
        abort();
    }
    expect_producible(state, entry, result, checksum, m.processor);
    return 0;
}
