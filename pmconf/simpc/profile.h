// A machine profile: everything that makes one simulated PC differ from another.
// Devices read their behaviour from here; nothing in a device asks which machine
// it is part of.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace simpc {

enum class CpuType : uint8_t { i8086, i80286, i80386 };

// What a step of a device does to the machine besides its normal effect.
enum class StepEffect : uint8_t {
    none,
    hang,                       // the machine stops responding at once
    kill_keyboard,              // the keyboard delivers no key any more
    kill_keyboard_until_pulse,  // the keyboard is dead until the next 8042 FFh pulse
};

// How the 8042's output-port bit 1 reaches the A20 gate.
enum class KbcA20 : uint8_t {
    output_port,  // applied as soon as the data byte after D1h is taken
    after_pulse,  // held until the FFh pulse command
    ignored,      // the A20 line is not wired to the 8042
};

// The two ways a BIOS unwinds the stack frame of shutdown code 09h.
enum class Code9Unwind : uint8_t {
    standard,  // two words, pop-all, interrupt return
    split,     // one word, pop-all, two words, interrupt return
};

enum class ExpandedMemory : uint8_t { none, without_vcpi, with_vcpi };

struct KbcProfile {
    uint32_t accept_us = 12;     // time the controller needs to take a byte
    bool never_accepts = false;  // input buffer full for ever
    KbcA20 a20 = KbcA20::output_port;
    StepEffect after_output_port = StepEffect::none;
    StepEffect after_pulse = StepEffect::none;
};

struct RestartProfile {
    bool honours_code9 = true;
    bool honours_codeA = true;
    Code9Unwind code9_unwind = Code9Unwind::standard;
    bool enables_interrupts = false;          // an STI window during the restart
    std::optional<uint8_t> sets_master_mask;  // the restart writes this to port 21h
    std::optional<uint8_t> sets_slave_mask;   // and this to port A1h
    bool touchdown = false;                   // ROM reads F8000h/FE000h redirect the reset jump
    uint16_t touchdown_segment = 0x7000;      // where the redirected reset jump goes
    uint32_t reset_us = 160;                  // shutdown to the BIOS's dispatch
    uint32_t code9_us = 40;                   // the code-9 path after the dispatch
    uint32_t codeA_us = 25;                   // the code-A path after the dispatch
};

struct RomProfile {
    std::string image;  // path of a ROM image file; empty: built from the fields below
    std::string id_text = "Simulated AT BIOS Version 3.10";
    uint16_t reset_offset = 0xE05B;  // the far jump at FFFF0h
    uint16_t reset_segment = 0xF000;
    uint8_t model = 0xFC;                // FFFFEh
    std::string date = "01/10/84";       // FFFF5h
    std::optional<uint8_t> vectra_kind;  // "HP" at F00F8h and this byte at F0063h
    uint32_t seed = 286;                 // filler of the rest of the ROM
};

// The defaults are the catalogue's at286.
struct MachineProfile {
    std::string name = "at286";
    std::string description = "80286 AT compatible, 8 MHz";
    CpuType cpu = CpuType::i80286;
    uint32_t mhz = 8;
    uint32_t extended_kb = 1024;  // memory above 1 MB
    bool ps2 = false;             // INT 15h C300h returns with carry clear
    bool virtual_8086 = false;    // a memory manager runs DOS in virtual-8086 mode
    ExpandedMemory ems = ExpandedMemory::none;
    bool port92 = false;
    StepEffect after_port92_write = StepEffect::none;
    bool port_f2 = false;        // writing 00h to port F2h switches A20 on
    uint8_t master_mask = 0xB8;  // 8259 masks as DOS leaves them
    uint8_t slave_mask = 0xBD;
    uint32_t key_ms = 400;                                                   // simulated time a user takes for a key
    uint8_t clock_hours = 0x10, clock_minutes = 0x00, clock_seconds = 0x00;  // BCD, at power-on
    KbcProfile kbc;
    RestartProfile restart;
    RomProfile rom;
};

// A profile that cannot be used; the message names the source and the field.
class ProfileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a TOML profile. `source` names the text in messages (a file name, or
// "catalogue profile at286"). Fields missing from the text keep their defaults.
MachineProfile parse_profile(std::string_view toml_text, const std::string& source);
MachineProfile load_profile_file(const std::string& path);

// A catalogue name or a path to a TOML file (anything with a '/' or ending in ".toml").
MachineProfile resolve_profile(const std::string& name_or_path);

}  // namespace simpc
