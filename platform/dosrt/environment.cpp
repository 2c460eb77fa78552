// getenv: the program's DOS environment, the block whose segment the PSP holds
// at offset 2Ch: "NAME=value" texts, each ended by a zero byte, the last one
// followed by a second zero byte.
#include <stdint.h>
#include <stdlib.h>

#include "platform/dosrt/dos.h"

namespace {

constexpr uint16_t psp_environment = 0x2C;
// A block is at most 32 KB; a name or value beyond it is not looked at.
constexpr uint16_t environment_max = 0x8000;

uint8_t far_byte(uint16_t segment, uint16_t offset)
{
    uint8_t value;
    asm volatile(
        "movw %w1, %%fs\n\t"
        "movb %%fs:(%2), %0"
        : "=q"(value)
        : "r"(segment), "r"(uint32_t{offset})
        : "memory");
    return value;
}

uint16_t environment_segment()
{
    DosRegs r = {};
    r.eax = 0x6200;  // INT 21h function 62h: the PSP's segment in BX
    dos_int(0x21, &r);
    const uint16_t psp = static_cast<uint16_t>(r.ebx);
    return static_cast<uint16_t>(far_byte(psp, psp_environment) | far_byte(psp, psp_environment + 1) << 8);
}

// The value of the last lookup; a later call of getenv overwrites it.
char value_text[256];

}  // namespace

extern "C" char* getenv(const char* name)
{
    const uint16_t segment = environment_segment();
    if (segment == 0 || !name || !*name) return nullptr;
    uint16_t at = 0;
    while (at < environment_max && far_byte(segment, at) != 0) {
        // One "NAME=value" text from `at`.
        uint16_t i = 0;
        while (name[i] && at + i < environment_max && far_byte(segment, static_cast<uint16_t>(at + i)) == name[i]) ++i;
        at = static_cast<uint16_t>(at + i);
        const bool match = !name[i] && at < environment_max && far_byte(segment, at) == '=';
        if (match) {
            ++at;
            uint16_t n = 0;
            for (uint8_t c; at < environment_max && (c = far_byte(segment, at)) != 0; ++at) {
                if (n + 1u >= sizeof value_text) return nullptr;  // too long to be given whole
                value_text[n++] = static_cast<char>(c);
            }
            value_text[n] = 0;
            return value_text;
        }
        while (at < environment_max && far_byte(segment, at) != 0) ++at;
        ++at;
    }
    return nullptr;
}
