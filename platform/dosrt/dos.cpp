// INT 21h services of the DOS runtime.
#include "platform/dosrt/dos.h"

namespace dos {
namespace {

constexpr uint8_t int_dos = 0x21;

uint32_t offset_of(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Calls function ah (with al) and gives AX, or the negated error code on carry.
long call(DosRegs& r, uint8_t ah, uint8_t al)
{
    r.eax = static_cast<uint32_t>(ah) << 8 | al;
    dos_int(int_dos, &r);
    if (r.flags & carry_flag) return -static_cast<long>(r.eax & 0xFFFF);
    return static_cast<long>(r.eax & 0xFFFF);
}

}  // namespace

int open(const char* name, Access access)
{
    DosRegs r{};
    r.edx = offset_of(name);
    return static_cast<int>(call(r, 0x3D, static_cast<uint8_t>(access)));
}

int create(const char* name)
{
    DosRegs r{};
    r.edx = offset_of(name);
    r.ecx = 0;
    return static_cast<int>(call(r, 0x3C, 0));
}

int create_new(const char* name)
{
    DosRegs r{};
    r.edx = offset_of(name);
    r.ecx = 0;
    return static_cast<int>(call(r, 0x5B, 0));
}

int read(int handle, void* buffer, uint16_t count)
{
    DosRegs r{};
    r.ebx = static_cast<uint32_t>(handle);
    r.ecx = count;
    r.edx = offset_of(buffer);
    return static_cast<int>(call(r, 0x3F, 0));
}

int write(int handle, const void* buffer, uint16_t count)
{
    DosRegs r{};
    r.ebx = static_cast<uint32_t>(handle);
    r.ecx = count;
    r.edx = offset_of(buffer);
    return static_cast<int>(call(r, 0x40, 0));
}

int close(int handle)
{
    DosRegs r{};
    r.ebx = static_cast<uint32_t>(handle);
    long result = call(r, 0x3E, 0);
    return result < 0 ? static_cast<int>(result) : 0;
}

long seek(int handle, long offset, uint8_t whence)
{
    DosRegs r{};
    r.ebx = static_cast<uint32_t>(handle);
    auto value = static_cast<uint32_t>(offset);
    r.ecx = value >> 16;
    r.edx = value & 0xFFFF;
    long result = call(r, 0x42, whence);
    if (result < 0) return result;
    long position = static_cast<long>((r.edx & 0xFFFF) << 16 | (r.eax & 0xFFFF));
    // Positions beyond 2 GB cannot be told from errors; DOS files stay far below.
    return position < 0 ? -0x19 : position;
}

int remove(const char* name)
{
    DosRegs r{};
    r.edx = offset_of(name);
    long result = call(r, 0x41, 0);
    return result < 0 ? static_cast<int>(result) : 0;
}

int rename(const char* from, const char* to)
{
    DosRegs r{};
    r.edx = offset_of(from);  // DS:DX
    r.edi = offset_of(to);    // ES:DI, ES the data segment
    long result = call(r, 0x56, 0);
    return result < 0 ? static_cast<int>(result) : 0;
}

bool true_name(const char* name, char* out)
{
    DosRegs r{};
    r.esi = offset_of(name);  // DS:SI
    r.edi = offset_of(out);   // ES:DI, ES the data segment
    return call(r, 0x60, 0) >= 0;
}

bool device_info(int handle, uint16_t& info)
{
    DosRegs r{};
    r.ebx = static_cast<uint32_t>(handle);
    if (call(r, 0x44, 0x00) < 0) return false;
    info = static_cast<uint16_t>(r.edx);
    return true;
}

void print_char(char c)
{
    DosRegs r{};
    r.edx = static_cast<uint8_t>(c);
    call(r, 0x02, 0);
}

namespace {
uint16_t held_blocks[max_blocks];  // 0: no block
}  // namespace

bool allocate_block(uint16_t paragraphs, uint16_t& segment)
{
    int free_entry = 0;
    while (free_entry < max_blocks && held_blocks[free_entry] != 0) ++free_entry;
    if (free_entry == max_blocks || paragraphs == 0) return false;
    DosRegs r{};
    r.ebx = paragraphs;
    long got = call(r, 0x48, 0);
    if (got <= 0) return false;
    segment = static_cast<uint16_t>(got);
    held_blocks[free_entry] = segment;
    return true;
}

void release_block(uint16_t segment)
{
    for (uint16_t& held : held_blocks) {
        if (held == segment && segment != 0) {
            DosRegs r{};
            r.es = segment;
            call(r, 0x49, 0);
            held = 0;
        }
    }
}

void terminate(uint8_t return_code)
{
    // DOS would also free the blocks of an ending program; they go back here
    // on every way out, whoever ends the program.
    for (uint16_t held : held_blocks) release_block(held);
    DosRegs r{};
    call(r, 0x4C, return_code);
    for (;;) asm volatile("hlt");
}

}  // namespace dos
