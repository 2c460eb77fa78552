// The analysis's only door to the machine: ports, memory, processor, BIOS, DOS and
// expanded memory, one interface per role. A simulated PC serves them on a
// development host; a real-mode DOS binding serves them on the target. This header must stay free of host headers and
// of the C++ library: it is compiled for both.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace pmconf {

// A real-mode address (segment:offset), or a selector:offset in protected mode.
struct FarPointer {
    uint16_t offset;
    uint16_t segment;
};

// The real-time clock as INT 1Ah AH = 02h returns it: BCD bytes.
struct ClockTime {
    uint8_t hours;
    uint8_t minutes;
    uint8_t seconds;
};

// A clock byte's two decimal digits (BCD), as a number, and back.
constexpr uint32_t from_bcd(uint8_t v) { return static_cast<uint32_t>((v >> 4) * 10 + (v & 0x0F)); }
constexpr uint8_t to_bcd(uint32_t v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }

// Real-mode segments of the analysis program: its code, its data (which holds the
// state record and the descriptor tables) and its own 512-byte stack.
struct ProgramSegments {
    uint16_t code;
    uint16_t data;
    uint16_t stack;
};

enum class SegmentRegister : uint8_t { ds, es, ss };

// The places at which the analysis resumes after a processor reset. Each has a
// fixed real-mode address in the analysis code segment (continuation_address).
enum class Continuation : uint8_t { code9, codeA, touchdown };

// How far a series that the machine serves itself came
// (ProcessorServices::serve_switch_series).
enum class SeriesStop : uint8_t {
    handed_back,             // the rest of the series is the engine's to order
    done,                    // every switch, then A20 off
    a20_not_enabled,         // A20 stayed off before switch `switches_done`
    unknown_enable_method,   // the entry's enable method is outside its table
    unknown_disable_method,  // the disable method of the end is outside its table
};
struct SeriesProgress {
    uint16_t switches_done;  // switches completed, both ways
    SeriesStop stop;
};

// DOS file handle; negative values are DOS error codes.
using DosHandle = int;
enum : int { dos_error_file_not_found = 2 };

// The machine as the analysis sees it: one small interface per role, each served
// by the part of a machine that owns it. A machine hands its roles out together
// (MachineServices below); a user of a few roles needs nothing of the others.
//
// The I/O ports.
class PortServices {
public:
    virtual uint8_t port_in(uint16_t port) = 0;
    virtual void port_out(uint16_t port, uint8_t value) = 0;
    // The I/O recovery pause: `jumps` short forward jumps (3, or 6 before the
    // first 8042 command).
    virtual void io_delay(unsigned jumps) = 0;
    // A write and its recovery pause: port_out, then io_delay(jumps).
    virtual void port_out_and_pause(uint16_t port, uint8_t value, unsigned jumps);

protected:
    ~PortServices() = default;
};

// Machine memory and the analysis program's segments.
class MemoryServices {
public:
    // Far accesses: segment * 16 + offset in real mode (A20 decides whether bit 20
    // reaches memory), selector base + offset in protected mode (the selector is
    // checked against the global descriptor table in memory).
    virtual uint8_t read_byte(FarPointer at) = 0;
    virtual void write_byte(FarPointer at, uint8_t value) = 0;
    // A word as two byte accesses, the low byte first at `at`, the high byte at
    // the next offset (which wraps inside the segment).
    virtual uint16_t read_word(FarPointer at);
    virtual void write_word(FarPointer at, uint16_t value);
    // count bytes from at on, as read_byte reads them one by one; the offsets
    // stay inside the segment (at.offset + count <= 10000h). A binding may copy
    // the whole block at once.
    virtual void read_bytes(FarPointer at, uint8_t* out, uint16_t count);
    // Scans of the ROM that a machine may carry out natively; the defaults
    // serve none (false), and the caller applies its own rule. The sum of
    // compute_bios_checksum's rule (probes.h) over `words` words from `from` on.
    virtual bool serve_rom_checksum(FarPointer from, uint16_t words, uint32_t& sum);
    // The first offset p in from..last - length + 1 at which the length bytes of
    // needle lie in at.segment (search_rom's search, bios_id.h), else 10000h;
    // 1 <= length, last < FFFFh.
    virtual bool serve_search(FarPointer from, uint16_t last, const uint8_t* needle, uint16_t length, uint32_t& found);
    // Reads a[i], then b[i], as read_byte reads them, for i = 0, 1, ... and
    // stops after the first pair that differs: returns that i, or count when
    // all pairs are equal. The offsets wrap inside their segments.
    virtual uint16_t first_difference(FarPointer a, FarPointer b, uint16_t count);

