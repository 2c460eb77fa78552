// The processor's state, its instructions, segmentation (the descriptor checks
// and address translation of protected mode), its stack, interrupts and
// exceptions.
#include "simpc/processor.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "simpc/format_text.h"

namespace simpc {

using pmconf::FarPointer;

namespace {

// Eight little-endian words in memory, as one block where the host is little-endian.
void store_words(uint8_t* p, const uint16_t (&words)[8])
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, words, sizeof words);
    } else {
        for (int i = 0; i < 8; ++i) {
            p[2 * i] = static_cast<uint8_t>(words[i]);
            p[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
        }
    }
}

void load_words(const uint8_t* p, uint16_t (&words)[8])
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(words, p, sizeof words);
    } else {
        for (int i = 0; i < 8; ++i) words[i] = static_cast<uint16_t>(p[2 * i] | p[2 * i + 1] << 8);
    }
}

// A table register image with a 16-bit operand size: the limit and 24 bits of base.
TableRegister table_register(const uint8_t image[6])
{
    // The base is put together from bytes 2 to 4 only, and byte 5 is ignored. The image FF 03 00
    // 10 00 xx gives limit 03FFh and base 001000h.
    return TableRegister{image[2] | image[3] << 8 | uint32_t{image[4]} << 16,
                         static_cast<uint16_t>(image[0] | image[1] << 8)};
}

enum : uint8_t {
    vector_breakpoint = 0x03,
    vector_double_fault = 0x08,
    vector_general_protection = 0x0D,
};

}  // namespace

// ---- the processor's state --------------------------------------------------

Processor::Processor(CpuType type, bool virtual_8086, PhysicalMemory& memory, Clock& clock, Board& board,
                     const OperationCosts& cost)
    : type_(type), memory_(memory), clock_(clock), board_(board), cost_(cost)
{
    // reset() clears v86_ and CR0, so the virtual-8086 setting can only be applied after it. The
    // mode and the refused instructions both depend on v86_ and are worked out a second time for
    // that reason. PE is set directly here, not through set_cr0(), so no protected-mode entry is
    // recorded.
    reset();
    v86_ = virtual_8086;
    if (v86_) cr0_ |= MSW_PE;
    update_mode();
    update_refusals();
}

// Puts the control state, the table registers and the segments back to their start values. The
// general registers and sp_ are left as they were. update_mode() and update_refusals() come last
// because they derive their results from the fields set above them.
void Processor::reset()
{
    cr0_ = 0;
    v86_ = false;
    interrupt_flag_ = false;
    direction_flag_ = false;
    idtr_ = TableRegister{};
    set_gdtr(TableRegister{0, 0});
    ds_ = es_ = ss_ = real_segment(0);
    cs_ = real_segment(0xF000);
    update_mode();
    update_refusals();
}

void Processor::update_refusals()
{
    // Each bit set here is a need this processor cannot meet. An 8086 refuses needs_286 and
    // needs_386, an 80286 only needs_386, and an 80386 neither; virtual-8086 mode adds privileged
    // on top.
    refused_ = static_cast<uint8_t>((type_ == CpuType::i8086 ? needs_286 : 0) |
                                    (type_ != CpuType::i80386 ? needs_386 : 0) | (v86_ ? privileged : 0));
}

void Processor::start_program(uint16_t code, uint16_t data, uint16_t stack, uint16_t sp)
{
    cs_ = real_segment(code);
    ds_ = es_ = real_segment(data);
    ss_ = real_segment(stack);
    sp_ = sp;
    // Interrupts are enabled only once all segments and the stack pointer are in place, since
    // taking one pushes onto that stack. The clock then looks at once, because an interrupt may
    // already be waiting.
    interrupt_flag_ = true;
    clock_.look_now();
}

void Processor::set_real_stack(uint16_t ss, uint16_t sp)
{
    ss_ = real_segment(ss);
    sp_ = sp;
}

void Processor::fetch_reset_instruction(uint8_t code[5]) const
{
    const BiosRom& rom = memory_.rom();  // FFFF0h is the ROM whatever A20 does
    // peek() is used so that looking at these five bytes has none of the side effects of a ROM
    // read, and no time is charged.
    for (uint16_t i = 0; i < 5; ++i) code[i] = rom.peek(static_cast<uint16_t>(BiosRom::reset_vector + i));
}

// ---- instructions -----------------------------------------------------------

