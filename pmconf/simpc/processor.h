// The processor: real, protected and virtual-8086 mode, the interrupt and
// direction flags, the machine status word (control register 0 on an 80386),
// the descriptor table registers, the segment registers with their descriptor
// caches, the stack at SS:SP in memory, and the rules of the instructions the
// analysis executes. In protected mode every far access, segment load and far
// jump is checked against the global descriptor table in memory
// (descriptor_table.*). Each
// instruction costs its cycles on the board's clock; what stops the machine
// goes to the board's hang.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "analysis/machine_services.h"
#include "simpc/board.h"
#include "simpc/descriptor_table.h"
#include "simpc/memory.h"
#include "simpc/profile.h"
#include "simpc/program_layout.h"

namespace simpc {

enum : uint32_t {
    MSW_PE = 0x0001,  // protection enable
    MSW_MP = 0x0002,
    MSW_TS = 0x0008,
};
enum : uint16_t { FLAGS_RESERVED = 0x0002, FLAGS_IF = 0x0200, FLAGS_DF = 0x0400, FLAGS_8086_HIGH = 0xF000 };

// The stack as it was at a moment the processor remembers.
struct StackMark {
    uint16_t ss = 0;
    uint16_t sp = 0;
};

// The processor serves the memory, processor and stack roles of the machine
// services: every far access goes through its segmentation.
class Processor final : public pmconf::MemoryServices, public pmconf::ProcessorServices, public pmconf::StackServices {
public:
    // A memory manager running DOS in virtual-8086 mode has set the
    // protection-enable bit before the program starts.
    Processor(CpuType type, bool virtual_8086, PhysicalMemory& memory, Clock& clock, Board& board,
              const OperationCosts& cost);

    CpuType type() const { return type_; }
    // Protected-mode addressing and protection checks (not in virtual-8086 mode).
    bool protected_mode() const { return protected_; }
    bool virtual_8086() const { return v86_; }
    const SegmentCache& cs() const { return cs_; }
    const SegmentCache& ss() const { return ss_; }
    const TableRegister& idtr() const { return idtr_; }

