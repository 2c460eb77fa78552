// A20 gate methods: applying them, probing the wrap-around at 1 MB, and the
// searches that try each method once with a checkpoint before it.
#include "a20.h"

#include "checkpoint_file.h"
#include "machine_services.h"
#include "prompts.h"
#include "state.h"

namespace pmconf {

namespace {

// The 8042 keyboard controller and the other A20 gates.
enum : uint16_t {
    kbc_data = 0x60,
    kbc_status = 0x64,    // read: status, write: command
    system_control_a = 0x92,
    port_f2 = 0xF2,
};
enum : uint8_t {
    kbc_input_full = 0x02,         // status bit: the controller takes no byte
    kbc_write_output = 0xD1,       // command: next data byte is the output port
    kbc_pulse_none = 0xFF,         // command: pulse no output line
    kbc_output_a20_on = 0xDF,
    kbc_output_a20_off = 0xDD,
    system_control_a20 = 0x02,     // port 92h bit 1
};

bool kbc_wait()
{
    MachineServices& m = machine();
    for (uint32_t i = 0; i < kbc_wait_limit; ++i)
        if ((m.port_in(kbc_status) & kbc_input_full) == 0)
            return true;
    return false;
}

void set_port92(bool on)
{
    MachineServices& m = machine();
    uint8_t v = m.port_in(system_control_a);
    m.io_delay(3);
    v = on ? static_cast<uint8_t>(v | system_control_a20) : static_cast<uint8_t>(v & ~system_control_a20);
    m.port_out(system_control_a, v);
}

[[noreturn]] void unknown_method(const char* message)
{
    machine().dos_print(message);
    machine().dos_exit(1);
    __builtin_unreachable();
}

enum : uint8_t { disable_never = 7 };  // no action: A20 goes off by itself, or never

void apply_enable(uint8_t method)
{
    switch (method) {
    case 1: kbc_write_output_port(kbc_output_a20_on, true); break;
    case 2: kbc_write_output_port(kbc_output_a20_on, false); break;
    case 3: set_port92(true); break;
    case 4: machine().port_out(port_f2, 0x00); break;
    default: unknown_enable_method();
    }
}

void apply_disable(uint8_t method)
{
    switch (method) {
    case 1: kbc_write_output_port(kbc_output_a20_off, true); break;
    case 2: kbc_write_output_port(kbc_output_a20_off, false); break;
    case 3: set_port92(false); break;
    case 4:
    case disable_never: break;  // the machine turns A20 off by itself, or never
    default: unknown_disable_method();
    }
}

// Applies a method with interrupts off and probes until A20 is in the wanted state.
bool apply_and_wait(bool enable, uint8_t method)
{
    MachineServices& m = machine();
    bool interrupts_were_on = m.interrupts_enabled();
    m.disable_interrupts();
    if (enable)
        apply_enable(method);
    else
        apply_disable(method);
    bool reached = false;
    for (uint32_t i = 0; i < a20_probe_limit && !reached; ++i)
        reached = a20_is_on() == enable;
    if (interrupts_were_on)
        m.enable_interrupts();
    return reached;
}

bool try_enable()
{
    if (a20_is_on()) {
        machine().dos_print("A20 was already enabled, so test is meaningless\r\n");
        return false;
    }
    if (!a20_enable())
        return false;
    machine().dos_print("A20 enabled");
    ask_space_bar();
    return true;
}

bool try_disable()
{
    ensure_a20_on();
    if (!a20_disable())
        return false;
    machine().dos_print("A20 disabled now");
    ask_space_bar();
    return true;
}

// One search: each method not yet tried gets a checkpoint, then its trial.
uint8_t search(uint8_t trials[4], uint8_t& method_in_use, bool (*attempt)())
{
    for (uint8_t m : a20_search_order) {
        uint8_t& trial = trials[m - 1];
        if (trial != not_tried)
            continue;
        trial = unconfirmed;
        write_checkpoint();
        method_in_use = m;
        if (attempt()) {
            trial = worked;
            return m;
        }
    }
    return method_none;
}

}  // namespace

const uint8_t a20_search_order[4] = {2, 1, 3, 4};

void unknown_enable_method()
{
    unknown_method("_UNKNOWN_ A20 Enable method requested\r\n");
}

void unknown_disable_method()
{
    unknown_method("_UNKNOWN_ A20 Disable method requested\r\n");
}

bool is_enable_method(uint8_t code)
{
    return (code >= 1 && code <= 4) || code == method_none;
}

bool is_disable_method(uint8_t code)
{
    return (code >= 1 && code <= 4) || code == disable_never || code == method_none;
}

bool a20_is_on()
{
    MachineServices& m = machine();
    // Vectors 08h to 0Bh at 000020h, and the same place plus 1 MB, which wraps
    // around to them while A20 is off.
    for (uint16_t i = 0; i < 16; ++i) {
        uint8_t low = m.read_byte(FarPointer{static_cast<uint16_t>(0x0020 + i), 0x0000});
        uint8_t high = m.read_byte(FarPointer{static_cast<uint16_t>(0x0030 + i), 0xFFFF});
        if (low != high)
            return true;
    }
    return false;
}

bool a20_enable()
{
    return apply_and_wait(true, state().enable_method);
}

bool a20_disable()
{
    return apply_and_wait(false, state().disable_method);
}

bool ensure_a20_on()
{
    if (a20_is_on())
        return true;
    AnalysisState& s = state();
    s.enable_method = s.entry.a20_enable_method;
    if (a20_enable())
        return true;
    machine().dos_print("Cannot enable A20, so cannot test disable\r\n");
    return false;
}

void kbc_write_output_port(uint8_t value, bool with_pulse)
{
    MachineServices& m = machine();
    if (!kbc_wait())
        return;
    m.io_delay(6);
    m.port_out(kbc_status, kbc_write_output);
    if (!kbc_wait())
        return;
    m.io_delay(3);
    m.port_out(kbc_data, value);
    if (!kbc_wait())
        return;
    if (with_pulse) {
        m.port_out(kbc_status, kbc_pulse_none);
        kbc_wait();
    }
}

void find_enable_method()
{
    AnalysisState& s = state();
    uint8_t found = search(s.enable_trials, s.enable_method, try_enable);
    if (found != method_none)
        s.entry.a20_enable_method = found;
}

void find_disable_method()
{
    AnalysisState& s = state();
    uint8_t found = search(s.disable_trials, s.disable_method, try_disable);
    if (found != method_none)
        s.entry.a20_disable_method = found;
}

}  // namespace pmconf