// The 8086 has no protected-mode instructions, the 80286 no control registers,
// and a memory manager in virtual-8086 mode stops a program that uses
// privileged ones.
void Processor::refuse_instruction(const char* instruction, uint8_t needs)
{
    // The first need that applies gives the message, since hang() does not come back. LMSW on an
    // 8086 stops here; MOV from CR0 on the same processor carries no needs_286 and so gets the
    // 80386 message below.
    if (needs & refused_ & needs_286) board_.hang(std::string("the 8086 has no ") + instruction + " instruction");
    if (needs & refused_ & needs_386)
        board_.hang(std::string("this processor has no ") + instruction + " instruction (80386 and later only)");
    if (needs & refused_ & privileged)
        board_.hang(std::string(instruction) +
                    " is privileged in virtual-8086 mode: the memory manager stopped the program");
    board_.hang(std::string("the processor refused ") + instruction);  // not reached: require_instruction asks first
}

void Processor::disable_interrupts()
{
    // The instruction's own time passes under the old flag, and only then are interrupts shut off.
    // enable_interrupts() does it the other way round, so there the time passes with interrupts
    // already on.
    clock_.advance(cost_.flag);
    interrupt_flag_ = false;
}

void Processor::enable_interrupts()
{
    set_interrupt_flag(true);
    clock_.advance(cost_.flag);
}

void Processor::set_interrupt_flag(bool on)
{
    interrupt_flag_ = on;
    // Only switching the flag on can make a waiting request deliverable, so the board is not told
    // when it goes off.
    if (on) board_.interrupts_changed();
}

void Processor::clear_direction_flag()
{
    clock_.advance(cost_.flag);
    direction_flag_ = false;
}

// Builds the word from the two flags kept here, IF and DF, plus fixed bits; arithmetic flags are
// not represented. restore_flags() likewise takes only IF and DF from a word and drops the rest.
uint16_t Processor::flags_word()
{
    uint16_t f = FLAGS_RESERVED;
    if (interrupt_flag_) f |= FLAGS_IF;
    if (direction_flag_) f |= FLAGS_DF;
    if (type_ == CpuType::i8086) f |= FLAGS_8086_HIGH;
    return f;
}

void Processor::restore_flags(uint16_t flags)
{
    interrupt_flag_ = (flags & FLAGS_IF) != 0;
    direction_flag_ = (flags & FLAGS_DF) != 0;
    if (interrupt_flag_) clock_.look_now();  // an interrupt waiting for IF may be due
}

// There is no require_instruction() here: SMSW is not privileged, so it also works in virtual-8086
// mode, where the answer shows PE set. With only PE set, an 80286 answers FFF1h and an 80386
// answers 0011h.
uint16_t Processor::store_msw()
{
    clock_.advance(cost_.msw);
    switch (type_) {
    case CpuType::i8086: return 0x0000;  // see README: the 8086 profile answers as a real-mode machine
    case CpuType::i80286: return static_cast<uint16_t>(0xFFF0 | (cr0_ & 0x000F));
    case CpuType::i80386: return static_cast<uint16_t>(cr0_ | 0x0010);  // ET: a coprocessor interface
    }
    return 0;
}

// Entering protected mode remembers the stack: a code-9 restart must unwind to it.
void Processor::set_cr0(uint32_t value)
{
    // Only the change of PE from 0 to 1 records the stack. A later write with PE already set keeps
    // the first mark, even if SS:SP has moved since.
    if (!(cr0_ & MSW_PE) && (value & MSW_PE)) protected_entry_ = StackMark{ss_.value, sp_};
    cr0_ = value;
    update_mode();
}

// Replaces the low four bits of CR0 and keeps the others. With CR0 at 00000001h, loading 0000h
// leaves 00000001h, because the old PE bit is put back in.
void Processor::load_msw(uint16_t value)
{
    require_instruction("LMSW", needs_286 | privileged);
    clock_.advance(cost_.msw);
    // LMSW sets the protection-enable bit but cannot clear it.
    set_cr0((cr0_ & ~uint32_t{0x000F}) | (value & 0x000F) | (cr0_ & MSW_PE));
}

void Processor::store_idtr(uint8_t image[6])
{
    clock_.advance(cost_.table_register);
    image[0] = static_cast<uint8_t>(idtr_.limit);
    image[1] = static_cast<uint8_t>(idtr_.limit >> 8);
    image[2] = static_cast<uint8_t>(idtr_.base);
    image[3] = static_cast<uint8_t>(idtr_.base >> 8);
    image[4] = static_cast<uint8_t>(idtr_.base >> 16);
    // The 80286 has a 24-bit base and stores FFh above it; the 80386 stores
    // the top byte of its 32-bit base. The 8086 profile stores as an 80286.
    image[5] = type_ == CpuType::i80386 ? static_cast<uint8_t>(idtr_.base >> 24) : 0xFF;
}

