// The DOS and BIOS calls of the runtime and of the machine binding: one software
// interrupt with a register record (dosint.asm), and the INT 21h services built
// on it. Real mode only.
#pragma once

#include <stdint.h>

struct DosRegs {
    uint32_t eax, ebx, ecx, edx, esi, edi;
    uint16_t flags;  // in: bit 0 = carry set before the call; out: the flags after it
    uint16_t es;     // in: 0 = the program's data segment
    uint16_t ds;     // in: 0 = the program's data segment
};

extern "C" uint16_t dos_int(uint8_t number, DosRegs* regs);

namespace dos {

constexpr uint16_t carry_flag = 0x0001;

// Access codes of function 3Dh.
enum class Access : uint8_t { read = 0x00, write = 0x01, read_write = 0x02 };

// DOS error codes that the runtime tells apart.
enum class Error : uint16_t {
    file_not_found = 0x02,
    path_not_found = 0x03,
    too_many_open_files = 0x04,
    access_denied = 0x05,
};

// Handles, counts and positions are >= 0; a failure is the negated DOS error code.
int open(const char* name, Access access);                  // 3Dh
int create(const char* name);                               // 3Ch, normal attributes
int create_new(const char* name);                           // 5Bh: fails when the name exists
int read(int handle, void* buffer, uint16_t count);         // 3Fh
int write(int handle, const void* buffer, uint16_t count);  // 40h
int close(int handle);                                      // 3Eh: 0 or -error
long seek(int handle, long offset, uint8_t whence);         // 42h
int remove(const char* name);                               // 41h: 0 or -error
int rename(const char* from, const char* to);               // 56h: 0 or -error
// 60h: the fully qualified name DOS resolves name to, in capitals; out holds
// true_name_max bytes.
constexpr uint16_t true_name_max = 128;
bool true_name(const char* name, char* out);
bool device_info(int handle, uint16_t& info);  // 4400h
void print_char(char c);                       // 02h
// Memory blocks of their own outside the program's segments: true with the
// block's segment (48h); released by release_block (49h), and any still held
// by terminate, before the program ends. At most max_blocks are held at once.
constexpr int max_blocks = 4;
bool allocate_block(uint16_t paragraphs, uint16_t& segment);
void release_block(uint16_t segment);
// Releases the blocks still held, then ends the program (4Ch).
[[noreturn]] void terminate(uint8_t return_code);

// Bit 7 of the device information: the handle is a character device.
constexpr uint16_t device_is_character = 0x0080;

}  // namespace dos
