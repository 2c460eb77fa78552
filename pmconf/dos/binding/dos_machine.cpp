// The machine services of pmconf on a real PC under DOS: each operation is one
// port access, far memory access, processor instruction or software interrupt.
// The operations C++ cannot express are small routines in cpu.asm.
//
// The program is a small-model .EXE (runtime/exe.ld): the code segment, and one
// data segment that is DS, ES and SS of the compiler's code. The analysis data
// lie at offset 0 of that data segment, so the data descriptor of the analysis
// has the very base that DS has. The analysis's own 512-byte stack is a segment
// of its own inside the data segment; the compiler's code keeps running on the
// program stack, so the stack operations of the analysis (SS, SP, pushes) work on
// a stack register pair of this binding, in machine memory at SS:SP like the
// processor's own.
#include <stdint.h>

#include "analysis/machine_services.h"
#include "analysis/state.h"
#include "bindings/key_reader.h"
#include "dos/binding/far_copy.h"
#include "platform/dosrt/dos.h"

extern "C" {
extern uint16_t program_code_segment;  // in the code segment (crt0.asm)
extern uint16_t program_data_segment;
void cpu_load_gdtr(const uint8_t* image);
void cpu_load_idtr(const uint8_t* image);
void cpu_store_idtr(uint8_t* image);
uint16_t cpu_store_msw();
void cpu_load_msw(uint16_t value);
uint32_t cpu_read_cr0();
void cpu_write_cr0(uint32_t value);
void cpu_far_jump(uint16_t code_segment);
uint16_t cpu_push_sp_stores_decremented();
void cpu_capture_registers(uint16_t out[8]);
void cpu_breakpoint_and_resume(uint16_t expected);
void cpu_set_tick_targets(uint16_t* counter, pmconf::FarPointer* chain);
uint16_t cpu_switch_series(uint16_t n, uint16_t a20_first, uint16_t stack_segment, uint16_t stack_pointer,
                           pmconf::AnalysisData* data, uint16_t* done);
void cpu_rom_checksum(uint16_t segment, uint16_t offset, uint16_t words, uint32_t* sum);
uint16_t cpu_rom_find(uint16_t segment, uint16_t from, uint16_t last, const uint8_t* needle, uint16_t length);
extern uint16_t cpu_code9_stack[2];  // SP, SS
extern char cpu_continuation_code9[];
extern char cpu_continuation_codeA[];
extern char cpu_continuation_touchdown[];
extern char cpu_tick_handler[];
}

namespace pmconf {
namespace {

constexpr uint8_t int_bios_system = 0x15;
constexpr uint8_t int_bios_clock = 0x1A;
constexpr uint8_t int_dos = 0x21;
constexpr uint8_t int_ems = 0x67;
constexpr uint16_t flags_interrupt = 0x0200;
constexpr int stdin_handle = 0;
constexpr uint16_t analysis_stack_bytes = 512;

__attribute__((section(".analysis_data"), aligned(16))) uint8_t analysis_area[analysis_data_size];
alignas(16) uint8_t analysis_stack[analysis_stack_bytes];

uint16_t offset_of(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

// Reads a word of the code segment: CS is readable in real and in protected mode.
uint16_t code_segment_word(const uint16_t& variable)
{
    uint16_t value;
    asm volatile("movw %%cs:(%1), %0" : "=r"(value) : "r"(static_cast<uint32_t>(offset_of(&variable))));
    return value;
}

uint16_t analysis_stack_segment()
{
    return static_cast<uint16_t>(code_segment_word(program_data_segment) + offset_of(analysis_stack) / 16);
}

uint16_t call(uint8_t number, DosRegs& r) { return dos_int(number, &r); }

bool stdin_is_file()
{
    uint16_t info = 0;
    return dos::device_info(stdin_handle, info) && (info & dos::device_is_character) == 0;
}

// A Ctrl-C among the keys of a redirected standard input, or their end, at a key
// or line read: the program ends as at a Ctrl-C, with "^C" and at once, with the
// status that the simulated PC gives too, and without DOS's break handler
// (INT 23h), which may wait at the keyboard: a program that calls it under
// DOSBox hangs the session.
[[noreturn]] void end_as_break()
{
    dos::print_char('^');
    dos::print_char('C');
    dos::print_char('\r');
    dos::print_char('\n');
    dos::terminate(status_break);
}

// The bytes of a redirected standard input.
class StdinBytes final : public KeySource {
public:
    int next_byte() override
    {
        uint8_t c;
        return dos::read(stdin_handle, &c, 1) == 1 ? c : end_of_keys;
    }
};

class DosMachine final : public PortServices,
                         public MemoryServices,
                         public ProcessorServices,
                         public StackServices,
                         public RestartServices,
                         public BiosServices,
                         public DosConsoleServices,
                         public DosFileServices,
                         public DosVectorServices,
                         public ExpandedMemoryServices,
                         public TimerHandlerServices {
public:
    // ---- ports -------------------------------------------------------------
    uint8_t port_in(uint16_t port) override
    {
        uint8_t value;
        asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
        return value;
    }
    void port_out(uint16_t port, uint8_t value) override { asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port)); }
    void io_delay(unsigned jumps) override
    {
        for (unsigned i = 0; i < jumps; ++i) asm volatile("jmp 1f\n1:");
    }

