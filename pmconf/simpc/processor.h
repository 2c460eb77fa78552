// The processor: real, protected and virtual-8086 mode, the interrupt and
// direction flags, the machine status word (control register 0 on an 80386),
// the descriptor table registers, the segment registers with their descriptor
// caches, the stack at SS:SP in memory, and the rules of the instructions the
// analysis executes. In protected mode every far access, segment load and far
// jump is checked against the global descriptor table in memory
// (descriptor_table.*). Each instruction costs its cycles on the board's
// clock; what stops the machine goes to the board's hang.
//
// The class below reads as the processor's rules; the bodies are in
// processor.cpp (the programs that run switches link as one unit, so the link
// inlines them), except the common paths of the accesses a switch makes most
// (a byte, a segment load, a word write, a push), which follow the class:
// the inliner treats them better from here.
#pragma once

#include <cstdint>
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

    // Protected-mode addressing and protection checks (not in virtual-8086 mode).
    bool protected_mode() const { return protected_; }
    const SegmentCache& ss() const { return ss_; }

    // ---- flags, machine status word, table registers ---------------------------
    // What a processor lacks (LMSW and the table registers on the 8086, CR0 on
    // the 80286) and what virtual-8086 mode keeps privileged stop the machine.
    void disable_interrupts() override;  // CLI
    void enable_interrupts() override;   // STI
    bool interrupts_enabled() override { return interrupt_flag_; }
    void clear_direction_flag() override;  // CLD
    uint16_t flags_word() override;        // PUSHF
    // SMSW: the 8086 profile reads 0 (no protection), the 80286 sets the
    // undefined bits, the 80386 the coprocessor-type bit.
    uint16_t store_msw() override;
    void load_msw(uint16_t value) override;  // LMSW: sets PE but cannot clear it
    // SIDT: the 80286 (and the 8086 profile) stores FFh above its 24-bit base.
    void store_idtr(uint8_t image[6]) override;
    void load_gdtr(const uint8_t image[6]) override;  // LGDT, 16-bit operand size: a 24-bit base
    void load_idtr(const uint8_t image[6]) override;  // LIDT
    uint32_t read_cr0() override;                     // MOV from CR0 (80386)
    void write_cr0(uint32_t value) override;          // MOV to CR0 (80386)
    bool push_sp_stores_decremented() override { return type_ == CpuType::i8086; }
    // The machine times the instructions behind its services only; the
    // program's own counting, like the rest of its code, takes no simulated time.
    void counting_pause(uint16_t) override {}

    // ---- segments -----------------------------------------------------------------
    // JMP FAR to the next instruction, and MOV to DS, ES or SS: in protected
    // mode the selector's descriptor must allow the use (a null selector may
    // stand in DS and ES), else a fault stops the machine.
    void far_jump(uint16_t selector) override;
    void load_segment(pmconf::SegmentRegister reg, uint16_t value) override;

    // ---- memory through the segments ----------------------------------------------
    // A byte through segment:offset (real, virtual-8086 mode) or selector:offset
    // (protected mode); a protection fault stops the machine.
    uint8_t read_byte(pmconf::FarPointer at) override;
    void write_byte(pmconf::FarPointer at, uint8_t value) override;
    // Words, blocks and the comparison of two areas act and cost as their byte
    // accesses one by one, a timer tick between two bytes included; where the
    // bytes are plain RAM that the segment allows and all their time passes
    // before the board must look at the machine, they are reached at once. A
    // word whose low byte rewrites the descriptor it goes through writes its
    // high byte through the new one.
    uint16_t read_word(pmconf::FarPointer at) override;
    void write_word(pmconf::FarPointer at, uint16_t value) override;
    void read_bytes(pmconf::FarPointer at, uint8_t* out, uint16_t count) override;
    uint16_t first_difference(pmconf::FarPointer a, pmconf::FarPointer b, uint16_t count) override;
    // The analysis program's segments as DOS loaded it, and the host view of its data segment.
    pmconf::ProgramSegments program_segments() override;
    uint8_t* data_area() override;
    size_t data_area_size() override { return ProgramLayout::data_size; }

    // ---- the stack --------------------------------------------------------------------
    uint16_t stack_pointer() override { return sp_; }
    void set_stack_pointer(uint16_t sp) override;  // MOV SP
    void push_word(uint16_t value) override;       // PUSH
    void push_all() override;                      // PUSHA: the SP slot holds SP before the instruction
    // POP and POPA (DI first, the stored SP discarded), without the
    // instruction's time: the BIOS's own code.
    uint16_t pop_word();
    void pop_all();

    // ---- interrupts and exceptions --------------------------------------------------
    // INT n to a real-mode service (DOS, the BIOS, the memory manager): in
    // protected mode the analysis's interrupt table shuts the processor down,
    // and in real mode a table whose limit does not cover the vector does the same.
    void software_interrupt(uint8_t vector, const char* service);
    // INT 3 with the analysis's empty interrupt table: returns when the
    // processor shut down, as the reset methods mean it to.
    void breakpoint_shutdown();
    // A hardware interrupt about to be taken: in protected mode it shuts the
    // processor down (a hang).
    void check_hardware_interrupt(uint8_t vector);
    // Enters the real-mode handler of `vector`: the table's limit is checked,
    // flags, CS and IP go on the stack, interrupts are disabled. Returns the
    // handler from the vector table.
    pmconf::FarPointer enter_interrupt(uint8_t vector);
    // The handler's interrupt return: the stack and the flags as they were.
    void return_from_interrupt();

    // ---- what the board and the BIOS do to it --------------------------------------
    // The state after the processor's reset line: real mode, interrupts off, CS F000h.
    void reset();
    // The reset vector's instruction, as the first fetch after a reset sees it.
    void fetch_reset_instruction(uint8_t code[5]) const;
    // The registers as DOS starts a program: real mode (or virtual-8086 mode),
    // interrupts enabled.
    void start_program(uint16_t code, uint16_t data, uint16_t stack, uint16_t sp);
    // Real-mode register loads of the BIOS's restart code.
    void set_real_stack(uint16_t ss, uint16_t sp);
    void set_real_code_segment(uint16_t cs) { cs_ = real_segment(cs); }
    void restore_flags(uint16_t flags);  // IF and DF from a flags word
    void set_interrupt_flag(bool on);    // the BIOS's own STI, without the instruction's time
    // The stack when protected mode was last entered.
    StackMark protected_entry() const { return protected_entry_; }

