// Descriptor checks and address translation.
#include "processor.h"

#include <cstdio>

namespace simpc {

namespace {
std::string hex(unsigned v, int digits)
{
    char b[16];
    std::snprintf(b, sizeof b, "%0*Xh", digits, v);
    return b;
}
}  // namespace

SegmentCache Processor::descriptor(uint16_t selector, Access use, bool code, bool stack, std::string& fault)
{
    // Built only for a fault message: descriptor loads are on every switch's path.
    auto sel = [selector] { return "selector " + hex(selector, 4); };
    if ((selector & 0xFFF8) == 0) {
        fault = "a null selector was used";
        return {};
    }
    if (selector & 0x0004) {
        fault = sel() + " names the local descriptor table, and there is none";
        return {};
    }
    uint32_t index = selector & 0xFFF8u;
    if (index + 7 > gdtr.limit) {
        fault = sel() + " lies beyond the global descriptor table's limit " + hex(gdtr.limit, 4);
        return {};
    }
    uint32_t at = gdtr.base + index;
    SegmentCache c;
    c.value = selector;
    c.limit = memory_.read_word(at);
    c.base = memory_.read_word(at + 2) | uint32_t{memory_.read(at + 4)} << 16;
    c.access = memory_.read(at + 5);
    if (type_ == CpuType::i80386) {
        c.limit |= uint32_t{memory_.read(at + 6) & 0x0Fu} << 16;
        c.base |= uint32_t{memory_.read(at + 7)} << 24;
        if (memory_.read(at + 6) & 0x80) c.limit = c.limit << 12 | 0xFFF;
    }
    if (!(c.access & DESC_SEGMENT)) {
        fault = sel() + " is a system descriptor (access " + hex(c.access, 2) + "), not a segment";
        return {};
    }
    bool is_code = (c.access & DESC_CODE) != 0;
    if (code && !is_code) fault = sel() + " is not a code segment (access " + hex(c.access, 2) + ")";
    if (stack && (is_code || !(c.access & DESC_WRITABLE)))
        fault = sel() + " is not a writable data segment for the stack (access " + hex(c.access, 2) + ")";
    if (!code && !stack) {
        if (use == Access::write && (is_code || !(c.access & DESC_WRITABLE)))
            fault = sel() + " is not writable (access " + hex(c.access, 2) + ")";
        if (use == Access::read && is_code && !(c.access & DESC_WRITABLE))
            fault = sel() + " is a code segment that cannot be read (access " + hex(c.access, 2) + ")";
    }
    if (fault.empty() && !(c.access & DESC_PRESENT)) fault = sel() + " is not present (access " + hex(c.access, 2) + ")";
    return c;
}

uint32_t Processor::linear(uint16_t segment, uint16_t offset, Access use, std::string& fault)
{
    if (!protected_mode()) return (uint32_t{segment} << 4) + offset;
    SegmentCache c = descriptor(segment, use, false, false, fault);
    if (!fault.empty()) return 0;
    bool inside = (c.access & DESC_CODE) || !(c.access & DESC_EXPAND_DOWN) ? offset <= c.limit : offset > c.limit;
    if (!inside) {
        fault = "offset " + hex(offset, 4) + " lies outside the limit " + hex(c.limit, 4) + " of selector " +
                hex(segment, 4);
        return 0;
    }
    return c.base + offset;
}

}  // namespace simpc
