// The global descriptor table as the processor reads it in protected mode:
// the table in memory is read at every segment load and far access; a
// descriptor's eight bytes are decoded and checked again only when they
// changed since the last use, so what the table holds now always decides.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "simpc/memory.h"
#include "simpc/profile.h"

namespace simpc {

enum : uint8_t {
    DESC_PRESENT = 0x80,
    DESC_SEGMENT = 0x10,  // code or data, not a system descriptor
    DESC_CODE = 0x08,
    DESC_EXPAND_DOWN = 0x04,  // data
    DESC_WRITABLE = 0x02,     // data: writable; code: readable
};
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

class DescriptorTable {
public:
    DescriptorTable(PhysicalMemory& memory, CpuType type, const TableRegister& gdtr)
        : memory_(memory), type_(type), gdtr_(gdtr)
    {}

    // Why a protected-mode segment load or access fails.
    enum class SegmentFault : uint8_t {
        none,
        null_selector,
        local_table,
        beyond_table,
        system_descriptor,
        not_code,
        not_stack,
        not_writable,
        not_readable,
        not_present,
        beyond_limit,
    };
    // What a fault says: the selector, what the descriptor held, the offset.
    std::string fault_text(SegmentFault fault, uint16_t selector, const SegmentCache& c, uint16_t offset) const;
    // What a segment is loaded or used as; each has its own descriptor checks.
    enum class Use : uint8_t { data_read, data_write, code, stack };
    static constexpr unsigned use_count = 4;
    // A descriptor decoded from the global table, with the bytes it came from.
    struct DecodedDescriptor {
        uint32_t key = 0;                // live_tag | the selector; 0: empty
        const uint8_t* bytes = nullptr;  // where the table holds them, while the table register stays
        uint64_t raw = 0;
        SegmentCache c;
        SegmentFault fault[use_count] = {};
        // The offsets a read or a write (by Access) may use: offset - first <= span;
        // none when the descriptor faults for that use or its limit leaves none.
        uint32_t first[2] = {}, span[2] = {};
        bool allows(Access use, uint16_t offset) const
        {
            unsigned u = static_cast<unsigned>(use);
            return offset - first[u] <= span[u];
        }
        // Both bytes of a word at `offset` (which is below FFFFh).
        bool allows_word(Access use, uint16_t offset) const
        {
            unsigned u = static_cast<unsigned>(use);
            return offset - first[u] < span[u];
        }
    };
    static SegmentFault check(const SegmentCache& c, Use use)
    {
        if (!(c.access & DESC_SEGMENT)) return SegmentFault::system_descriptor;
        bool is_code = (c.access & DESC_CODE) != 0;
        bool writable = (c.access & DESC_WRITABLE) != 0;
        switch (use) {
        case Use::code:
            if (!is_code) return SegmentFault::not_code;
            break;
        case Use::stack:
            if (is_code || !writable) return SegmentFault::not_stack;
            break;
        case Use::data_write:
            if (is_code || !writable) return SegmentFault::not_writable;
            break;
        case Use::data_read:
            if (is_code && !writable) return SegmentFault::not_readable;
            break;
        }
        if (!(c.access & DESC_PRESENT)) return SegmentFault::not_present;
        return SegmentFault::none;
    }
    // A protected-mode selector's descriptor for a segment register or an
    // access, into `c`; on a fault `c` is unusable. The table in memory is read
    // at every use, as the analysis reloads its segment registers from it; a
    // descriptor's bytes are decoded and checked again only when they changed.
    SegmentFault look_up(uint16_t selector, Use use, SegmentCache& c)
    {
        if (const DecodedDescriptor* d = decoded(selector)) {
            c = d->c;
            return d->fault[static_cast<unsigned>(use)];
        }
        return look_up_and_decode(selector, use, c);
    }
    // The full lookup: the faults of the selector and the table, a table
    // outside conventional memory, a descriptor not decoded yet.
    SegmentFault look_up_and_decode(uint16_t selector, Use use, SegmentCache& c);
    // The decoded descriptor of `selector` while the table holds the bytes it
    // was decoded from; null where the full lookup must run.
    // A slot is filled only for a selector inside the table's limit whose
    // descriptor lies in conventional memory, and is used only while the table
    // register holds what it held then, so a slot found needs only its bytes
    // compared (one 64-bit load).
    const DecodedDescriptor* decoded(uint16_t selector) const
    {
        const DecodedDescriptor& d = decoded_[slot(selector)];
        if (d.key != (table_tag_ | selector)) return nullptr;
        uint64_t raw;
        std::memcpy(&raw, d.bytes, sizeof raw);
        return d.raw == raw ? &d : nullptr;
    }
    // The table register was loaded (LGDT, the processor reset): the slots
    // count again once it holds what they were filled under.
    void table_register_loaded()
    {
        table_tag_ = gdtr_.base == filled_for_.base && gdtr_.limit == filled_for_.limit ? live_tag : dead_tag;
    }
    // A descriptor's eight bytes (the 80286 uses six).
    void decode_descriptor(const uint8_t d[8], SegmentCache& c) const
    {
        c.limit = d[0] | d[1] << 8;
        c.base = d[2] | d[3] << 8 | uint32_t{d[4]} << 16;
        c.access = d[5];
        if (type_ == CpuType::i80386) {
            c.limit |= uint32_t{d[6] & 0x0Fu} << 16;
            c.base |= uint32_t{d[7]} << 24;
            if (d[6] & 0x80) c.limit = c.limit << 12 | 0xFFF;
        }
    }
    // The descriptor read byte by byte through memory, where the table is not
    // plain conventional memory.
    void read_descriptor(uint32_t at, SegmentCache& c) const;

private:
    PhysicalMemory& memory_;
    CpuType type_;
    const TableRegister& gdtr_;
    static constexpr unsigned decoded_count = 16;
    static constexpr uint32_t nothing_allowed = 0x20000;
    // Slot keys: the tag | the selector; an empty slot's key 0 matches no tag.
    static constexpr uint32_t live_tag = 0x10000, dead_tag = 0x20000;
    TableRegister filled_for_;  // the table register the slots were filled under
    uint32_t table_tag_ = dead_tag;
    static unsigned slot(uint16_t selector) { return (selector >> 3) % decoded_count; }
    DecodedDescriptor decoded_[decoded_count];
};

}  // namespace simpc
