// The mode switch engine. Every step that a real-mode DOS binding must do in
// assembly is a primitive of MachineServices; this file only orders them.
#include "switch_engine.h"

#include <string.h>

#include "a20.h"
#include "machine_services.h"
#include "state.h"

namespace pmconf {

namespace {

enum : uint16_t {
    pic_master_mask = 0x21,
    pic_slave_mask = 0xA1,
    cmos_index = 0x70,
    cmos_data = 0x71,
};
enum : uint8_t {
    cmos_shutdown_nmi_off = 0x8F,  // register 0Fh, bit 7: non-maskable interrupt off
    cmos_shutdown_nmi_on = 0x0F,
    shutdown_code9 = 0x09,         // BIOS restart resumes through a stack frame
    shutdown_codeA = 0x0A,         // BIOS restart jumps through 40:67h
    access_data = 0x92,            // present, ring 0, writable data
    access_code = 0x9A,            // present, ring 0, readable code
    far_jump_opcode = 0xEA,
};
enum : uint16_t {
    msw_protected = 0x0003,        // protection enable, monitor coprocessor
    bios_restart_offset = 0x0467,  // 40:67h, restart far pointer
    bios_restart_segment = 0x0469,
    reset_jump_offset = 0xFFF1,    // F000:FFF0h holds the far jump of the reset
    code9P_method_word = 0x0003,
};
constexpr uint32_t cr0_real_mode_mask = 0xFFFFFFF4u;  // clears PE, MP and TS

void set_descriptor(uint8_t* gdt, uint16_t selector, uint32_t base, uint16_t limit, uint8_t access)
{
    uint8_t* d = gdt + selector;
    d[0] = static_cast<uint8_t>(limit);
    d[1] = static_cast<uint8_t>(limit >> 8);
    d[2] = static_cast<uint8_t>(base);
    d[3] = static_cast<uint8_t>(base >> 8);
    d[4] = static_cast<uint8_t>(base >> 16);
    d[5] = access;
    d[6] = 0;
    d[7] = 0;
}

void write_cmos_shutdown(uint8_t code)
{
    MachineServices& m = machine();
    m.port_out(cmos_index, cmos_shutdown_nmi_off);
    m.io_delay(3);
    m.port_out(cmos_data, code);
    m.io_delay(3);
}

// The end of the three BIOS reset methods: the shutdown code, then a breakpoint
// that a limit-0 interrupt table turns into a processor shutdown.
void reset_through_bios(uint8_t code, Continuation continuation)
{
    MachineServices& m = machine();
    write_cmos_shutdown(code);
    m.load_idtr(state().zero_idtr);
    m.breakpoint_and_resume(continuation);
}

// The restart pointer at 40:67h, written through the low-memory selector.
void set_bios_restart(uint16_t offset, uint16_t segment)
{
    MachineServices& m = machine();
    m.write_word(FarPointer{bios_restart_offset, sel_low_memory}, offset);
    m.write_word(FarPointer{bios_restart_segment, sel_low_memory}, segment);
}

void return_code_a()
{
    MachineServices& m = machine();
    AnalysisState& s = state();
    m.push_all();
    s.saved_stack_pointer = m.stack_pointer();
    FarPointer continuation = m.continuation_address(Continuation::codeA);
    set_bios_restart(continuation.offset, continuation.segment);
    reset_through_bios(shutdown_codeA, Continuation::codeA);

    // The code-A continuation.
    ProgramSegments segs = m.program_segments();
    m.disable_interrupts();
    m.clear_direction_flag();
    m.load_segment(SegmentRegister::ds, segs.data);
    m.load_segment(SegmentRegister::ss, segs.stack);
    m.set_stack_pointer(s.saved_stack_pointer);
    m.set_stack_pointer(static_cast<uint16_t>(s.saved_stack_pointer + 16));  // pop-all
}

// Codes 9 and 9P: a frame that the BIOS restart unwinds into the continuation.
void return_code9(bool p_layout)
{
    MachineServices& m = machine();
    ProgramSegments segs = m.program_segments();
    FarPointer continuation = m.continuation_address(Continuation::code9);
    m.push_word(m.flags_word());
    m.push_word(segs.code);
    m.push_word(continuation.offset);
    if (p_layout) {
        m.push_word(code9P_method_word);
        m.push_word(0x0000);
    }
    m.push_all();
    if (!p_layout)
        m.push_word(0x0000);
    m.push_word(0x0000);
    set_bios_restart(m.stack_pointer(), segs.stack);
    reset_through_bios(shutdown_code9, Continuation::code9);

    // The code-9 continuation (the BIOS has unwound the frame).
    m.disable_interrupts();
    m.clear_direction_flag();
    m.load_segment(SegmentRegister::ds, segs.data);
}

void return_386()
{
    MachineServices& m = machine();
    ProgramSegments segs = m.program_segments();
    m.write_cr0(m.read_cr0() & cr0_real_mode_mask);
    m.far_jump(segs.code);
    m.load_segment(SegmentRegister::ss, segs.stack);
    m.load_segment(SegmentRegister::ds, segs.data);
    m.load_idtr(analysis_data().real_mode_idtr);
}

void return_touchdown()
{
    MachineServices& m = machine();
    AnalysisState& s = state();
    m.disable_interrupts();
    m.port_out(cmos_index, cmos_shutdown_nmi_off);
    m.io_delay(3);

    // Patch a far jump to the continuation where the reset will arrive.
    uint16_t r = m.read_word(FarPointer{reset_jump_offset, sel_bios_rom});
    FarPointer continuation = m.continuation_address(Continuation::touchdown);
    uint8_t patch[6] = {far_jump_opcode,
                        static_cast<uint8_t>(continuation.offset),
                        static_cast<uint8_t>(continuation.offset >> 8),
                        static_cast<uint8_t>(continuation.segment),
                        static_cast<uint8_t>(continuation.segment >> 8),
                        0};
    for (uint16_t i = 0; i < 6; ++i) {
        FarPointer at{static_cast<uint16_t>(r + i), sel_touchdown};
        s.touchdown_saved[i] = m.read_byte(at);
        if (i < 5)
            m.write_byte(at, patch[i]);
    }
    s.saved_stack_pointer = m.stack_pointer();
    // These reads switch the Touchdown ROM so that the reset lands on the patch.
    m.read_word(FarPointer{0x8000, sel_bios_rom});
    m.read_word(FarPointer{0xE000, sel_bios_rom});
    m.read_word(FarPointer{0x8000, sel_bios_rom});
    m.read_word(FarPointer{0xE000, sel_bios_rom});
    s.saved_stack_pointer = m.stack_pointer();
    m.load_idtr(s.zero_idtr);
    m.breakpoint_and_resume(Continuation::touchdown);

    // The Touchdown continuation.
    ProgramSegments segs = m.program_segments();
    m.disable_interrupts();
    m.load_segment(SegmentRegister::ds, segs.data);
    m.load_segment(SegmentRegister::ss, segs.stack);
    m.set_stack_pointer(s.saved_stack_pointer);
    r = m.read_word(FarPointer{reset_jump_offset, 0xF000});
    for (uint16_t i = 0; i < 6; ++i)
        m.write_byte(FarPointer{static_cast<uint16_t>(r + i), 0x7000}, s.touchdown_saved[i]);
    m.port_out(cmos_index, cmos_shutdown_nmi_on);
    m.io_delay(3);
}

}  // namespace

void build_descriptor_tables()
{
    AnalysisData& d = analysis_data();
    ProgramSegments segs = machine().program_segments();
    uint32_t code = static_cast<uint32_t>(segs.code) * 16u;
    uint32_t data = static_cast<uint32_t>(segs.data) * 16u;
    uint32_t stack = static_cast<uint32_t>(segs.stack) * 16u;
    memset(d.gdt, 0, sizeof d.gdt);
    set_descriptor(d.gdt, sel_gdt, physical_address(d.gdt), 0xFFFF, access_data);
    set_descriptor(d.gdt, sel_idt, physical_address(d.idt), 0x07FF, access_data);
    set_descriptor(d.gdt, sel_stack, stack, 0xFFFF, access_data);
    set_descriptor(d.gdt, sel_code, code, 0xFFFF, access_code);
    set_descriptor(d.gdt, sel_code_data, code, 0xFFFF, access_data);
    set_descriptor(d.gdt, sel_data, data, 0xFFFF, access_data);
    set_descriptor(d.gdt, sel_low_memory, 0x000000, 0xFFFF, access_data);
    set_descriptor(d.gdt, sel_bios_rom, 0x0F0000, 0xFFFF, access_data);
    set_descriptor(d.gdt, sel_touchdown, 0x070000, 0xFFFF, access_data);
    set_descriptor(d.gdt, sel_spare, 0x000000, 0xFFFF, access_data);
    memset(d.idt, 0, sizeof d.idt);
    const uint8_t real_mode_idtr[6] = {0xFF, 0xFF, 0, 0, 0, 0};
    memcpy(d.real_mode_idtr, real_mode_idtr, sizeof real_mode_idtr);
}

void enter_protected_mode()
{
    MachineServices& m = machine();
    AnalysisData& d = analysis_data();
    m.disable_interrupts();
    m.load_gdtr(d.gdt + sel_gdt);
    m.load_idtr(d.gdt + sel_idt);
    m.load_msw(msw_protected);
    m.far_jump(sel_code);
    m.load_segment(SegmentRegister::ss, sel_stack);
    m.load_segment(SegmentRegister::ds, sel_data);
    m.load_segment(SegmentRegister::es, sel_data);
}

void return_to_real_mode()
{
    MachineServices& m = machine();
    AnalysisState& s = state();
    uint16_t flags = s.switch_flags;
    bool keep_masks = (flags & (keep_8259_masks | mask_all_lines)) != 0;
    if (keep_masks) {
        s.switch_saved_masks[0] = m.port_in(pic_slave_mask);
        s.switch_saved_masks[1] = m.port_in(pic_master_mask);
    }
    if (flags & mask_all_lines) {
        m.port_out(pic_master_mask, 0xFF);
        m.io_delay(3);
        m.port_out(pic_slave_mask, 0xFF);
        m.io_delay(3);
    }
    switch (s.switch_method) {
    case method_code9: return_code9(false); break;
    case method_codeA: return_code_a(); break;
    case method_code9P: return_code9(true); break;
    case method_386: return_386(); break;
    case method_touchdown: return_touchdown(); break;
    default: break;  // every caller sets a method before switching
    }
    if (keep_masks) {
        m.port_out(pic_master_mask, s.switch_saved_masks[1]);
        m.io_delay(3);
        m.port_out(pic_slave_mask, s.switch_saved_masks[0]);
        m.io_delay(3);
    }
}

void switch_series(uint16_t n)
{
    for (uint16_t i = 0; i < n; ++i) {
        ensure_a20_on();
        enter_protected_mode();
        return_to_real_mode();
    }
    a20_disable();
}

}  // namespace pmconf
