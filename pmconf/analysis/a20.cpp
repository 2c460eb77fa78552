// A20 gate methods: applying them, probing the wrap-around at 1 MB, and the
// searches that try each method once with a checkpoint before it.
#include "analysis/a20.h"

#include "analysis/checkpoint_file.h"
#include "analysis/hw_8042.h"
#include "analysis/hw_port92.h"
#include "analysis/prompts.h"
#include "analysis/run_context.h"

namespace pmconf {

namespace {

// Reads the port first and writes it back with only the A20 bit changed, because the other bits of
// port 92h have uses of their own, a reset of the machine among them.
void set_port92(PortServices& ports, bool on)
{
    uint8_t v = ports.port_in(system_control_a);
    ports.io_delay(3);
    v = on ? static_cast<uint8_t>(v | system_control_a20) : static_cast<uint8_t>(v & ~system_control_a20);
    ports.port_out(system_control_a, v);
}

// The gate routines, one for each method of each kind.
void enable_a20_kbc_with_pulse(PortServices& ports) { kbc_write_output_port(ports, kbc_output_a20_on, true); }
void enable_a20_kbc(PortServices& ports) { kbc_write_output_port(ports, kbc_output_a20_on, false); }
void enable_a20_port_92(PortServices& ports) { set_port92(ports, true); }
void enable_a20_port_f2(PortServices& ports) { ports.port_out(port_f2, 0x00); }
void disable_a20_kbc_with_pulse(PortServices& ports) { kbc_write_output_port(ports, kbc_output_a20_off, true); }
void disable_a20_kbc(PortServices& ports) { kbc_write_output_port(ports, kbc_output_a20_off, false); }
void disable_a20_port_92(PortServices& ports) { set_port92(ports, false); }

// a20_off_by_itself has no case here, so as an enable method it takes the default, which does not
// return.
void apply_enable(AnalysisRun& run, uint8_t method)
{
    PortServices& ports = run.ports();
    switch (method) {
    case a20_kbc_with_pulse: enable_a20_kbc_with_pulse(ports); break;
    case a20_kbc: enable_a20_kbc(ports); break;
    case a20_port_92: enable_a20_port_92(ports); break;
    case a20_port_f2: enable_a20_port_f2(ports); break;
    default: unknown_enable_method(run.console());
    }
}

// Port F2h is written only to enable. As a disable method it sends nothing, and apply_and_wait
// succeeds only if a probe finds A20 off anyway.
void apply_disable(AnalysisRun& run, uint8_t method)
{
    PortServices& ports = run.ports();
    switch (method) {
    case a20_kbc_with_pulse: disable_a20_kbc_with_pulse(ports); break;
    case a20_kbc: disable_a20_kbc(ports); break;
    case a20_port_92: disable_a20_port_92(ports); break;
    case a20_port_f2:
    case a20_off_by_itself: break;  // the machine turns A20 off by itself, or never
    default: unknown_disable_method(run.console());
    }
}

// Applies a method with interrupts off and probes until A20 is in the wanted state.
bool apply_and_wait(AnalysisRun& run, bool enable, uint8_t method)
{
    ProcessorServices& cpu = run.processor();
    // Remembered so that a caller who came with interrupts off does not get them back on.
    bool interrupts_were_on = cpu.interrupts_enabled();
    cpu.disable_interrupts();
    if (enable)
        apply_enable(run, method);
    else
        apply_disable(run, method);
    bool reached = false;
    // The gate may take a while to follow, so this polls up to 65,536 times and stops at the first
    // match. It cannot tell what caused the state: if A20 already was as wanted, the first probe
    // succeeds whatever the method did.
    for (uint32_t i = 0; i < a20_probe_limit && !reached; ++i) reached = a20_is_on(run.memory()) == enable;
    if (interrupts_were_on) cpu.enable_interrupts();
    return reached;
}

bool try_enable(AnalysisRun& run)
{
    // With A20 already on, apply_and_wait would report success for any method, so the trial proves
    // nothing and does not count as working.
    if (a20_is_on(run.memory())) {
        run.console().dos_print("A20 was already enabled, so test is meaningless\r\n");
        return false;
    }
    if (!a20_enable(run)) return false;
    run.console().dos_print("A20 enabled");
    ask_space_bar(run.console());
    return true;
}

bool try_disable(AnalysisRun& run)
{
    ensure_a20_on(run);
    if (!a20_disable(run)) return false;
    run.console().dos_print("A20 disabled now");
    ask_space_bar(run.console());
    return true;
}

// One search: each method not yet tried gets a checkpoint, then its trial.
uint8_t search(AnalysisRun& run, uint8_t trials[4], uint8_t& method_in_use, bool (*attempt)(AnalysisRun&))
{
    for (uint8_t m : a20_search_order) {
        // Method codes start at 1: method 1 has its record in trials[0], method 4 in trials[3].
        uint8_t& trial = trials[m - 1];
        if (trial != not_tried) continue;
        // Marked before the checkpoint is written, so a trial that hangs the machine is already on
        // record as begun. A search that starts from that record skips the method instead of
        // hanging again.
        trial = unconfirmed;
        write_checkpoint(run);
        // This refers to the state's enable_method or disable_method, which the attempt reads, so
        // it must be set before the call. After a failed search it still holds the last method
        // tried.
        method_in_use = m;
        if (attempt(run)) {
            trial = worked;
            return m;
        }
    }
    return method_none;
}

}  // namespace

const uint8_t a20_search_order[4] = {a20_kbc, a20_kbc_with_pulse, a20_port_92, a20_port_f2};

void unknown_enable_method(DosConsoleServices& console) { fail(console, "_UNKNOWN_ A20 Enable method requested\r\n"); }

void unknown_disable_method(DosConsoleServices& console)
{
    fail(console, "_UNKNOWN_ A20 Disable method requested\r\n");
}

bool a20_is_on(MemoryServices& memory)
{
    // The high pointer is FFFFh * 16 + 0030h = 100020h, exactly 1 MB above 000020h. A difference
    // at index 0 to 15 means two separate places, so A20 is on; 16 equal bytes count as off.
    return memory.first_difference(a20_probe_low, a20_probe_high, a20_probe_bytes) < a20_probe_bytes;
}

bool a20_enable(AnalysisRun& run) { return apply_and_wait(run, true, run.state().enable_method); }

bool a20_disable(AnalysisRun& run) { return apply_and_wait(run, false, run.state().disable_method); }

bool ensure_a20_on(AnalysisRun& run)
{
    if (a20_is_on(run.memory())) return true;
    AnalysisState& s = run.state();
    // Replaces whatever method a search left in the state with the entry's own. A code there that
    // apply_enable does not know ends the program.
    s.enable_method = s.entry.a20_enable_method;
    if (a20_enable(run)) return true;
    cannot_enable_a20(run.console());
    return false;
}

void cannot_enable_a20(DosConsoleServices& console)
{
    console.dos_print("Cannot enable A20, so cannot test disable\r\n");
}

void find_enable_method(AnalysisRun& run)
{
    AnalysisState& s = run.state();
    uint8_t found = search(run, s.enable_trials, s.enable_method, try_enable);
    // When no trial worked, the entry's byte stays as it was. That also keeps an earlier result,
    // since search skips methods already marked as worked.
    if (found != method_none) s.entry.a20_enable_method = found;
}

void find_disable_method(AnalysisRun& run)
{
    AnalysisState& s = run.state();
    uint8_t found = search(run, s.disable_trials, s.disable_method, try_disable);
    if (found != method_none) s.entry.a20_disable_method = found;
}

}  // namespace pmconf