    // ---- the instructions the analysis executes ---------------------------------
    void disable_interrupts() override  // CLI
    {
        clock_.advance(cost_.flag);
        interrupt_flag_ = false;
    }
    void enable_interrupts() override  // STI
    {
        set_interrupt_flag(true);
        clock_.advance(cost_.flag);
    }
    bool interrupts_enabled() override { return interrupt_flag_; }
    uint16_t store_msw() override;                    // SMSW
    void load_msw(uint16_t value) override;           // LMSW: sets PE but cannot clear it
    void store_idtr(uint8_t image[6]) override;       // SIDT
    void load_gdtr(const uint8_t image[6]) override;  // LGDT, 16-bit operand size: a 24-bit base
    void load_idtr(const uint8_t image[6]) override;  // LIDT
    uint32_t read_cr0() override;                     // MOV from CR0 (80386)
    void write_cr0(uint32_t value) override;          // MOV to CR0 (80386)
    void far_jump(uint16_t segment) override          // JMP FAR to the next instruction
    {
        if (!clock_.advance_unwatched(cost_.far_jump)) [[unlikely]]
            far_jump_watched(segment);
        else
            far_jump_after_advance(segment);
    }
    void far_jump_after_advance(uint16_t segment)
    {
        if (!protected_) {
            cs_ = real_segment(segment);
            return;
        }
        const DecodedDescriptor* d = descriptors_.decoded(segment);
        if (d && d->fault[static_cast<unsigned>(Use::code)] == SegmentFault::none)
            cs_ = d->c;
        else
            protected_far_jump(segment);
    }
    void load_segment(pmconf::SegmentRegister reg, uint16_t value) override
    {
        if (!clock_.advance_unwatched(protected_ ? cost_.segment_load : cost_.real_segment_load)) [[unlikely]]
            load_segment_watched(reg, value);
        else
            load_segment_after_advance(reg, value);
    }
    void load_segment_after_advance(pmconf::SegmentRegister reg, uint16_t value)
    {
        SegmentCache& target = segment_register(reg);
        if (!protected_) {
            target = real_segment(value);
            return;
        }
        Use use = reg == pmconf::SegmentRegister::ss ? Use::stack : Use::data_read;
        const DecodedDescriptor* d = descriptors_.decoded(value);
        if (d && d->fault[static_cast<unsigned>(use)] == SegmentFault::none)
            target = d->c;
        else
            protected_load_segment(reg, value);
    }
    void clear_direction_flag() override  // CLD
    {
        clock_.advance(cost_.flag);
        direction_flag_ = false;
    }
    uint16_t stack_pointer() override { return sp_; }
    void set_stack_pointer(uint16_t sp) override  // MOV SP
    {
        clock_.advance(cost_.flag);
        sp_ = sp;
    }
    void push_word(uint16_t value) override  // PUSH
    {
        clock_.advance(cost_.push);
        push(value);
    }
    void push_all() override;        // PUSHA
    uint16_t flags_word() override;  // PUSHF
    bool push_sp_stores_decremented() override { return type_ == CpuType::i8086; }
    // The machine times the instructions behind its services only; the
    // program's own counting, like the rest of its code, takes no simulated time.
    void counting_pause(uint16_t) override {}
    // A byte through segment:offset (real, virtual-8086 mode) or selector:offset
    // (protected mode); a protection fault stops the machine.
    uint8_t read_byte(pmconf::FarPointer at) override
    {
        if (!clock_.advance_unwatched(cost_.memory)) [[unlikely]]
            return read_byte_watched(at);
        return read_after_advance(at);
    }
    uint8_t read_after_advance(pmconf::FarPointer at)
    {
        if (!protected_) return memory_.read((uint32_t{at.segment} << 4) + at.offset);
        const DecodedDescriptor* d = descriptors_.decoded(at.segment);
        if (d && d->allows(Access::read, at.offset)) return memory_.read(d->c.base + at.offset);
        return read_protected(at);
    }
    // Bytes in a row, each read (and timed) as read_byte reads it; in real mode
    // at once while all their time passes unwatched.
    void read_bytes(pmconf::FarPointer at, uint8_t* out, uint16_t count) override
    {
        if (!protected_ && at.offset + count <= 0x10000u && clock_.fits_unwatched(count * cost_.memory)) {
            memory_.read_block(real_address(at), out, count);
            clock_.elapse(count * cost_.memory);
            return;
        }
        for (uint16_t i = 0; i < count; ++i) out[i] = read_byte({static_cast<uint16_t>(at.offset + i), at.segment});
    }
    // A word (two byte accesses) and the pairs of a comparison. Where the
    // bytes are plain RAM through a segment that allows them and all their time
    // passes before the board must look at the machine, they are reached at
    // once; else byte by byte. Either way every access acts and costs as
    // read_byte and write_byte.
    uint16_t read_word(pmconf::FarPointer at) override
    {
        const DecodedDescriptor* d;
        const uint8_t* p = word_in_ram(at, Access::read, d);
        if (!p) [[unlikely]]
            return read_word_alone(at);
        clock_.elapse(2 * cost_.memory);
        return static_cast<uint16_t>(p[0] | p[1] << 8);
    }
    void write_word(pmconf::FarPointer at, uint16_t value) override
    {
        const DecodedDescriptor* d;
        uint8_t* p = word_in_ram(at, Access::write, d);
        if (!p) [[unlikely]]
            return write_word_alone(at, value);
        clock_.elapse(2 * cost_.memory);
        p[0] = static_cast<uint8_t>(value);
        // The low byte may have rewritten the descriptor the high byte goes through.
        if (d && static_cast<size_t>(p - d->bytes) < 8) [[unlikely]]
            return write_high_byte_alone(at, value);
        p[1] = static_cast<uint8_t>(value >> 8);
    }
    // The first pair at once (the usual answer), the rest out of line.
    uint16_t first_difference(pmconf::FarPointer a, pmconf::FarPointer b, uint16_t count) override
    {
        if (count && !protected_ && clock_.fits_unwatched(2 * cost_.memory)) {
            const uint8_t* x = memory_.plain_ram(real_address(a), 1);
            const uint8_t* y = memory_.plain_ram(real_address(b), 1);
            if (x && y && *x != *y) {
                clock_.elapse(2 * cost_.memory);
                return 0;
            }
        }
        return first_difference_alone(a, b, count);
    }
    void write_byte(pmconf::FarPointer at, uint8_t value) override
    {
        if (!clock_.advance_unwatched(cost_.memory)) [[unlikely]]
            write_byte_watched(at, value);
        else
            write_after_advance(at, value);
    }
    void write_after_advance(pmconf::FarPointer at, uint8_t value)
    {
        if (!protected_) {
            memory_.write((uint32_t{at.segment} << 4) + at.offset, value);
            return;
        }
        const DecodedDescriptor* d = descriptors_.decoded(at.segment);
        if (d && d->allows(Access::write, at.offset))
            memory_.write(d->c.base + at.offset, value);
        else
            write_protected(at, value);
    }
    // The analysis program's segments as DOS loaded it, and the host view of its data segment.
    pmconf::ProgramSegments program_segments() override
    {
        return {ProgramLayout::code_segment, ProgramLayout::data_segment, ProgramLayout::stack_segment};
    }
    uint8_t* data_area() override
    {
        return memory_.host(uint32_t{ProgramLayout::data_segment} << 4, ProgramLayout::data_size);
    }
    size_t data_area_size() override { return ProgramLayout::data_size; }