    // ---- memory ------------------------------------------------------------
    uint8_t read_byte(FarPointer at) override
    {
        uint8_t value;
        asm volatile(
            "pushw %%es\n\t"
            "movw %w1, %%es\n\t"
            "movb %%es:(%2), %0\n\t"
            "popw %%es"
            : "=q"(value)
            : "r"(at.segment), "r"(static_cast<uint32_t>(at.offset))
            : "memory");
        return value;
    }
    // One string move from the far block into the data segment.
    void read_bytes(FarPointer at, uint8_t* out, uint16_t count) override { copy_from_far(out, at, count); }
    // The ROM scans in 80286 code (rom_scan.asm): on an 80286 the compiler's
    // loops would run nearly every instruction through the invalid-opcode
    // handler.
    bool serve_rom_checksum(FarPointer from, uint16_t words, uint32_t& sum) override
    {
        cpu_rom_checksum(from.segment, from.offset, words, &sum);
        return true;
    }
    bool serve_search(FarPointer from, uint16_t last, const uint8_t* needle, uint16_t length, uint32_t& found) override
    {
        if (last == 0xFFFF) return false;  // beyond what the routine takes
        const uint16_t at = cpu_rom_find(from.segment, from.offset, last, needle, length);
        found = at == 0xFFFF ? 0x10000 : at;
        return true;
    }
    void write_byte(FarPointer at, uint8_t value) override
    {
        asm volatile(
            "pushw %%es\n\t"
            "movw %w0, %%es\n\t"
            "movb %2, %%es:(%1)\n\t"
            "popw %%es"
            :
            : "r"(at.segment), "r"(static_cast<uint32_t>(at.offset)), "q"(value)
            : "memory");
    }
    ProgramSegments program_segments() override
    {
        return ProgramSegments{code_segment_word(program_code_segment), code_segment_word(program_data_segment),
                               analysis_stack_segment()};
    }
    uint8_t* data_area() override { return analysis_area; }
    size_t data_area_size() override { return sizeof analysis_area; }

    // ---- processor ---------------------------------------------------------
    void disable_interrupts() override { asm volatile("cli" ::: "memory"); }
    void enable_interrupts() override { asm volatile("sti" ::: "memory"); }
    bool interrupts_enabled() override { return (flags_word() & flags_interrupt) != 0; }
    uint16_t store_msw() override { return cpu_store_msw(); }
    void load_msw(uint16_t value) override { cpu_load_msw(value); }
    void store_idtr(uint8_t image[6]) override
    {
        cpu_store_idtr(image);
#ifdef PMCONF_PROBE_AS_80286
        image[5] = 0xFF;  // the benchmark's peer: the top byte an 80286 stores
#endif
    }
    void load_gdtr(const uint8_t image[6]) override { cpu_load_gdtr(image); }
    void load_idtr(const uint8_t image[6]) override { cpu_load_idtr(image); }
    uint32_t read_cr0() override { return cpu_read_cr0(); }
    void write_cr0(uint32_t value) override { cpu_write_cr0(value); }
    void far_jump(uint16_t code_segment) override { cpu_far_jump(code_segment); }
    void load_segment(SegmentRegister reg, uint16_t value) override
    {
        // DS and ES are the processor's; the compiler's code relies on both having
        // the data segment's base, which the analysis's data descriptor has too.
        // A load of DS therefore loads ES as well: the return paths reload DS only,
        // and an ES left with a protected-mode selector would, once pushed and
        // popped in real mode, point elsewhere. SS is the analysis's stack register
        // of this binding (see the top).
        switch (reg) {
        case SegmentRegister::ds: asm volatile("movw %w0, %%ds\n\tmovw %w0, %%es" : : "r"(value) : "memory"); break;
        case SegmentRegister::es: asm volatile("movw %w0, %%es" : : "r"(value) : "memory"); break;
        case SegmentRegister::ss: stack_segment_ = value; break;
        }
    }
    void clear_direction_flag() override { asm volatile("cld" ::: "memory"); }