void Processor::set_gdtr(TableRegister t)
{
    // GDTR changes go through here so that descriptors_ hears of each one. IDTR needs no such
    // notice: its gates are read from memory each time they are examined.
    gdtr_ = t;
    descriptors_.table_register_loaded();
}

void Processor::load_gdtr(const uint8_t image[6])
{
    require_instruction("LGDT", needs_286 | privileged);
    clock_.advance(cost_.table_register);
    set_gdtr(table_register(image));
}

void Processor::load_idtr(const uint8_t image[6])
{
    require_instruction("LIDT", needs_286 | privileged);
    clock_.advance(cost_.table_register);
    idtr_ = table_register(image);
}

uint32_t Processor::read_cr0()
{
    require_instruction("MOV from CR0", needs_386 | privileged);
    clock_.advance(cost_.msw);
    // Bit 4 is added when CR0 is read, here and in store_msw(), and write_cr0() strips it again,
    // so cr0_ itself does not carry it.
    return cr0_ | 0x10;
}

void Processor::write_cr0(uint32_t value)
{
    require_instruction("MOV to CR0", needs_386 | privileged);
    clock_.advance(cost_.cr0_write);
    set_cr0(value & ~uint32_t{0x10});
}

// ---- segments and memory ----------------------------------------------------

void Processor::look_up_segment(SegmentCache& target, uint16_t selector, Use use)
{
    // Selectors 0 to 3 all count as null, as the low two bits are only the privilege level. They
    // are accepted without a descriptor lookup for data_read alone; with another use they go on to
    // the lookup below.
    if (use == Use::data_read && (selector & 0xFFFC) == 0) {  // a null selector may stand in DS and ES
        target = SegmentCache{selector, 0, 0, 0};
        return;
    }
    // The lookup fills a local copy, so the target register keeps its old contents when the load
    // fails, and the fault text can still describe the descriptor that was found.
    SegmentCache c;
    SegmentFault f = descriptors_.look_up(selector, use, c);
    if (f != SegmentFault::none) {
        // The register is recognised by the address of its cache, so target must be one of this
        // processor's own four; whatever is not CS, DS or ES is reported as SS.
        const char* what = &target == &cs_   ? "a far jump to "
                           : &target == &ds_ ? "loading DS with "
                           : &target == &es_ ? "loading ES with "
                                             : "loading SS with ";
        fault(what + descriptors_.fault_text(f, selector, c, 0));
    }
    target = c;
}

uint32_t Processor::look_up_linear(FarPointer at, Access use, const char* what)
{
    SegmentCache c;
    SegmentFault f = descriptors_.look_up(at.segment, use == Access::write ? Use::data_write : Use::data_read, c);
    if (f == SegmentFault::none) {
        // An expand-down data segment holds the offsets above its limit instead of those up to it.
        // With limit 0FFFh, offset 0FFFh is valid in an ordinary segment and faults in an
        // expand-down one; offset 1000h is the reverse. The bit has this meaning only for data,
        // hence the test for code.
        bool expand_down = !(c.access & DESC_CODE) && (c.access & DESC_EXPAND_DOWN);
        if (expand_down ? at.offset > c.limit : at.offset <= c.limit) return c.base + at.offset;
        f = SegmentFault::beyond_limit;
    }
    fault(what + descriptors_.fault_text(f, at.segment, c, at.offset));
}

void Processor::far_jump_watched(uint16_t selector)
{
    clock_.advance(cost_.far_jump);
    load(cs_, selector, Use::code);
}

void Processor::load_segment_watched(pmconf::SegmentRegister reg, uint16_t value)
{
    clock_.advance(protected_ ? cost_.segment_load : cost_.real_segment_load);
    load(segment_register(reg), value, use_of(reg));
}

uint8_t Processor::read_byte_watched(FarPointer at)
{
    clock_.advance(cost_.memory);
    return memory_.read(linear(at, Access::read, "a read through "));
}

void Processor::write_byte_watched(FarPointer at, uint8_t value)
{
    clock_.advance(cost_.memory);
    memory_.write(linear(at, Access::write, "a write through "), value);
}