private:
    using SegmentFault = DescriptorTable::SegmentFault;
    using Use = DescriptorTable::Use;
    using DecodedDescriptor = DescriptorTable::DecodedDescriptor;

    // What an instruction needs, against what this processor in this mode lacks.
    enum : uint8_t { needs_286 = 1, needs_386 = 2, privileged = 4 };
    void require_instruction(const char* instruction, uint8_t needs)
    {
        if (needs & refused_) [[unlikely]]
            refuse_instruction(instruction, needs);
    }
    [[noreturn]] void refuse_instruction(const char* instruction, uint8_t needs);
    void update_mode() { protected_ = (cr0_ & MSW_PE) && !v86_; }
    void update_refusals();  // after the type or virtual-8086 mode is set
    void set_cr0(uint32_t value);
    void set_gdtr(TableRegister t);

    // Segmentation: the segment a selector gives for a use, and the physical
    // address of an access. Real-mode segments and decoded descriptors that
    // allow the use are answered inline; the rest (a descriptor not decoded
    // yet, a null selector, a fault) out of line. `what` names the access in
    // a fault's notice.
    static SegmentCache real_segment(uint16_t value) { return SegmentCache{value, uint32_t{value} << 4, 0xFFFF, 0x93}; }
    static uint32_t real_address(pmconf::FarPointer at) { return (uint32_t{at.segment} << 4) + at.offset; }
    void load(SegmentCache& target, uint16_t selector, Use use);
    [[gnu::noinline]] void look_up_segment(SegmentCache& target, uint16_t selector, Use use);
    uint32_t linear(pmconf::FarPointer at, Access use, const char* what);
    [[gnu::noinline]] uint32_t look_up_linear(pmconf::FarPointer at, Access use, const char* what);
    SegmentCache& segment_register(pmconf::SegmentRegister reg);

    // An instruction whose time reaches the moment the board looks at the
    // machine takes its path out of line, so that the common one holds
    // nothing across a call.
    [[gnu::noinline]] void far_jump_watched(uint16_t selector);
    [[gnu::noinline]] void load_segment_watched(pmconf::SegmentRegister reg, uint16_t value);
    [[gnu::noinline]] uint8_t read_byte_watched(pmconf::FarPointer at);
    [[gnu::noinline]] void write_byte_watched(pmconf::FarPointer at, uint8_t value);
    static Use use_of(pmconf::SegmentRegister reg)
    {
        return reg == pmconf::SegmentRegister::ss ? Use::stack : Use::data_read;
    }

    // The host bytes of the word at `at` when both lie in RAM below the ROM, the
    // segment allows them (`d`: its decoded descriptor in protected mode, else
    // null) and their time passes unwatched; else null.
    uint8_t* word_in_ram(pmconf::FarPointer at, Access use, const DecodedDescriptor*& d);
    // Words and comparisons byte by byte.
    [[gnu::noinline]] uint16_t read_word_alone(pmconf::FarPointer at);
    [[gnu::noinline]] void write_word_alone(pmconf::FarPointer at, uint16_t value);
    [[gnu::noinline]] void write_high_byte_alone(pmconf::FarPointer at, uint16_t value);
    [[gnu::noinline]] uint16_t first_difference_alone(pmconf::FarPointer a, pmconf::FarPointer b, uint16_t count);

    // The stack's push and pop: a word in conventional memory at once, else
    // (one that wraps at the segment's end, or lies above 1 MB) byte by byte.
    uint32_t stack_address(uint16_t offset) const { return ss_.base + offset; }
    uint8_t* stack_word(uint16_t offset);
    void push(uint16_t value);
    [[gnu::noinline]] void write_stack_bytes(uint16_t value);
    [[gnu::noinline]] uint16_t read_stack_bytes();

    // The exception rules: whether an exception with this vector shuts the
    // processor down; when a handler would run instead, `why` says where.
    bool exception_shuts_down(uint8_t vector, std::string& why) const;
    bool shuts_down(uint8_t vector) const;
    // Whether the real-mode vector table's limit covers `vector` (the 8086 has no limit).
    bool vector_in_table(uint8_t vector) const { return type_ == CpuType::i8086 || vector * 4u + 3 <= idtr_.limit; }
    pmconf::FarPointer real_mode_vector(uint8_t vector) const;
    // A protection fault: the general-protection exception shuts the processor
    // down or would run a handler the simulated PC does not have; either way a hang.
    [[noreturn]] void fault(const std::string& what);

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