    uint16_t stack_pointer() override { return stack_pointer_; }
    void set_stack_pointer(uint16_t sp) override { stack_pointer_ = sp; }
    void push_word(uint16_t value) override
    {
        stack_pointer_ = static_cast<uint16_t>(stack_pointer_ - 2);
        write_word(FarPointer{stack_pointer_, stack_segment()}, value);
    }
    void push_all() override
    {
        uint16_t registers[8];
        cpu_capture_registers(registers);
        registers[3] = stack_pointer_;  // the push-all stores SP as it was before
        for (int i = 7; i >= 0; --i) push_word(registers[i]);
    }
    uint16_t flags_word() override
    {
        uint32_t flags;
        asm volatile("pushfl\n\tpopl %0" : "=r"(flags));
        return static_cast<uint16_t>(flags);
    }
    bool push_sp_stores_decremented() override { return cpu_push_sp_stores_decremented() != 0; }
    // The whole series in 80286 code (switch_series.asm) on the analysis stack;
    // a series leaves its stack pointer where it found it.
    SeriesProgress serve_switch_series(uint16_t n, bool a20_first) override
    {
        uint16_t done = 0;
        uint16_t stop = cpu_switch_series(n, a20_first ? 1 : 0, stack_segment(), stack_pointer_,
                                          reinterpret_cast<AnalysisData*>(analysis_area), &done);
        return SeriesProgress{done, static_cast<SeriesStop>(stop)};
    }

    FarPointer continuation_address(Continuation which) override
    {
        const char* label = cpu_continuation_code9;
        if (which == Continuation::codeA)
            label = cpu_continuation_codeA;
        else if (which == Continuation::touchdown)
            label = cpu_continuation_touchdown;
        return FarPointer{offset_of(label), code_segment_word(program_code_segment)};
    }
    void breakpoint_and_resume(Continuation expected) override
    {
        cpu_breakpoint_and_resume(static_cast<uint16_t>(expected));
        // The BIOS restart of code 9 loaded SS:SP from 40:67h and popped its
        // frame off the analysis stack: the stack register pair is where it
        // stopped, in real mode, as the processor's would be.
        if (expected == Continuation::code9) {
            stack_pointer_ = cpu_code9_stack[0];
            stack_segment_ = cpu_code9_stack[1];
        }
    }

    // ---- BIOS ----------------------------------------------------------------
    bool bios_watchdog_disable() override
    {
        DosRegs r{};
        r.eax = 0xC300;
        r.flags = dos::carry_flag;
        return (call(int_bios_system, r) & dos::carry_flag) == 0;
    }
    ClockTime bios_read_clock() override
    {
        DosRegs r{};
        r.eax = 0x0200;
        call(int_bios_clock, r);
        return ClockTime{static_cast<uint8_t>(r.ecx >> 8), static_cast<uint8_t>(r.ecx),
                         static_cast<uint8_t>(r.edx >> 8)};
    }

