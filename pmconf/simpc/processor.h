// The processor's state as the analysis sees it: mode, interrupt flag, machine
// status word (control register 0 on an 80386), descriptor table registers,
// segment registers with their descriptor caches, and the stack pointer; and
// the descriptor checks that protected-mode segment loads and accesses make
// against the global descriptor table in memory.
#pragma once

#include <cstdint>
#include <string>

#include "memory.h"
#include "profile.h"

namespace simpc {

enum : uint8_t {
    DESC_PRESENT = 0x80,
    DESC_SEGMENT = 0x10,     // code or data, not a system descriptor
    DESC_CODE = 0x08,
    DESC_EXPAND_DOWN = 0x04,  // data
    DESC_WRITABLE = 0x02,     // data: writable; code: readable
};
enum : uint32_t {
    MSW_PE = 0x0001,  // protection enable
    MSW_MP = 0x0002,
    MSW_TS = 0x0008,
};
enum : uint16_t { FLAGS_RESERVED = 0x0002, FLAGS_IF = 0x0200, FLAGS_DF = 0x0400, FLAGS_8086_HIGH = 0xF000 };

struct SegmentCache {
    uint16_t value = 0;
    uint32_t base = 0;
    uint32_t limit = 0xFFFF;
    uint8_t access = 0x93;
};

struct TableRegister {
    uint32_t base = 0;
    uint16_t limit = 0x3FF;
};

enum class Access : uint8_t { read, write };

class Processor {
public:
    // A memory manager running DOS in virtual-8086 mode has set the
    // protection-enable bit before the program starts.
    Processor(CpuType type, bool virtual_8086, PhysicalMemory& memory) : type_(type), memory_(memory)
    {
        reset();
        v86_ = virtual_8086;
        if (v86_) cr0_ |= MSW_PE;
    }

    CpuType type() const { return type_; }
    // Protected-mode addressing and protection checks (not in virtual-8086 mode).
    bool protected_mode() const { return (cr0_ & MSW_PE) && !v86_; }
    bool virtual_8086() const { return v86_; }

    // The state after the processor's reset line: real mode, interrupts off.
    void reset()
    {
        cr0_ = 0;
        v86_ = false;
        interrupt_flag = false;
        direction_flag = false;
        idtr = TableRegister{};
        gdtr = TableRegister{0, 0};
        for (SegmentCache* s : {&cs, &ds, &es, &ss}) *s = real_segment(0);
        cs = real_segment(0xF000);
    }

    static SegmentCache real_segment(uint16_t value) { return SegmentCache{value, uint32_t{value} << 4, 0xFFFF, 0x93}; }

    // A protected-mode selector's descriptor for a segment register or an
    // access; on a fault, `fault` says why and the cache is unusable.
    SegmentCache descriptor(uint16_t selector, Access use, bool code, bool stack, std::string& fault);

    // Physical address of seg:offset (real mode, virtual-8086 mode) or of
    // selector:offset (protected mode); empty `fault` on success.
    uint32_t linear(uint16_t segment, uint16_t offset, Access use, std::string& fault);
    uint32_t stack_address(uint16_t offset) const { return ss.base + offset; }

    uint32_t cr0() const { return cr0_; }
    void set_cr0(uint32_t value) { cr0_ = value; }

    uint16_t flags() const
    {
        uint16_t f = FLAGS_RESERVED;
        if (interrupt_flag) f |= FLAGS_IF;
        if (direction_flag) f |= FLAGS_DF;
        if (type_ == CpuType::i8086) f |= FLAGS_8086_HIGH;
        return f;
    }

    bool interrupt_flag = false;
    bool direction_flag = false;
    TableRegister gdtr, idtr;
    SegmentCache cs, ds, es, ss;
    uint16_t sp = 0;
    // AX, CX, DX, BX, SP (unused: sp above), BP, SI, DI, in push-all order.
    uint16_t regs[8] = {0, 0, 0, 0, 0, 0, 0, 0};

private:
    CpuType type_;
    bool v86_ = false;
    PhysicalMemory& memory_;
    uint32_t cr0_ = 0;
};

}  // namespace simpc
