// One slot of the kernel's machine database: how this machine switches A20 and
// returns from protected mode, and every value its fields hold. Its 16 bytes are
// a file format (packed, little-endian, as the target processor stores them).
// The driver, the analysis, pmdb and the DOS tools all take the entry from here.
#pragma once

#include <stdint.h>

namespace pmconf {

struct __attribute__((packed)) MachineEntry {
    uint8_t a20_enable_method;  // an A20 method; free_slot in a free slot; method_none when none was found
    uint8_t a20_disable_method;
    uint8_t shutdown_method;  // the return method from protected mode
    uint16_t shutdown_flags;  // the precautions around the switch (below)
    uint16_t other_flags;     // further machine traits (below)
    uint32_t rom_checksum;    // bios_checksum of the machine
    uint8_t reserved_byte;    // never set by the configurator: zero when analysed, else carried along
    uint16_t reserved_word_1;
    uint16_t reserved_word_2;
};

static_assert(sizeof(MachineEntry) == 16, "a database slot is 16 bytes");
static_assert(__builtin_offsetof(MachineEntry, shutdown_flags) == 3);
static_assert(__builtin_offsetof(MachineEntry, other_flags) == 5);
static_assert(__builtin_offsetof(MachineEntry, rom_checksum) == 7);
static_assert(__builtin_offsetof(MachineEntry, reserved_byte) == 11);
static_assert(__builtin_offsetof(MachineEntry, reserved_word_2) == 14);

// Any of the three method bytes: the analysis found no working method.
constexpr uint8_t method_none = 0xFF;

// A20 methods (a20_enable_method, a20_disable_method).
enum : uint8_t {
    a20_kbc_with_pulse = 1,  // 8042: command D1h, the output port value, then command FFh
    a20_kbc = 2,             // 8042: command D1h and the output port value, without the FFh command
    a20_port_92 = 3,         // system control port 92h: bit 1 set, or cleared
    a20_port_f2 = 4,         // enable: 00h to port F2h; disable: no action
    a20_off_by_itself = 7,   // disable only: no action (accepted when applied, never searched)
};
// The methods that the searches try, from the lowest code to the highest.
constexpr uint8_t first_searched_a20_method = a20_kbc_with_pulse;
constexpr uint8_t last_searched_a20_method = a20_port_f2;

// Whether a code is in the enable (disable) method table; method_none is.
constexpr bool is_enable_method(uint8_t code)
{
    return (code >= first_searched_a20_method && code <= last_searched_a20_method) || code == method_none;
}
constexpr bool is_disable_method(uint8_t code) { return is_enable_method(code) || code == a20_off_by_itself; }

// Return methods from protected mode (shutdown_method).
enum : uint8_t {
    method_code9 = 1,
    method_codeA = 2,
    method_code9P = 3,
    method_386 = 4,
    method_touchdown = 5,  // timed, never chosen
};

// Shutdown flags (shutdown_flags).
enum : uint16_t {
    keep_8259_masks = 0x0002,
    mask_all_lines = 0x0004,
    save_coprocessor = 0x0008,
};

// Other flags (other_flags): the first kind of Vectra is the one machine with a trait.
enum : uint16_t {
    first_vectra_trait = 0x0008,
};

// Byte 0 of a free slot: 0 never names an A20 method.
constexpr uint8_t free_slot = 0;
constexpr bool is_free_slot(const MachineEntry& slot) { return slot.a20_enable_method == free_slot; }

}  // namespace pmconf
