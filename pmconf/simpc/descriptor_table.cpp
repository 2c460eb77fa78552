// Descriptor lookups, the decoding of a descriptor's bytes, and what a fault says.
#include "simpc/descriptor_table.h"

#include "simpc/format_text.h"

namespace simpc {

namespace {
// Takes a protected-mode selector through the checks on its own bits and on the table's limit,
// then decodes its descriptor into a slot, from which later lookups are answered while the bytes
// and the table register stay the same. A descriptor outside conventional memory is read through
// memory each time and gets no slot. The fault that comes out can be turned into a sentence for
// the user.
std::string hex(unsigned v, int digits) { return format("%0*Xh", digits, v); }
}  // namespace

DescriptorTable::SegmentFault DescriptorTable::look_up_and_decode(uint16_t selector, Use use, SegmentCache& c)
{
    // The low three bits are masked off, so selectors 0001h to 0003h count as null too.
    if ((selector & 0xFFF8) == 0) return SegmentFault::null_selector;
    if (selector & 0x0004) return SegmentFault::local_table;
    uint32_t index = selector & 0xFFF8u;
    // The descriptor's last byte must be within the limit: with limit 17h, selector 10h ends at
    // 17h and passes, while 18h ends at 1Fh and fails.
    if (index + 7 > gdtr_.limit) return SegmentFault::beyond_table;
    const uint8_t* bytes = memory_.conventional(gdtr_.base + index, 8);
    if (!bytes) {
        c.value = selector;
        read_descriptor(gdtr_.base + index, c);
        return check(c, use);
    }
    // Old keys carry the live tag too, so they must be cleared before the tag goes live, or they
    // would match with pointers into the former table.
    if (table_tag_ != live_tag) {  // slots of another table register: forget them
        for (DecodedDescriptor& e : decoded_) e.key = 0;
        filled_for_ = gdtr_;
        table_tag_ = live_tag;
    }
    // Selectors 08h and 88h both map to slot 1; the later one replaces the earlier.
    DecodedDescriptor& d = decoded_[slot(selector)];
    d.key = live_tag | selector;
    d.bytes = bytes;
    std::memcpy(&d.raw, bytes, sizeof d.raw);
    d.c.value = selector;
    decode_descriptor(bytes, d.c);
    // Checked for every use now, so a later hit with another use only picks its entry.
    for (unsigned u = 0; u < use_count; ++u) d.fault[u] = check(d.c, static_cast<Use>(u));
    // An expand-down segment allows the offsets above its limit: limit 0FFFh gives first 1000h and
    // span EFFFh. A limit of FFFFh or more puts first above last, so no offset is usable.
    bool expand_down = !(d.c.access & DESC_CODE) && (d.c.access & DESC_EXPAND_DOWN);
    uint32_t first = !expand_down ? 0 : d.c.limit >= 0xFFFF ? 0x10000 : d.c.limit + 1;
    uint32_t last = !expand_down ? d.c.limit : 0xFFFF;
    for (Access a : {Access::read, Access::write}) {
        unsigned i = static_cast<unsigned>(a);
        Use u = a == Access::write ? Use::data_write : Use::data_read;
        bool usable = d.fault[static_cast<unsigned>(u)] == SegmentFault::none && first <= last;
        d.first[i] = usable ? first : nothing_allowed;  // an offset minus nothing_allowed wraps above any span
        d.span[i] = usable ? last - first : 0;
    }
    c = d.c;
    return d.fault[static_cast<unsigned>(use)];
}

void DescriptorTable::read_descriptor(uint32_t at, SegmentCache& c) const
{
    if (const uint8_t* d = memory_.plain_ram(at, 8)) {  // no side effects: the bytes at once
        decode_descriptor(d, c);
        return;
    }
    c.limit = memory_.read_word(at);
    c.base = memory_.read_word(at + 2) | uint32_t{memory_.read(at + 4)} << 16;
    c.access = memory_.read(at + 5);
    if (type_ == CpuType::i80386) {
        c.limit |= uint32_t{memory_.read(at + 6) & 0x0Fu} << 16;
        c.base |= uint32_t{memory_.read(at + 7)} << 24;
        // Scaling comes after the top four limit bits are joined in: a limit of 1 becomes 1FFFh.
        if (memory_.read(at + 6) & 0x80) c.limit = c.limit << 12 | 0xFFF;
    }
}

std::string DescriptorTable::fault_text(SegmentFault fault, uint16_t selector, const SegmentCache& c,
                                        uint16_t offset) const
{
    const std::string sel = "selector " + hex(selector, 4);
    const std::string access = "(access " + hex(c.access, 2) + ")";
    // The first three faults arise before a descriptor is decoded, so their texts leave out what
    // `c` holds.
    switch (fault) {
    case SegmentFault::none: break;
    case SegmentFault::null_selector: return "a null selector was used";
    case SegmentFault::local_table: return sel + " names the local descriptor table, and there is none";
    case SegmentFault::beyond_table:
        return sel + " lies beyond the global descriptor table's limit " + hex(gdtr_.limit, 4);
    case SegmentFault::system_descriptor: return sel + " is a system descriptor " + access + ", not a segment";
    case SegmentFault::not_code: return sel + " is not a code segment " + access;
    case SegmentFault::not_stack: return sel + " is not a writable data segment for the stack " + access;
    case SegmentFault::not_writable: return sel + " is not writable " + access;
    case SegmentFault::not_readable: return sel + " is a code segment that cannot be read " + access;
    case SegmentFault::not_present: return sel + " is not present " + access;
    case SegmentFault::beyond_limit:
        return "offset " + hex(offset, 4) + " lies outside the limit " + hex(c.limit, 4) + " of selector " +
               hex(selector, 4);
    }
    return "";
}

}  // namespace simpc