    // The analysis program's segments and the host view of its data segment:
    // data_area() points at offset 0 of the data segment, so the state record and
    // the descriptor tables are ordinary objects placed there, and their physical
    // address is data * 16 + their offset. The analysis needs the first
    // analysis_data_size bytes of it (state.h, about 2.4 KB), aligned to 2.
    virtual ProgramSegments program_segments() = 0;
    virtual uint8_t* data_area() = 0;
    virtual size_t data_area_size() = 0;

protected:
    ~MemoryServices() = default;
};

// The processor's flags, mode and registers.
class ProcessorServices {
public:
    virtual void disable_interrupts() = 0;
    virtual void enable_interrupts() = 0;
    virtual bool interrupts_enabled() = 0;
    virtual uint16_t store_msw() = 0;
    virtual void load_msw(uint16_t value) = 0;
    virtual void store_idtr(uint8_t image[6]) = 0;
    virtual void load_gdtr(const uint8_t image[6]) = 0;
    virtual void load_idtr(const uint8_t image[6]) = 0;
    // 80386 and later only.
    virtual uint32_t read_cr0() = 0;
    virtual void write_cr0(uint32_t value) = 0;
    // Far jump to the next instruction with a new code segment (a selector in
    // protected mode, a segment in real mode).
    virtual void far_jump(uint16_t code_segment) = 0;
    virtual void load_segment(SegmentRegister reg, uint16_t value) = 0;
    virtual void clear_direction_flag() = 0;
    // PUSH SP; POP: true when the pushed value was the already decremented SP
    // (8086 and 8088).
    virtual bool push_sp_stores_decremented() = 0;
    // A pause as long as this processor takes to count to 65536 `rounds` times.
    virtual void counting_pause(uint16_t rounds);
    // A whole series of switches (switch_engine.h) carried out by the machine
    // itself, by the engine's rules and from the state in the data area: each
    // switch A20 on (skipped for the first when !a20_first), protected mode and
    // the return by switch_method and switch_flags; after the last, A20 off. It
    // stops where the engine's rules call for the analysis (a message, the end
    // of the program) or for the engine's own primitives, and tells how far it
    // came. The default serves nothing: the engine orders the primitives.
    virtual SeriesProgress serve_switch_series(uint16_t n, bool a20_first);

protected:
    ~ProcessorServices() = default;
};

// The analysis stack, in machine memory at SS:SP. push_all stores the eight
// general registers as the push-all instruction does (DI lowest).
class StackServices {
public:
    virtual uint16_t stack_pointer() = 0;
    virtual void set_stack_pointer(uint16_t sp) = 0;
    virtual void push_word(uint16_t value) = 0;
    virtual void push_all() = 0;
    virtual uint16_t flags_word() = 0;

protected:
    ~StackServices() = default;
};

// The processor reset that the BIOS restart turns back into the analysis.
class RestartServices {
public:
    // The continuation's fixed address, for frames, 40:67h and the Touchdown patch.
    virtual FarPointer continuation_address(Continuation which) = 0;
    // Executes the breakpoint interrupt that the reset methods end with, and the
    // halt loop behind it. With a limit-0 interrupt table the processor shuts down,
    // the motherboard resets it and the BIOS restart follows the machine's rules.
    // Returns only when execution arrived at `expected` in real mode with the stack
    // that the continuation expects (code 9 and 9P: SS:SP back where they were when
    // protected mode was entered, so the frame must be built on that stack); any
    // other outcome leaves the machine hung, and the call never returns.
    virtual void breakpoint_and_resume(Continuation expected) = 0;

protected:
    ~RestartServices() = default;
};

// BIOS services.
class BiosServices {
public:
    // INT 15h AX = C300h with carry set before the call; true when carry came back
    // clear.
    virtual bool bios_watchdog_disable() = 0;
    // INT 1Ah AH = 02h.
    virtual ClockTime bios_read_clock() = 0;

protected:
    ~BiosServices() = default;
};

// DOS's console and the end of the program.
class DosConsoleServices {
public:
    virtual void dos_print(const char* text) = 0;  // AH = 09h, text without its "$"
    virtual void dos_print_char(char c) = 0;       // AH = 02h
    // AX = 0C01h: empty the type-ahead, read one key with echo. Ctrl-C (and the end
    // of the keyboard input) ends the program as DOS's break handling does.
    virtual uint8_t dos_flush_and_read_key() = 0;
    // AH = 0Ah: buffer[0] capacity, buffer[1] receives the count, then the text
    // and its carriage return.
    virtual void dos_read_line(uint8_t* buffer) = 0;
    [[noreturn]] virtual void dos_exit(uint8_t return_code) = 0;  // AH = 4Ch

protected:
    ~DosConsoleServices() = default;
};

