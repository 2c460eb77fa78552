// The mode switch engine. Every step that a real-mode DOS binding must do in
// assembly is a primitive of the machine services; this file only orders them.
#include "analysis/switch_engine.h"

#include <string.h>

#include "analysis/a20.h"
#include "analysis/hw_8259.h"
#include "analysis/hw_cmos.h"
#include "analysis/hw_rom.h"
#include "analysis/run_context.h"

namespace pmconf {

namespace {

// Takes the processor into protected mode and back by one of five return routes, singly or in
// series. build_descriptor_tables must run first, because enter_protected_mode loads its table
// registers from those descriptors. return_to_real_mode then picks a route from switch_method and
// saves and restores the interrupt masks around it when switch_flags asks. Four routes go through
// a processor reset and resume at a continuation, while the 386 route clears CR0 bits directly.
// What must outlast a reset, such as the stack pointer and masks, is kept in AnalysisState.
enum : uint8_t {
    access_data = 0x92,  // present, ring 0, writable data
    access_code = 0x9A,  // present, ring 0, readable code
};

// The selector doubles as a byte offset into the table because its low three bits are zero: 18h
// addresses bytes 24 to 31.
void set_descriptor(uint8_t* gdt, uint16_t selector, uint32_t base, uint16_t limit, uint8_t access)
{
    uint8_t* d = gdt + selector;
    d[0] = static_cast<uint8_t>(limit);
    d[1] = static_cast<uint8_t>(limit >> 8);
    d[2] = static_cast<uint8_t>(base);
    d[3] = static_cast<uint8_t>(base >> 8);
    d[4] = static_cast<uint8_t>(base >> 16);
    d[5] = access;
    // Zero in the last two bytes keeps the 80286 format: a 24-bit base and a limit counted in
    // bytes.
    d[6] = 0;
    d[7] = 0;
}

uint32_t segment_base(uint16_t segment) { return static_cast<uint32_t>(segment) * 16u; }

// The end of the three BIOS reset methods: the shutdown code, then a breakpoint
// that a limit-0 interrupt table turns into a processor shutdown.
void reset_through_bios(AnalysisRun& run, uint8_t code, Continuation continuation)
{
    // The code must be in CMOS before the reset, since the BIOS reads it there to choose its
    // restart path.
    write_cmos_shutdown(run.ports(), code);
    run.processor().load_idtr(run.state().zero_idtr);
    run.restart().breakpoint_and_resume(continuation);
}

// The restart pointer at 40:67h, written through the low-memory selector.
void set_bios_restart(MemoryServices& memory, uint16_t offset, uint16_t segment)
{
    // The processor is still in protected mode here, so the address needs a selector; the values
    // stored are real-mode ones for the BIOS to use after the reset.
    memory.write_word(FarPointer{bios_restart_offset, sel_low_memory}, offset);
    memory.write_word(FarPointer{bios_restart_segment, sel_low_memory}, segment);
}

void return_code_a(AnalysisRun& run)
{
    ProcessorServices& cpu = run.processor();
    StackServices& stack = run.stack();
    AnalysisState& s = run.state();
    stack.push_all();
    // The reset loses SP, so it is kept in the data segment for the continuation.
    s.saved_stack_pointer = stack.stack_pointer();
    FarPointer continuation = run.restart().continuation_address(Continuation::codeA);
    set_bios_restart(run.memory(), continuation.offset, continuation.segment);
    reset_through_bios(run, shutdown_codeA, Continuation::codeA);

    // The code-A continuation.
    ProgramSegments segs = run.memory().program_segments();
    cpu.disable_interrupts();
    cpu.clear_direction_flag();
    // DS comes first because the saved stack pointer lies in the data segment; SS then has to be
    // valid before SP is set.
    cpu.load_segment(SegmentRegister::ds, segs.data);
    cpu.load_segment(SegmentRegister::ss, segs.stack);
    stack.set_stack_pointer(s.saved_stack_pointer);
    // Drops the eight pushed words without reloading registers: SP 01F0h became 01E0h at the push
    // and returns to 01F0h.
    stack.set_stack_pointer(static_cast<uint16_t>(s.saved_stack_pointer + 16));  // pop-all
}

// Codes 9 and 9P: a frame that the BIOS restart unwinds into the continuation.
void return_code9(AnalysisRun& run, bool p_layout)
{
    ProcessorServices& cpu = run.processor();
    StackServices& stack = run.stack();
    ProgramSegments segs = run.memory().program_segments();
    FarPointer continuation = run.restart().continuation_address(Continuation::code9);
    // Flags, code segment and offset form an interrupt-return frame, so the final return of the
    // BIOS lands on the continuation.
    stack.push_word(stack.flags_word());
    stack.push_word(segs.code);
    stack.push_word(continuation.offset);
    // The P layout puts two words below the register block and one zero above it; the other layout
    // puts both zeros above. From SP 0200h the frames reach down to 01E4h and 01E6h.
    if (p_layout) {
        stack.push_word(code9P_method_word);
        stack.push_word(0x0000);
    }
    stack.push_all();
    if (!p_layout) stack.push_word(0x0000);
    stack.push_word(0x0000);
    // For code 9 the restart pointer holds the frame's stack address, not a code address, so it
    // must be stored after the last push.
    set_bios_restart(run.memory(), stack.stack_pointer(), segs.stack);
    reset_through_bios(run, shutdown_code9, Continuation::code9);

    // The code-9 continuation (the BIOS has unwound the frame).
    cpu.disable_interrupts();
    cpu.clear_direction_flag();
    // SS and SP need no reload: the BIOS took them from the restart pointer, and unwinding the
    // frame brings SP back to its value before the first push.
    cpu.load_segment(SegmentRegister::ds, segs.data);
}

void return_386(AnalysisRun& run)
{
    ProcessorServices& cpu = run.processor();
    ProgramSegments segs = run.memory().program_segments();
    // A low byte of 1Bh becomes 10h: bits 0, 1 and 3 go, and the others stay as they were.
    cpu.write_cr0(cpu.read_cr0() & cr0_real_mode_mask);
    // Must directly follow the CR0 write, to replace the selector in CS with a real-mode segment
    // and discard instructions fetched in the old mode.
    cpu.far_jump(segs.code);
    cpu.load_segment(SegmentRegister::ss, segs.stack);
    cpu.load_segment(SegmentRegister::ds, segs.data);
    // No reset restores the interrupt table register on this route, so it must point at the
    // vectors at address 0 again before interrupts are enabled.
    cpu.load_idtr(run.data().real_mode_idtr);
}

void return_touchdown(AnalysisRun& run)
{
    PortServices& ports = run.ports();
    MemoryServices& memory = run.memory();
    ProcessorServices& cpu = run.processor();
    StackServices& stack = run.stack();
    AnalysisState& s = run.state();
    cpu.disable_interrupts();
    // Clearing the interrupt flag does not stop a non-maskable interrupt, so that is held off too
    // until the patched bytes are back.
    select_cmos_register(ports, cmos_shutdown_nmi_off);

    // Patch a far jump to the continuation where the reset will arrive.
    uint16_t r = memory.read_word(FarPointer{reset_jump_offset, sel_bios_rom});
    FarPointer continuation = run.restart().continuation_address(Continuation::touchdown);
    uint8_t patch[6] = {far_jump_opcode,
                        static_cast<uint8_t>(continuation.offset),
                        static_cast<uint8_t>(continuation.offset >> 8),
                        static_cast<uint8_t>(continuation.segment),
                        static_cast<uint8_t>(continuation.segment >> 8),
                        0};
    // Six bytes are saved but only the five of the jump are written; each byte is saved before it
    // is overwritten.
    for (uint16_t i = 0; i < 6; ++i) {
        FarPointer at{static_cast<uint16_t>(r + i), sel_touchdown};
        s.touchdown_saved[i] = memory.read_byte(at);
        if (i < 5) memory.write_byte(at, patch[i]);
    }
    s.saved_stack_pointer = stack.stack_pointer();
    switch_touchdown_rom(memory, sel_bios_rom);
    s.saved_stack_pointer = stack.stack_pointer();
    // No shutdown code is written to CMOS on this route: the reset is to meet the patched jump
    // instead.
    cpu.load_idtr(s.zero_idtr);
    run.restart().breakpoint_and_resume(Continuation::touchdown);

    // The Touchdown continuation.
    ProgramSegments segs = memory.program_segments();
    cpu.disable_interrupts();
    cpu.load_segment(SegmentRegister::ds, segs.data);
    cpu.load_segment(SegmentRegister::ss, segs.stack);
    // Nothing was pushed on this route, so SP is used as saved, without the 16-byte step of code
    // A.
    stack.set_stack_pointer(s.saved_stack_pointer);
    // Now in real mode, so the same places are reached through segments instead of the selectors
    // used for patching.
    r = memory.read_word(FarPointer{reset_jump_offset, bios_rom_segment});
    for (uint16_t i = 0; i < 6; ++i)
        memory.write_byte(FarPointer{static_cast<uint16_t>(r + i), touchdown_ram_segment}, s.touchdown_saved[i]);
    select_cmos_register(ports, cmos_shutdown_nmi_on);
}

}  // namespace

void build_descriptor_tables(AnalysisRun& run)
{
    AnalysisData& d = run.data();
    MemoryServices& memory = run.memory();
    ProgramSegments segs = memory.program_segments();
    uint32_t code = segment_base(segs.code);
    uint32_t data = segment_base(segs.data);
    uint32_t stack = segment_base(segs.stack);
    // Leaves the first descriptor null, as the processor requires, and covers all eleven places;
    // sel_spare at 50h is the last.
    memset(d.gdt, 0, sizeof d.gdt);
    set_descriptor(d.gdt, sel_gdt, physical_address(memory, d.gdt), 0xFFFF, access_data);
    // The limit 07FFh is 256 gates of 8 bytes, less one.
    set_descriptor(d.gdt, sel_idt, physical_address(memory, d.idt), 0x07FF, access_data);
    // A 64K limit matters beyond protected mode: after the 386 return, real-mode segment loads
    // keep the limits cached here.
    set_descriptor(d.gdt, sel_stack, stack, 0xFFFF, access_data);
    set_descriptor(d.gdt, sel_code, code, 0xFFFF, access_code);
    // Same base as sel_code but writable, since protected mode forbids writes through a code
    // selector.
    set_descriptor(d.gdt, sel_code_data, code, 0xFFFF, access_data);
    set_descriptor(d.gdt, sel_data, data, 0xFFFF, access_data);
    // With base 0, an offset through this selector equals the physical address.
    set_descriptor(d.gdt, sel_low_memory, 0x000000, 0xFFFF, access_data);
    set_descriptor(d.gdt, sel_bios_rom, segment_base(bios_rom_segment), 0xFFFF, access_data);
    set_descriptor(d.gdt, sel_touchdown, segment_base(touchdown_ram_segment), 0xFFFF, access_data);
    set_descriptor(d.gdt, sel_spare, 0x000000, 0xFFFF, access_data);
    // Zero gates are not present, so an interrupt taken in protected mode would fault; interrupts
    // have to stay off there.
    memset(d.idt, 0, sizeof d.idt);
    const uint8_t real_mode_idtr[6] = {0xFF, 0xFF, 0, 0, 0, 0};
    memcpy(d.real_mode_idtr, real_mode_idtr, sizeof real_mode_idtr);
}

void enter_protected_mode(AnalysisRun& run)
{
    ProcessorServices& cpu = run.processor();
    AnalysisData& d = run.data();
    cpu.disable_interrupts();
    // A descriptor starts with limit and 24-bit base, the layout the load instruction expects, so
    // the table's own descriptor serves as its operand.
    cpu.load_gdtr(d.gdt + sel_gdt);
    cpu.load_idtr(d.gdt + sel_idt);
    cpu.load_msw(msw_protected);
    // Loads CS with a protected-mode selector and flushes the prefetch queue; the data selectors
    // can be loaded only once the mode is on.
    cpu.far_jump(sel_code);
    cpu.load_segment(SegmentRegister::ss, sel_stack);
    cpu.load_segment(SegmentRegister::ds, sel_data);
    cpu.load_segment(SegmentRegister::es, sel_data);
}

void return_to_real_mode(AnalysisRun& run)
{
    PortServices& ports = run.ports();
    AnalysisState& s = run.state();
    uint16_t flags = s.switch_flags;
    // Either flag calls for a restore: masking all lines for the switch must be undone even if
    // keep_8259_masks is clear.
    bool keep_masks = (flags & (keep_8259_masks | mask_all_lines)) != 0;
    if (keep_masks) {
        uint16_t masks = read_pic_masks(ports);
        // Low byte is the slave, high byte the master: B89Dh is stored as 9Dh, B8h and joined the
        // same way below.
        s.switch_saved_masks[0] = static_cast<uint8_t>(masks);
        s.switch_saved_masks[1] = static_cast<uint8_t>(masks >> 8);
    }
    // Follows the read above, otherwise the all-masked value would be saved and later restored.
    if (flags & mask_all_lines) write_pic_masks(ports, pic_all_lines_masked);
    switch (s.switch_method) {
    case method_code9: return_code9(run, false); break;
    case method_codeA: return_code_a(run); break;
    case method_code9P: return_code9(run, true); break;
    case method_386: return_386(run); break;
    case method_touchdown: return_touchdown(run); break;
    default: break;  // every caller sets a method before switching
    }
    if (keep_masks)
        write_pic_masks(ports, static_cast<uint16_t>(s.switch_saved_masks[1] << 8 | s.switch_saved_masks[0]));
}

namespace {

// n switches and A20 off, each step one primitive of the machine.
void ordered_series(AnalysisRun& run, uint16_t n, bool a20_first)
{
    for (uint16_t i = 0; i < n; ++i) {
        // A20 is ensured before each switch, except the first when the caller has already tried
        // and reported failure.
        if (i > 0 || a20_first) ensure_a20_on(run);
        enter_protected_mode(run);
        return_to_real_mode(run);
    }
    // Also runs when n is 0, so A20 is switched off even if no switches were left.
    a20_disable(run);
}

}  // namespace

void switch_series(AnalysisRun& run, uint16_t n)
{
    // A machine may serve the series itself; where it stops for a message or
    // the end of the program, those follow here, and the series goes on.
    bool a20_first = true;
    for (;;) {
        // On done the service must have switched A20 off itself, because that case returns without
        // a20_disable.
        SeriesProgress p = run.processor().serve_switch_series(n, a20_first);
        // Counts down to the switches still due: with 10 asked and 3 done, the next pass asks for
        // 7.
        n = static_cast<uint16_t>(n - p.switches_done);
        switch (p.stop) {
        case SeriesStop::done: return;
        case SeriesStop::a20_not_enabled:
            cannot_enable_a20(run.console());
            // The failed attempt is not repeated: the series goes on with the next switch as A20
            // stands.
            a20_first = false;
            break;
        // This case and the next have no break, so both calls must end the program; a return would
        // run on into the case below.
        case SeriesStop::unknown_enable_method: unknown_enable_method(run.console());
        case SeriesStop::unknown_disable_method: unknown_disable_method(run.console());
        case SeriesStop::handed_back: ordered_series(run, n, a20_first); return;
        }
    }
}

}  // namespace pmconf