    // INT n to a real-mode service (DOS, the BIOS, the memory manager): in
    // protected mode the analysis's interrupt table shuts the processor down,
    // and in real mode a table whose limit does not cover the vector does the same.
    void software_interrupt(uint8_t vector, const char* service);
    // INT 3 with the analysis's empty interrupt table: returns when the
    // processor shut down, as the reset methods mean it to.
    void breakpoint_shutdown();

    // ---- what the board and the BIOS do to it --------------------------------------
    // The state after the processor's reset line: real mode, interrupts off, CS F000h.
    void reset();
    // The reset vector's instruction, as the first fetch after a reset sees it.
    void fetch_reset_instruction(uint8_t code[5]) const;
    // A hardware interrupt about to be taken: in protected mode it shuts the
    // processor down (a hang).
    void check_hardware_interrupt(uint8_t vector);
    // Enters the real-mode handler of `vector`: the table's limit is checked,
    // flags, CS and IP go on the stack, interrupts are disabled. Returns the
    // handler from the vector table.
    pmconf::FarPointer enter_interrupt(uint8_t vector);
    // The handler's interrupt return: the stack and the flags as they were.
    void return_from_interrupt();
    // The real-mode vector table's entry for `vector`, through the table register.
    pmconf::FarPointer real_mode_vector(uint8_t vector) const;

    // The registers as DOS starts a program: real mode (or virtual-8086 mode),
    // interrupts enabled.
    void start_program(uint16_t code, uint16_t data, uint16_t stack, uint16_t sp);
    // Real-mode register loads of the BIOS's restart code.
    void set_real_stack(uint16_t ss, uint16_t sp)
    {
        ss_ = real_segment(ss);
        sp_ = sp;
    }
    void set_real_code_segment(uint16_t cs) { cs_ = real_segment(cs); }
    uint16_t pop_word()  // POP, without the instruction's time (the BIOS's own code)
    {
        uint16_t v;
        if (const uint8_t* p = sp_ != 0xFFFF ? memory_.conventional(stack_address(sp_), 2) : nullptr)
            v = static_cast<uint16_t>(p[0] | p[1] << 8);
        else
            v = static_cast<uint16_t>(memory_.read(stack_address(sp_)) |
                                      memory_.read(stack_address(static_cast<uint16_t>(sp_ + 1))) << 8);
        sp_ = static_cast<uint16_t>(sp_ + 2);
        return v;
    }
    void pop_all();                      // POPA: DI first, the stored SP discarded
    void restore_flags(uint16_t flags);  // IF and DF from a flags word
    void set_interrupt_flag(bool on)     // the BIOS's own STI, without the instruction's time
    {
        interrupt_flag_ = on;
        if (on) board_.interrupts_changed();
    }