uint16_t Processor::read_word(FarPointer at)
{
    const DecodedDescriptor* d;
    // A null pointer means the word cannot be taken directly from RAM, and the two bytes are then
    // read one after the other with their own checks. The direct path charges two memory accesses
    // in one step.
    const uint8_t* p = word_in_ram(at, Access::read, d);
    if (!p) [[unlikely]]
        return read_word_alone(at);
    clock_.elapse(2 * cost_.memory);
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// The usual answer at once: a first pair in plain RAM that differs.
uint16_t Processor::first_difference(FarPointer a, FarPointer b, uint16_t count)
{
    // The result is the index of the first differing pair, or count when all are equal. This
    // shortcut settles only index 0; an empty comparison, protected mode or equal first bytes go
    // to first_difference_alone(), which starts again from the first pair. Nothing has been
    // charged by then, so that pair is not paid for twice.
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

uint16_t Processor::read_word_alone(FarPointer at)
{
    // The low byte is read in a statement of its own to fix the order of the two accesses. The
    // offset of the high byte wraps within the segment: a word at FFFFh takes its high byte from
    // 0000h.
    uint8_t low = read_byte(at);
    return static_cast<uint16_t>(low | read_byte({static_cast<uint16_t>(at.offset + 1), at.segment}) << 8);
}

void Processor::write_word_alone(FarPointer at, uint16_t value)
{
    write_byte(at, static_cast<uint8_t>(value));
    write_byte({static_cast<uint16_t>(at.offset + 1), at.segment}, static_cast<uint8_t>(value >> 8));
}

void Processor::write_high_byte_alone(FarPointer at, uint16_t value)
{
    FarPointer high{static_cast<uint16_t>(at.offset + 1), at.segment};
    memory_.write(linear(high, Access::write, "a write through "), static_cast<uint8_t>(value >> 8));
}

// A comparison whose first pair did not decide: in plain RAM at once, else
// byte by byte.
uint16_t Processor::first_difference_alone(FarPointer a, FarPointer b, uint16_t count)
{
    const Nanoseconds pair = 2 * cost_.memory;
    const uint8_t* x = nullptr;
    const uint8_t* y = nullptr;
    // The block path needs time for the longest case, all count pairs, and ranges that do not wrap
    // in their segments. Offset FFF0h with count 10h just fits; with 11h the loop below handles
    // the wrap.
    if (!protected_ && clock_.fits_unwatched(count * pair) && a.offset + count <= 0x10000u &&
        b.offset + count <= 0x10000u && (x = memory_.plain_ram(real_address(a), count)) &&
        (y = memory_.plain_ram(real_address(b), count))) {
        uint16_t i = 0;
        while (i < count && x[i] == y[i]) ++i;
        // The deciding pair was read too, so it is paid for. A difference at index 2 of 5 costs
        // three pairs, and five equal pairs cost five.
        clock_.elapse((i < count ? i + 1u : count) * pair);
        return i;
    }
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t x = read_byte(FarPointer{static_cast<uint16_t>(a.offset + i), a.segment});
        if (x != read_byte(FarPointer{static_cast<uint16_t>(b.offset + i), b.segment})) return i;
    }
    return count;
}

void Processor::read_bytes(FarPointer at, uint8_t* out, uint16_t count)
{
    // Plain RAM is not required here, unlike in the comparisons: read_block() deals with ROM and
    // with addresses beyond the memory itself. The range must still not wrap at the end of the
    // segment.
    if (!protected_ && at.offset + count <= 0x10000u && clock_.fits_unwatched(count * cost_.memory)) {
        memory_.read_block(real_address(at), out, count);
        clock_.elapse(count * cost_.memory);
        return;
    }
    for (uint16_t i = 0; i < count; ++i) out[i] = read_byte({static_cast<uint16_t>(at.offset + i), at.segment});
}

pmconf::ProgramSegments Processor::program_segments()
{
    return {ProgramLayout::code_segment, ProgramLayout::data_segment, ProgramLayout::stack_segment};
}

uint8_t* Processor::data_area()
{
    return memory_.host(uint32_t{ProgramLayout::data_segment} << 4, ProgramLayout::data_size);
}

// ---- the stack --------------------------------------------------------------

void Processor::set_stack_pointer(uint16_t sp)
{
    clock_.advance(cost_.flag);
    sp_ = sp;
}

void Processor::push_all()
{
    require_instruction("PUSHA", needs_286);
    clock_.advance(cost_.push_all);
    uint16_t original_sp = sp_;
    // All 16 bytes are stored as one block only if SP does not wrap on the way. From SP 0100h the
    // block covers 00F0h to 00FFh; with SP below 16, the pushes below wrap one word at a time.
    if (uint8_t* p = sp_ >= 16 ? memory_.conventional(stack_address(static_cast<uint16_t>(sp_ - 16)), 16) : nullptr) {
        // AX at the top, DI lowest; the SP slot holds SP before the instruction.
        const uint16_t words[8] = {regs_[7], regs_[6], regs_[5], original_sp, regs_[3], regs_[2], regs_[1], regs_[0]};
        store_words(p, words);
        sp_ = static_cast<uint16_t>(sp_ - 16);
        return;
    }
    for (int i = 0; i < 8; ++i) push(i == 4 ? original_sp : regs_[i]);
}

void Processor::pop_all()
{
    // At SP FFF0h the last 16 bytes of the segment are still read as a block, and SP then wraps to
    // 0000h. A higher SP takes the path word by word.
    if (const uint8_t* p = sp_ <= 0x10000 - 16 ? memory_.conventional(stack_address(sp_), 16) : nullptr) {
        uint16_t words[8];  // DI lowest; the stored SP is discarded
        load_words(p, words);
        for (int i = 0; i < 8; ++i)
            if (i != 4) regs_[i] = words[7 - i];
        sp_ = static_cast<uint16_t>(sp_ + 16);
        return;
    }
    // The words are collected first and copied afterwards without slot 4, so the stored SP never
    // replaces the one that pop_word() is advancing.
    uint16_t regs[8];
    for (int i = 7; i >= 0; --i) regs[i] = pop_word();
    for (int i = 0; i < 8; ++i)
        if (i != 4) regs_[i] = regs[i];
}

uint16_t Processor::pop_word()
{
    const uint8_t* p = stack_word(sp_);
    uint16_t v = p ? static_cast<uint16_t>(p[0] | p[1] << 8) : read_stack_bytes();
    sp_ = static_cast<uint16_t>(sp_ + 2);
    return v;
}

uint16_t Processor::read_stack_bytes()
{
    return static_cast<uint16_t>(memory_.read(stack_address(sp_)) |
                                 memory_.read(stack_address(static_cast<uint16_t>(sp_ + 1))) << 8);
}

// Writes at sp_ as it stands, so SP must already have been lowered. With SP at FFFFh the high byte
// goes to offset 0000h of the stack segment.
void Processor::write_stack_bytes(uint16_t value)
{
    memory_.write(stack_address(sp_), static_cast<uint8_t>(value));
    memory_.write(stack_address(static_cast<uint16_t>(sp_ + 1)), static_cast<uint8_t>(value >> 8));
}

// ---- interrupts and exceptions ----------------------------------------------

FarPointer Processor::real_mode_vector(uint8_t vector) const
{
    // Each entry is four bytes, offset first and then segment: vector 08h has its offset at base +
    // 20h and its segment at base + 22h.
    uint32_t entry = idtr_.base + vector * 4u;
    return FarPointer{memory_.read_word(entry), memory_.read_word(entry + 2)};
}

// In protected mode an exception shuts the processor down when neither it, nor
// the general-protection fault, nor the double fault finds a present gate
// within the interrupt table's limit; in real mode when the table's limit does
// not cover the vector. When a handler would run instead, `why` says so: the
// simulated PC runs no handler code.
bool Processor::shuts_down(uint8_t vector) const
{
    if (type_ == CpuType::i8086) return false;
    if (!protected_) return !vector_in_table(vector);
    // The lowest of the three gates is that of the smaller of vector and 8, as the
    // general-protection gate lies above the double fault's. For vector 3 the gate ends at byte
    // 1Fh, so a limit below 1Fh leaves no gate to try.
    if (idtr_.limit < 8u * std::min(vector, uint8_t{vector_double_fault}) + 7)
        return true;  // no gate of the three lies within the table (the analysis's empty table)
    const uint8_t tried[3] = {vector, vector_general_protection, vector_double_fault};
    for (uint8_t v : tried)
        if (v * 8u + 7 <= idtr_.limit && (memory_.read(idtr_.base + v * 8u + 5) & DESC_PRESENT)) return false;
    return true;
}

// Reaches the same verdict as shuts_down() but also explains a false result. `why` is filled in
// only then; on true it is left untouched.
bool Processor::exception_shuts_down(uint8_t vector, std::string& why) const
{
    if (type_ == CpuType::i8086) {
        why = format("the 8086 took interrupt %02Xh through its vector table and halted", vector);
        return false;
    }
    if (!protected_mode()) {
        if (!vector_in_table(vector)) return true;
        why = format(
            "interrupt %02Xh was taken in real mode, through the vector table to %s, and the processor "
            "halted for ever behind it",
            vector, far_address(real_mode_vector(vector)).c_str());
        return false;
    }
    for (uint8_t v : {vector, uint8_t{vector_general_protection}, uint8_t{vector_double_fault}}) {
        // A gate outside the table does not end the search. With limit 6Fh, vector 70h is skipped,
        // but the general-protection gate at 68h to 6Fh still fits and may take the exception.
        if (uint32_t{v} * 8 + 7 > idtr_.limit) continue;
        uint8_t access = memory_.read(idtr_.base + v * 8u + 5);
        if (access & DESC_PRESENT) {
            why = format(
                "a protected-mode interrupt gate is present for vector %02Xh, so a handler the "
                "simulated PC does not run took the exception",
                v);
            return false;
        }
    }
    return true;
}

// Every segment fault is treated as a general-protection exception, and this does not return: both
// outcomes end in hang(), and callers such as look_up_linear() rely on it.
void Processor::fault(const std::string& what)
{
    std::string why;
    if (exception_shuts_down(vector_general_protection, why))
        board_.hang("the processor shut down and was reset at an unexpected point: " + what);
    board_.hang(what + "; " + why);
}

void Processor::software_interrupt(uint8_t vector, const char* service)
{
    clock_.advance(cost_.software_interrupt);
    // The ordinary case ends here with only the time charged. Nothing is pushed and no vector is
    // followed, so what the service does is left to the caller.
    if (!protected_ && vector_in_table(vector)) return;
    std::string why;
    if (protected_mode()) {
        if (exception_shuts_down(vector, why))
            board_.hang(
                format("%s (INT %02Xh) was called in protected mode: the processor shut down", service, vector));
        board_.hang(format("%s (INT %02Xh) was called in protected mode: %s", service, vector, why.c_str()));
    }
    if (!vector_in_table(vector))
        board_.hang(format("%s (INT %02Xh) was called with an interrupt table of limit %04Xh: the processor shut down",
                           service, vector, idtr_.limit));
}

void Processor::breakpoint_shutdown()
{
    clock_.advance(cost_.software_interrupt);
    // The shutdown is the result wanted here, so this is the one path that returns normally. The
    // call below it is made only for its text; its verdict is already known to be false.
    if (shuts_down(vector_breakpoint)) return;
    std::string why;
    exception_shuts_down(vector_breakpoint, why);
    board_.hang("the breakpoint did not reset the processor: " + why);
}

void Processor::check_hardware_interrupt(uint8_t vector)
{
    // Real mode has nothing to check at this point, as enter_interrupt() tests the table itself.
    // In protected mode this does not return, whether or not a gate is present.
    if (!protected_mode()) return;
    std::string why;
    if (exception_shuts_down(vector, why))
        board_.hang(
            format("a hardware interrupt (vector %02Xh) arrived in protected mode with interrupts "
                   "enabled, and the processor shut down",
                   vector));
    board_.hang(why);
}

FarPointer Processor::enter_interrupt(uint8_t vector)
{
    if (!vector_in_table(vector))
        board_.hang(
            format("a hardware interrupt (vector %02Xh) found an interrupt table too short for it, and the "
                   "processor shut down",
                   vector));
    FarPointer handler = real_mode_vector(vector);
    // SP and the flags are saved before the pushes and before IF is cleared, since
    // return_from_interrupt() restores from these members and not from the stack. From SP 0100h
    // the three pushes leave 00FAh, and the return sets 0100h again.
    interrupted_sp_ = sp_;
    interrupted_flags_ = flags_word();
    push(interrupted_flags_);
    push(cs_.value);
    push(0);  // IP: the simulated PC keeps no instruction pointer
    interrupt_flag_ = false;
    return handler;
}

void Processor::return_from_interrupt()
{
    // Setting SP directly drops the three pushed words and anything left above them by the
    // handler. CS needs no restoring because enter_interrupt() did not change it.
    sp_ = interrupted_sp_;
    interrupt_flag_ = (interrupted_flags_ & FLAGS_IF) != 0;
    if (interrupt_flag_) clock_.look_now();
}

}  // namespace simpc
