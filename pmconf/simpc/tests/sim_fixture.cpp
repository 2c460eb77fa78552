// The test machine.
#include "simpc/tests/sim_fixture.h"

#include "simpc/checkpoint_hang.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <stdlib.h>

namespace simpc::testing {

// An unknown name throws, so a caller never goes on with a half-made profile.
MachineProfile catalogue_profile(const std::string& name)
{
    const CatalogueEntry* e = find_catalogue_entry(name);
    if (!e) throw std::runtime_error("no catalogue machine " + name);
    return parse_profile(e->toml, name);
}

std::string test_name(std::string machine)
{
    for (char& c : machine)
        if (c == '-') c = '_';
    return machine;
}

namespace {
// Lets the delegating constructor build its profile inside the initializer list. An empty change
// is skipped, because calling an empty std::function throws.
MachineProfile changed(const std::string& machine, const std::function<void(MachineProfile&)>& change)
{
    MachineProfile p = catalogue_profile(machine);
    if (change) change(p);
    return p;
}
}  // namespace

SimFixture::SimFixture(const std::string& machine, const std::function<void(MachineProfile&)>& change,
                       const std::string& keys, uint16_t hang_after_checkpoint)
    : SimFixture(changed(machine, change), keys, hang_after_checkpoint)
{}

SimFixture::SimFixture(const MachineProfile& profile, const std::string& keys, uint16_t hang_after_checkpoint,
                       const std::string& directory)
    : directory_(directory), own_directory_(directory.empty())
{
    if (own_directory_) {
        // mkdtemp writes the finished name over the X's, so this must be a writable array.
        char tmpl[] = "/tmp/simpc-test.XXXXXX";
        if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
        directory_ = tmpl;
    }
    console_ = std::tmpfile();
    notices_ = std::tmpfile();
    keys_ = std::tmpfile();  // the keys end where the string ends
    if (!console_ || !notices_ || !keys_) throw std::runtime_error("tmpfile");
    // The machine reads the keys through the file descriptor, past the stdio buffer, so the bytes
    // must be flushed and the offset set back to 0 before it starts.
    if (std::fwrite(keys.data(), 1, keys.size(), keys_) != keys.size() || std::fflush(keys_) != 0)
        throw std::runtime_error("key file");
    std::rewind(keys_);

    MachineOptions o;
    o.console = console_;
    o.notices = notices_;
    o.key_input = fileno(keys_);
    o.directory = directory_.string();
    if (hang_after_checkpoint != 0)
        file_observer = simpc::hang_after_checkpoint(hang_after_checkpoint, directory_.string());
    // Goes through the virtual on_file_call at each event, so a test may set file_observer after
    // construction.
    o.file_observer = [this](const DosFileEvent& e) { return on_file_call(e); };
    o.on_end = [](int status) { throw RunEnded{status}; };
    pc_ = std::make_unique<SimulatedPC>(profile, o);
}

SimFixture::~SimFixture()
{
    // The machine holds the console, notice and key files, so it goes before they are closed and
    // before the folder is removed.
    pc_.reset();
    for (FILE* f : {console_, notices_, keys_})
        if (f) std::fclose(f);
    if (own_directory_) {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
}

namespace {
// Takes the length from the write position, reads from the start, then seeks back to the end so
// that later output is appended and not written over the old.
std::string contents(FILE* f)
{
    std::fflush(f);
    long end = std::ftell(f);
    std::string s(static_cast<size_t>(end), '\0');
    std::rewind(f);
    size_t n = std::fread(s.data(), 1, s.size(), f);
    s.resize(n);
    std::fseek(f, 0, SEEK_END);
    return s;
}
}  // namespace

std::string SimFixture::console() { return contents(console_); }
std::string SimFixture::notices() { return contents(notices_); }

std::string SimFixture::file(const std::string& name) const
{
    std::ifstream in(directory_ / name, std::ios::binary);
    if (!in) return "";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void SimFixture::put_file(const std::string& name, const std::string& bytes) const
{
    std::ofstream(directory_ / name, std::ios::binary) << bytes;
}

// Catches RunEnded alone; any other exception from the step reaches the test.
int SimFixture::ends_with(const std::function<void()>& step)
{
    try {
        step();
    } catch (const RunEnded& e) {
        return e.status;
    }
    return -1;
}

namespace {
// Fills an 80286 descriptor: 16-bit limit, 24-bit base, access byte, zero last word. Base F0000h,
// limit FFFFh and access 92h give FF FF 00 00 0F 92 00 00.
void descriptor(uint8_t* d, uint32_t base, uint16_t limit, uint8_t access)
{
    d[0] = static_cast<uint8_t>(limit);
    d[1] = static_cast<uint8_t>(limit >> 8);
    d[2] = static_cast<uint8_t>(base);
    d[3] = static_cast<uint8_t>(base >> 8);
    d[4] = static_cast<uint8_t>(base >> 16);
    d[5] = access;
    d[6] = d[7] = 0;
}
}  // namespace

void SimFixture::enter_protected_mode()
{
    Processor& m = pc_->processor();
    uint8_t* data = m.data_area();
    uint32_t data_base = uint32_t{SimulatedPC::data_segment} << 4;
    uint8_t* gdt = data + gdt_offset;
    std::memset(gdt, 0, 11 * 8);
    // The table describes itself here, with limit 87 for its 11 entries of 8 bytes. The same
    // bytes, limit then base, are the operand of load_gdtr below; the next entry serves load_idtr
    // likewise.
    descriptor(gdt + 0x08, data_base + gdt_offset, 11 * 8 - 1, 0x92);
    descriptor(gdt + 0x10, data_base + idt_offset, 0x07FF, 0x92);
    descriptor(gdt + sel_stack, uint32_t{SimulatedPC::stack_segment} << 4, 0xFFFF, 0x92);
    descriptor(gdt + sel_code, uint32_t{SimulatedPC::code_segment} << 4, 0xFFFF, 0x9A);
    // A writable view of the code segment, since protected mode allows no writes through a code
    // selector.
    descriptor(gdt + 0x28, uint32_t{SimulatedPC::code_segment} << 4, 0xFFFF, 0x92);
    descriptor(gdt + sel_data, data_base, 0xFFFF, 0x92);
    descriptor(gdt + sel_low, 0, 0xFFFF, 0x92);
    descriptor(gdt + sel_rom, 0xF0000, 0xFFFF, 0x92);
    descriptor(gdt + sel_touchdown, 0x70000, 0xFFFF, 0x92);
    descriptor(gdt + sel_readonly, 0, 0x00FF, 0x90);  // read-only data, limit FFh
    // 256 empty gates: no interrupt can be delivered through them, so interrupts are disabled
    // before this table is loaded.
    std::memset(data + idt_offset, 0, 0x800);
    m.load_segment(pmconf::SegmentRegister::ss, SimulatedPC::stack_segment);
    m.set_stack_pointer(0x0200);
    m.disable_interrupts();
    m.load_gdtr(gdt + 0x08);
    m.load_idtr(gdt + 0x10);
    m.load_msw(0x0003);
    // CS still holds its real-mode value after the mode switch; the jump loads the selector, and
    // the loads below do the same for the other segments.
    m.far_jump(sel_code);
    m.load_segment(pmconf::SegmentRegister::ss, sel_stack);
    m.load_segment(pmconf::SegmentRegister::ds, sel_data);
    m.load_segment(pmconf::SegmentRegister::es, sel_data);
}

void SimFixture::load_zero_idt()
{
    // With limit 0 no 8-byte gate fits in the table, so an exception in protected mode finds no
    // handler.
    const uint8_t zero[6] = {0, 0, 0, 0, 0, 0};
    pc_->processor().load_idtr(zero);
}

}  // namespace simpc::testing
