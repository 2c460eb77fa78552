// One slot of the kernel's machine database: how this machine switches A20 and
// returns from protected mode. Its 16 bytes are a file format (packed,
// little-endian, as the target processor stores them).
#pragma once

#include <stdint.h>

namespace pmconf {

struct __attribute__((packed)) MachineEntry {
    uint8_t a20_enable_method;  // 0 marks a free slot; FFh none found
    uint8_t a20_disable_method;
    uint8_t shutdown_method;  // return method from protected mode
    uint16_t shutdown_flags;  // 0002h keep 8259 masks, 0004h mask all lines, 0008h save coprocessor
    uint16_t other_flags;
    uint32_t rom_checksum;  // bios_checksum of the machine
    uint8_t reserved_byte;  // never set by the configurator
    uint16_t reserved_word_1;
    uint16_t reserved_word_2;
};

static_assert(sizeof(MachineEntry) == 16, "a database slot is 16 bytes");
static_assert(__builtin_offsetof(MachineEntry, shutdown_flags) == 3);
static_assert(__builtin_offsetof(MachineEntry, other_flags) == 5);
static_assert(__builtin_offsetof(MachineEntry, rom_checksum) == 7);
static_assert(__builtin_offsetof(MachineEntry, reserved_byte) == 11);
static_assert(__builtin_offsetof(MachineEntry, reserved_word_2) == 14);

}  // namespace pmconf