    // ---- DOS -----------------------------------------------------------------
    void dos_print(const char* text) override
    {
        // Function 09h ends at "$": the text goes in pieces, and a "$" of the
        // text itself as a single character.
        char piece[65];
        while (*text != '\0') {
            unsigned n = 0;
            while (text[n] != '\0' && text[n] != '$' && n < sizeof piece - 1) {
                piece[n] = text[n];
                ++n;
            }
            if (n == 0) {
                dos_print_char(*text++);
                continue;
            }
            piece[n] = '$';
            DosRegs r{};
            r.eax = 0x0900;
            r.edx = offset_of(piece);
            call(int_dos, r);
            text += n;
        }
    }
    void dos_print_char(char c) override { dos::print_char(c); }
    uint8_t dos_flush_and_read_key() override
    {
        // From a file, flushing would swallow the redirected keys: take the next
        // one, by the rule of key_reader.h.
        if (stdin_is_file()) {
            StdinBytes in;
            uint8_t key = 0;
            if (redirected_.read_key(in, key) != KeyRead::taken) end_as_break();
            dos_print_char(static_cast<char>(key));
            return key;
        }
        DosRegs r{};
        r.eax = 0x0C01;
        call(int_dos, r);
        return static_cast<uint8_t>(r.eax);
    }
    void dos_read_line(uint8_t* buffer) override
    {
        if (stdin_is_file()) {
            // Echoed as function 0Ah shows a typed line.
            StdinBytes in;
            KeyRead end = redirected_.read_line(in, buffer);
            for (unsigned i = 0; i < buffer[1]; ++i) dos::print_char(static_cast<char>(buffer[2 + i]));
            if (end != KeyRead::taken) end_as_break();
            if (buffer[0] != 0) dos::print_char('\r');
            return;
        }
        DosRegs r{};
        r.eax = 0x0A00;
        r.edx = offset_of(buffer);
        call(int_dos, r);
    }
    DosHandle dos_open_read(const char* name) override { return dos::open(name, dos::Access::read); }
    DosHandle dos_create(const char* name) override { return dos::create(name); }
    int dos_read(DosHandle h, void* buffer, uint16_t count) override { return dos::read(h, buffer, count); }
    int dos_write(DosHandle h, const void* buffer, uint16_t count) override { return dos::write(h, buffer, count); }
    bool dos_close(DosHandle h) override { return dos::close(h) == 0; }
    int dos_delete(const char* name) override { return dos::remove(name); }
    int dos_rename(const char* from, const char* to) override { return dos::rename(from, to); }
    bool dos_device_info(DosHandle h, uint16_t& info) override { return dos::device_info(h, info); }
    FarPointer dos_get_vector(uint8_t vector) override
    {
        DosRegs r{};
        r.eax = 0x3500u | vector;
        call(int_dos, r);
        return FarPointer{static_cast<uint16_t>(r.ebx), r.es};
    }
    void dos_set_vector(uint8_t vector, FarPointer handler) override
    {
        DosRegs r{};
        r.eax = 0x2500u | vector;
        r.edx = handler.offset;
        r.ds = handler.segment;
        call(int_dos, r);
    }
    [[noreturn]] void dos_exit(uint8_t return_code) override { dos::terminate(return_code); }

    // ---- expanded memory -----------------------------------------------------
    uint16_t ems_allocate_page() override
    {
        DosRegs r{};
        r.eax = 0x4300;
        r.ebx = 1;
        call(int_ems, r);
        return static_cast<uint16_t>(r.edx);
    }
    uint8_t ems_vcpi_check() override
    {
        DosRegs r{};
        r.eax = 0xDE00;
        call(int_ems, r);
        return static_cast<uint8_t>(r.eax >> 8);
    }
    void ems_release(uint16_t handle) override
    {
        DosRegs r{};
        r.eax = 0x4500;
        r.edx = handle;
        call(int_ems, r);
    }

    // ---- the timer-tick counter ------------------------------------------------
    FarPointer tick_handler_address(uint16_t* counter, FarPointer* chain) override
    {
        cpu_set_tick_targets(counter, chain);
        return FarPointer{offset_of(cpu_tick_handler), code_segment_word(program_code_segment)};
    }

private:
    uint16_t stack_segment() const { return stack_segment_ != 0 ? stack_segment_ : analysis_stack_segment(); }

    // 0: not yet loaded; the analysis stack segment is then assumed.
    uint16_t stack_segment_ = 0;
    uint16_t stack_pointer_ = analysis_stack_bytes;
    KeyReader redirected_;  // the keys and lines of a redirected standard input
};

constinit DosMachine the_machine;
constinit const MachineServices the_services = every_role_of(the_machine);

}  // namespace

const MachineServices& machine() { return the_services; }

}  // namespace pmconf
