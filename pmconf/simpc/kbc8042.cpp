// The 8042 keyboard controller.
#include "simpc/kbc8042.h"

namespace simpc {

uint8_t Kbc8042::port_read(uint16_t port)
{
    // Reads 14h when idle and 16h while a byte is still being taken. With never_accepts the full
    // bit stays set for good.
    if (port == KBC_STATUS_COMMAND)
        return static_cast<uint8_t>(KBC_STR_SYSTEM | KBC_STR_UNLOCKED | (busy() ? KBC_STR_IBF : 0));
    return 0x00;  // no key data is ever waiting
}

void Kbc8042::port_write(uint16_t port, uint8_t value)
{
    if (!take_byte()) return;
    if (port == KBC_STATUS_COMMAND)
        command(value);
    else
        data(value);
}

// A byte written while the input buffer is still full is lost (counted): the
// controller goes on with the byte it has not taken yet.
bool Kbc8042::take_byte()
{
    if (busy()) {
        ++lost_;
        return false;
    }
    ++taken_;
    // Writes to either port share this one deadline. With accept_us = 10, a byte 9 us later is
    // lost and one at 10 us is taken.
    busy_until_ = machine_.now() + microseconds(profile_.accept_us);
    return true;
}

void Kbc8042::command(uint8_t value)
{
    // A new command cancels a D1h still waiting for its data byte; only D1h itself sets the flag
    // again.
    expect_output_port_ = false;
    switch (static_cast<KbcCommand>(value)) {
    case KbcCommand::write_output_port: expect_output_port_ = true; break;
    case KbcCommand::pulse:
        // Under KbcA20::after_pulse the value written earlier takes effect only now, and a second
        // pulse finds nothing held.
        if (output_port_held_) {
            output_port_held_ = false;
            output_port_ = held_output_port_;
            gate_.drive(A20Gate::kbc_output_port, (output_port_ & KBC_OUT_A20) != 0);
        }
        // Revival comes before the pulse's own effect, so a profile whose pulse kills the keyboard
        // still leaves it dead.
        if (profile_.after_output_port == StepEffect::kill_keyboard_until_pulse) machine_.set_keyboard_dead(false);
        step_effect(profile_.after_pulse, "the FFh pulse command");
        break;
    case KbcCommand::pulse_reset:
        machine_.unexpected_reset("the 8042 pulsed the processor's reset line (command FEh)");
        break;
    default: break;
    }
}

void Kbc8042::data(uint8_t value)
{
    if (!expect_output_port_) return;  // a byte for the keyboard: no keyboard command matters here
    expect_output_port_ = false;
    apply_output_port(value);
    step_effect(profile_.after_output_port, "the output-port write (command D1h)");
}

void Kbc8042::apply_output_port(uint8_t value)
{
    switch (profile_.a20) {
    case KbcA20::output_port:
        output_port_ = value;
        gate_.drive(A20Gate::kbc_output_port, (value & KBC_OUT_A20) != 0);
        break;
    case KbcA20::after_pulse:
        held_output_port_ = value;
        output_port_held_ = true;
        break;
    case KbcA20::ignored:
        // Stores the other bits but keeps the old A20 bit, and the gate is not driven: DFh written
        // over DDh leaves DDh.
        output_port_ = static_cast<uint8_t>((value & ~KBC_OUT_A20) | (output_port_ & KBC_OUT_A20));
        break;
    }
    // Looks at the byte written, not the stored port, so a clear bit 0 resets at once even when
    // the value is only held for a pulse.
    if (!(value & KBC_OUT_RESET))
        machine_.unexpected_reset("the 8042 output port was written with bit 0 clear, which resets the processor");
}

void Kbc8042::step_effect(StepEffect effect, const char* step)
{
    switch (effect) {
    case StepEffect::none: break;
    case StepEffect::hang:
        machine_.hang(std::string("the keyboard controller locked up the machine after ") + step);
        break;
    case StepEffect::kill_keyboard:
    case StepEffect::kill_keyboard_until_pulse: machine_.set_keyboard_dead(true); break;
    }
}

}  // namespace simpc