// DOS's files and devices.
class DosFileServices {
public:
    virtual DosHandle dos_open_read(const char* name) = 0;                       // AX = 3D00h
    virtual DosHandle dos_create(const char* name) = 0;                          // AH = 3Ch, CX = 0
    virtual int dos_read(DosHandle h, void* buffer, uint16_t count) = 0;         // AH = 3Fh
    virtual int dos_write(DosHandle h, const void* buffer, uint16_t count) = 0;  // AH = 40h
    virtual bool dos_close(DosHandle h) = 0;                                     // AH = 3Eh
    // 0 or a negated DOS error code. DOS refuses to delete a read-only file or
    // anything that is not a file, and to rename onto a name that exists.
    virtual int dos_delete(const char* name) = 0;                  // AH = 41h
    virtual int dos_rename(const char* from, const char* to) = 0;  // AH = 56h
    // AX = 4400h; false when the call failed.
    virtual bool dos_device_info(DosHandle h, uint16_t& info) = 0;

protected:
    ~DosFileServices() = default;
};

// DOS's interrupt vectors.
class DosVectorServices {
public:
    virtual FarPointer dos_get_vector(uint8_t vector) = 0;                // AH = 35h
    virtual void dos_set_vector(uint8_t vector, FarPointer handler) = 0;  // AH = 25h

protected:
    ~DosVectorServices() = default;
};

// Expanded memory (INT 67h).
class ExpandedMemoryServices {
public:
    virtual uint16_t ems_allocate_page() = 0;       // AH = 43h, BX = 1: handle in DX
    virtual uint8_t ems_vcpi_check() = 0;           // AX = DE00h: returns AH
    virtual void ems_release(uint16_t handle) = 0;  // AH = 45h

protected:
    ~ExpandedMemoryServices() = default;
};

// The timer-tick counter of the safety check.
class TimerHandlerServices {
public:
    // The address of the analysis's vector-08h handler. While it is installed,
    // every timer interrupt delivered through it adds 1 to *counter unless it holds
    // FFFFh, then continues at the far pointer *chain (the previous handler).
    // Both point into the data area (a real-mode handler reaches them through the
    // data segment); the counter is an aligned word.
    virtual FarPointer tick_handler_address(uint16_t* counter, FarPointer* chain) = 0;

protected:
    ~TimerHandlerServices() = default;
};

inline void ProcessorServices::counting_pause(uint16_t rounds)
{
    volatile uint32_t counter = 0;
    for (uint16_t round = 0; round < rounds; ++round)
        for (uint32_t i = 0; i < 65536; ++i) counter = i;
    (void)counter;
}

inline SeriesProgress ProcessorServices::serve_switch_series(uint16_t, bool)
{
    return SeriesProgress{0, SeriesStop::handed_back};
}

inline void PortServices::port_out_and_pause(uint16_t port, uint8_t value, unsigned jumps)
{
    port_out(port, value);
    io_delay(jumps);
}

inline uint16_t MemoryServices::read_word(FarPointer at)
{
    uint16_t low = read_byte(at);
    at.offset = static_cast<uint16_t>(at.offset + 1);
    return static_cast<uint16_t>(low | (read_byte(at) << 8));
}

inline void MemoryServices::read_bytes(FarPointer at, uint8_t* out, uint16_t count)
{
    for (uint16_t i = 0; i < count; ++i)
        out[i] = read_byte(FarPointer{static_cast<uint16_t>(at.offset + i), at.segment});
}

inline bool MemoryServices::serve_rom_checksum(FarPointer, uint16_t, uint32_t&) { return false; }

inline bool MemoryServices::serve_search(FarPointer, uint16_t, const uint8_t*, uint16_t, uint32_t&) { return false; }

inline uint16_t MemoryServices::first_difference(FarPointer a, FarPointer b, uint16_t count)
{
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t x = read_byte(FarPointer{static_cast<uint16_t>(a.offset + i), a.segment});
        if (x != read_byte(FarPointer{static_cast<uint16_t>(b.offset + i), b.segment})) return i;
    }
    return count;
}

inline void MemoryServices::write_word(FarPointer at, uint16_t value)
{
    write_byte(at, static_cast<uint8_t>(value));
    at.offset = static_cast<uint16_t>(at.offset + 1);
    write_byte(at, static_cast<uint8_t>(value >> 8));
}

// The roles one machine hands out. A role a machine does not serve is null (a
// test's stand-in serves only what its test needs).
struct MachineServices {
    PortServices* ports;
    MemoryServices* memory;
    ProcessorServices* processor;
    StackServices* stack;
    RestartServices* restart;
    BiosServices* bios;
    DosConsoleServices* console;
    DosFileServices* files;
    DosVectorServices* vectors;
    ExpandedMemoryServices* ems;
    TimerHandlerServices* timer;
};

// Every role from one object that serves them all.
template <class Machine> constexpr MachineServices every_role_of(Machine& m)
{
    return MachineServices{&m, &m, &m, &m, &m, &m, &m, &m, &m, &m, &m};
}

// The machine this process runs on: the simulated PC on a host, the real one on DOS.
const MachineServices& machine();

}  // namespace pmconf
