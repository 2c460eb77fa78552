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

// The environment does not change while a program runs: each value found is
// copied once, with its name, and getenv gives that copy from then on, so a text
// it gave stays as it was (one caller keeps the call log's path while another
// asks for the screen file's).
struct Found {
    Found* next;
    char* name;
    char* value;
};
Found* found = nullptr;

char* copy_of(const char* text, size_t length)
{
    char* copy = static_cast<char*>(malloc(length + 1));
    if (!copy) return nullptr;
    for (size_t i = 0; i < length; ++i) copy[i] = text[i];
    copy[length] = 0;
    return copy;
}

size_t length_of(const char* text)
{
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

bool same(const char* a, const char* b)
{
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// The value of `name` in the environment block, into `out` (out_size bytes); false
// when it is not there or does not fit.
bool look_up(const char* name, char* out, size_t out_size)
{
    const uint16_t segment = environment_segment();
    if (segment == 0) return false;
    uint16_t at = 0;
    while (at < environment_max && far_byte(segment, at) != 0) {
        // One "NAME=value" text from `at`.
        uint16_t i = 0;
        while (name[i] && at + i < environment_max && far_byte(segment, static_cast<uint16_t>(at + i)) == name[i]) ++i;
        at = static_cast<uint16_t>(at + i);
        const bool match = !name[i] && at < environment_max && far_byte(segment, at) == '=';
        if (match) {
            ++at;
            size_t n = 0;
            for (uint8_t c; at < environment_max && (c = far_byte(segment, at)) != 0; ++at) {
                if (n + 1 >= out_size) return false;  // too long to be given whole
                out[n++] = static_cast<char>(c);
            }
            out[n] = 0;
            return true;
        }
        while (at < environment_max && far_byte(segment, at) != 0) ++at;
        ++at;
    }
    return false;
}

}  // namespace

extern "C" char* getenv(const char* name)
{
    if (!name || !*name) return nullptr;
    for (Found* f = found; f; f = f->next)
        if (same(f->name, name)) return f->value;
    char value[256];
    if (!look_up(name, value, sizeof value)) return nullptr;
    Found* f = static_cast<Found*>(malloc(sizeof(Found)));
    if (!f) return nullptr;
    f->name = copy_of(name, length_of(name));
    f->value = copy_of(value, length_of(value));
    if (!f->name || !f->value) {
        free(f->name);
        free(f->value);
        free(f);
        return nullptr;
    }
    f->next = found;
    found = f;
    return f->value;
}