// ---- the common path of each kind of access -----------------------------------------

inline void Processor::load(SegmentCache& target, uint16_t selector, Use use)
{
    if (!protected_) {
        target = real_segment(selector);
        return;
    }
    const DecodedDescriptor* d = descriptors_.decoded(selector);
    if (d && d->fault[static_cast<unsigned>(use)] == SegmentFault::none)
        target = d->c;
    else
        look_up_segment(target, selector, use);
}

inline uint32_t Processor::linear(pmconf::FarPointer at, Access use, const char* what)
{
    if (!protected_) return real_address(at);
    const DecodedDescriptor* d = descriptors_.decoded(at.segment);
    if (d && d->allows(use, at.offset)) return d->c.base + at.offset;
    return look_up_linear(at, use, what);
}

inline SegmentCache& Processor::segment_register(pmconf::SegmentRegister reg)
{
    switch (reg) {
    case pmconf::SegmentRegister::ds: return ds_;
    case pmconf::SegmentRegister::es: return es_;
    case pmconf::SegmentRegister::ss: break;
    }
    return ss_;
}

inline void Processor::far_jump(uint16_t selector)
{
    if (!clock_.advance_unwatched(cost_.far_jump)) [[unlikely]]
        far_jump_watched(selector);
    else
        load(cs_, selector, Use::code);
}

inline void Processor::load_segment(pmconf::SegmentRegister reg, uint16_t value)
{
    if (!clock_.advance_unwatched(protected_ ? cost_.segment_load : cost_.real_segment_load)) [[unlikely]]
        load_segment_watched(reg, value);
    else
        load(segment_register(reg), value, use_of(reg));
}

inline uint8_t Processor::read_byte(pmconf::FarPointer at)
{
    if (!clock_.advance_unwatched(cost_.memory)) [[unlikely]]
        return read_byte_watched(at);
    return memory_.read(linear(at, Access::read, "a read through "));
}

inline void Processor::write_byte(pmconf::FarPointer at, uint8_t value)
{
    if (!clock_.advance_unwatched(cost_.memory)) [[unlikely]]
        write_byte_watched(at, value);
    else
        memory_.write(linear(at, Access::write, "a write through "), value);
}

inline uint8_t* Processor::word_in_ram(pmconf::FarPointer at, Access use, const DecodedDescriptor*& d)
{
    d = nullptr;
    if (at.offset == 0xFFFF || !clock_.fits_unwatched(2 * cost_.memory)) return nullptr;
    if (!protected_) return memory_.conventional(real_address(at), 2);
    d = descriptors_.decoded(at.segment);
    if (!d || !d->allows_word(use, at.offset)) return nullptr;
    return memory_.conventional(d->c.base + at.offset, 2);
}

inline void Processor::write_word(pmconf::FarPointer at, uint16_t value)
{
    const DecodedDescriptor* d;
    uint8_t* p = word_in_ram(at, Access::write, d);
    if (!p) [[unlikely]]
        return write_word_alone(at, value);
    clock_.elapse(2 * cost_.memory);
    p[0] = static_cast<uint8_t>(value);
    if (d && static_cast<size_t>(p - d->bytes) < 8) [[unlikely]]
        return write_high_byte_alone(at, value);  // the low byte rewrote the descriptor
    p[1] = static_cast<uint8_t>(value >> 8);
}

inline uint8_t* Processor::stack_word(uint16_t offset)
{
    return offset != 0xFFFF ? memory_.conventional(stack_address(offset), 2) : nullptr;
}

inline void Processor::push(uint16_t value)
{
    sp_ = static_cast<uint16_t>(sp_ - 2);
    if (uint8_t* p = stack_word(sp_)) {
        p[0] = static_cast<uint8_t>(value);
        p[1] = static_cast<uint8_t>(value >> 8);
    } else {
        write_stack_bytes(value);
    }
}

inline void Processor::push_word(uint16_t value)
{
    clock_.advance(cost_.push);
    push(value);
}

}  // namespace simpc