    // The stack when protected mode was last entered.
    StackMark protected_entry() const { return protected_entry_; }

    // A protection fault: the general-protection exception shuts the processor
    // down or would run a handler the simulated PC does not have; either way a hang.
    [[noreturn]] void fault(const std::string& what);
    // Whether an exception with this vector shuts the processor down; when a
    // handler would run instead, `why` says where.
    bool exception_shuts_down(uint8_t vector, std::string& why) const;
    // The same without the reason.
    bool shuts_down(uint8_t vector) const;

private:
    using SegmentFault = DescriptorTable::SegmentFault;
    using Use = DescriptorTable::Use;
    using DecodedDescriptor = DescriptorTable::DecodedDescriptor;

    // What an instruction needs; an instruction this processor or this mode
    // lacks stops the machine.
    enum : uint8_t { needs_286 = 1, needs_386 = 2, privileged = 4 };
    void require_instruction(const char* instruction, uint8_t needs)
    {
        if (needs & refused_) [[unlikely]]
            refuse_instruction(instruction, needs);
    }
    [[noreturn]] void refuse_instruction(const char* instruction, uint8_t needs);
    // Whether the real-mode vector table's limit covers `vector` (the 8086 has no limit).
    bool vector_in_table(uint8_t vector) const { return type_ == CpuType::i8086 || vector * 4u + 3 <= idtr_.limit; }
    void set_cr0(uint32_t value);
    void set_gdtr(TableRegister t)
    {
        gdtr_ = t;
        descriptors_.table_register_loaded();
    }
    void push(uint16_t value)
    {
        sp_ = static_cast<uint16_t>(sp_ - 2);
        if (uint8_t* p = sp_ != 0xFFFF ? memory_.conventional(stack_address(sp_), 2) : nullptr) {
            p[0] = static_cast<uint8_t>(value);
            p[1] = static_cast<uint8_t>(value >> 8);
            return;
        }
        memory_.write(stack_address(sp_), static_cast<uint8_t>(value));
        memory_.write(stack_address(static_cast<uint16_t>(sp_ + 1)), static_cast<uint8_t>(value >> 8));
    }
    void update_mode() { protected_ = (cr0_ & MSW_PE) && !v86_; }
    // After the type or virtual-8086 mode is set.
    void update_refusals()
    {
        refused_ = static_cast<uint8_t>((type_ == CpuType::i8086 ? needs_286 : 0) |
                                        (type_ != CpuType::i80386 ? needs_386 : 0) | (v86_ ? privileged : 0));
    }
    SegmentCache& segment_register(pmconf::SegmentRegister reg)
    {
        switch (reg) {
        case pmconf::SegmentRegister::ds: return ds_;
        case pmconf::SegmentRegister::es: return es_;
        case pmconf::SegmentRegister::ss: break;
        }
        return ss_;
    }
    // The protected-mode loads whose descriptor is not decoded yet, or faults.
    [[gnu::noinline]] void protected_far_jump(uint16_t segment);
    [[gnu::noinline]] void protected_load_segment(pmconf::SegmentRegister reg, uint16_t value);
    static SegmentCache real_segment(uint16_t value) { return SegmentCache{value, uint32_t{value} << 4, 0xFFFF, 0x93}; }
    // A protected-mode selector's descriptor for a segment register or an
    // access, into `c`; on a fault `c` is unusable.
    // Physical address of selector:offset in protected mode, into `address`.
    SegmentFault protected_address(uint16_t selector, uint16_t offset, Access use, uint32_t& address, SegmentCache& c)
    {
        SegmentFault f = descriptors_.look_up(selector, use == Access::write ? Use::data_write : Use::data_read, c);
        if (f != SegmentFault::none) return f;
        bool inside = (c.access & DESC_CODE) || !(c.access & DESC_EXPAND_DOWN) ? offset <= c.limit : offset > c.limit;
        if (!inside) return SegmentFault::beyond_limit;
        address = c.base + offset;
        return SegmentFault::none;
    }
    // Physical address of seg:offset (real mode, virtual-8086 mode) or of
    // selector:offset (protected mode); a fault stops the machine.
    uint32_t linear(pmconf::FarPointer at, Access use, const char* what)
    {
        if (!protected_) return (uint32_t{at.segment} << 4) + at.offset;
        const DecodedDescriptor* d = descriptors_.decoded(at.segment);
        if (d && d->allows(use, at.offset)) return d->c.base + at.offset;
        return protected_linear(at, use, what);
    }
    [[gnu::noinline]] uint32_t protected_linear(pmconf::FarPointer at, Access use, const char* what);
    static uint32_t real_address(pmconf::FarPointer at) { return (uint32_t{at.segment} << 4) + at.offset; }
    // The host bytes of the word at `at` when both lie in RAM below the ROM, the
    // segment allows them (`d`: its decoded descriptor in protected mode, else
    // null) and their time passes unwatched; else null.
    uint8_t* word_in_ram(pmconf::FarPointer at, Access use, const DecodedDescriptor*& d)
    {
        d = nullptr;
        if (at.offset == 0xFFFF || !clock_.fits_unwatched(2 * cost_.memory)) return nullptr;
        if (!protected_) return memory_.conventional(real_address(at), 2);
        d = descriptors_.decoded(at.segment);
        if (!d || !d->allows_word(use, at.offset)) return nullptr;
        return memory_.conventional(d->c.base + at.offset, 2);
    }
    // The same one byte at a time; a comparison in plain RAM at once.
    [[gnu::noinline]] uint16_t read_word_alone(pmconf::FarPointer at);
    [[gnu::noinline]] void write_word_alone(pmconf::FarPointer at, uint16_t value);
    [[gnu::noinline]] void write_high_byte_alone(pmconf::FarPointer at, uint16_t value);
    [[gnu::noinline]] uint16_t first_difference_alone(pmconf::FarPointer a, pmconf::FarPointer b, uint16_t count);
    // The cold paths, out of line so that the common ones stay leaves.
    // An instruction whose time reaches the moment the board looks at the machine.
    [[gnu::noinline]] void far_jump_watched(uint16_t segment);
    [[gnu::noinline]] void load_segment_watched(pmconf::SegmentRegister reg, uint16_t value);
    [[gnu::noinline]] uint8_t read_byte_watched(pmconf::FarPointer at);
    [[gnu::noinline]] void write_byte_watched(pmconf::FarPointer at, uint8_t value);
    [[gnu::noinline]] uint8_t read_protected(pmconf::FarPointer at);
    [[gnu::noinline]] void write_protected(pmconf::FarPointer at, uint8_t value);
    [[noreturn]] void access_fault(const char* what, SegmentFault f, pmconf::FarPointer at, const SegmentCache& c);
    uint32_t stack_address(uint16_t offset) const { return ss_.base + offset; }

    CpuType type_;
    bool v86_ = false;
    PhysicalMemory& memory_;
    Clock& clock_;
    Board& board_;
    const OperationCosts cost_;
    uint32_t cr0_ = 0;
    bool protected_ = false;  // protection enabled, not virtual-8086 mode
    uint8_t refused_ = 0;     // the needs (above) this processor in this mode does not meet
    bool interrupt_flag_ = false;
    bool direction_flag_ = false;
    TableRegister gdtr_, idtr_;
    SegmentCache cs_, ds_, es_, ss_;
    uint16_t sp_ = 0;
    // AX, CX, DX, BX, SP (unused: sp_ above), BP, SI, DI, in push-all order.
    uint16_t regs_[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    StackMark protected_entry_;
    DescriptorTable descriptors_{memory_, type_, gdtr_};
    // The interrupted stack and flags while a hardware interrupt's handler runs.
    uint16_t interrupted_sp_ = 0;
    uint16_t interrupted_flags_ = 0;
};

}  // namespace simpc
