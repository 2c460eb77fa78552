// The simulated PC's DOS (console, keys, files, vectors, exit) and expanded
// memory manager; every file call is shown to the machine's file observer.
#include <cstdio>
#include <cstring>

#include "format_text.h"
#include "simulated_pc.h"

namespace simpc {

using pmconf::FarPointer;

namespace {

// Simulated time charged per character sent to the console: 25 characters cost 1 ms, a full 80 by
// 25 screen 80 ms.
constexpr Nanoseconds console_character = microseconds(40);
// A flat charge for a file call, whatever its byte count; dos_device_info does not pay it.
constexpr Nanoseconds disk_call = milliseconds(4);

}  // namespace

// ---- DOS -----------------------------------------------------------------------

// INT 21h, 15h, 1Ah and 67h are real-mode services: in protected mode the
// limit-0 or empty interrupt table shuts the processor down, and in real mode
// an interrupt table whose limit does not cover the vector does the same.
void SimulatedPC::require_real_mode_service(uint8_t vector, const char* service)
{
    // The INT's own cycles pass first, so a call that hangs has still taken its time.
    advance(cycles(cycles_software_interrupt));
    std::string why;
    if (cpu_.protected_mode()) {
        // The test also fills in why, which the second message prints when the answer is false.
        // The two messages are alternatives only because hang() does not return.
        if (exception_shuts_down(vector, why))
            hang(format("%s (INT %02Xh) was called in protected mode: the processor shut down", service, vector));
        hang(format("%s (INT %02Xh) was called in protected mode: %s", service, vector, why.c_str()));
    }
    // The last byte of the vector must lie within the limit: INT 21h occupies 84h-87h, so a limit
    // of 87h passes and 86h hangs, while INT 67h needs 19Fh. The 8086 is exempt because it has no
    // interrupt table register; its table is fixed at address 0.
    if (cpu_.type() != CpuType::i8086 && uint32_t{vector} * 4 + 3 > cpu_.idtr.limit)
        hang(format("%s (INT %02Xh) was called with an interrupt table of limit %04Xh: the processor shut down",
                    service, vector, cpu_.idtr.limit));
}

// The text ends at its NUL, not at a '$' as in DOS's own print call, and no line end is added.
void SimulatedPC::dos_print(const char* text)
{
    require_real_mode_service(0x21, "DOS print");
    size_t n = std::strlen(text);
    std::fwrite(text, 1, n, options_.console);
    advance(console_character * n);
}

void SimulatedPC::dos_print_char(char c)
{
    require_real_mode_service(0x21, "DOS print character");
    std::fputc(c, options_.console);
    advance(console_character);
}

uint8_t SimulatedPC::dos_flush_and_read_key()
{
    require_real_mode_service(0x21, "DOS key input");
    // Pushes a waiting prompt out before the host blocks for a key. The wait is charged as a fixed
    // key_ms, so simulated time does not depend on how long the person really takes.
    std::fflush(options_.console);
    advance(milliseconds(profile_.key_ms));
    // Tested before the host read, so a dead keyboard uses up no byte of a script.
    if (keyboard_dead_) hang("the keyboard is dead: the key you press never reaches the program");
    uint8_t key = 0;
    // The flush request drops type-ahead on a terminal only; keys from a pipe or file are kept.
    if (keys_.read_key(true, key) != pmconf::KeyRead::taken) dos_break();
    std::fputc(key, options_.console);
    return key;
}

void SimulatedPC::dos_read_line(uint8_t* buffer)
{
    require_real_mode_service(0x21, "DOS line input");
    std::fflush(options_.console);
    advance(milliseconds(profile_.key_ms) * 4);
    // A capacity of 0 in buffer[0] needs no key, so a dead keyboard does not stop that call.
    if (buffer[0] != 0 && keyboard_dead_) hang("the keyboard is dead: the line you type never reaches the program");
    pmconf::KeyRead end = keys_.read_line(buffer);
    // buffer[1] holds the number of characters and the text starts at buffer + 2. The echo
    // precedes the break test, so what the buffer holds is shown even when the line broke off.
    if (!keys_.from_terminal())  // a terminal has echoed the line itself
        std::fwrite(buffer + 2, 1, buffer[1], options_.console);
    // The argument is true only for Ctrl-C on a terminal, where the line mode has already shown
    // ^C.
    if (end != pmconf::KeyRead::taken) dos_break(end == pmconf::KeyRead::ctrl_c && keys_.from_terminal());
    if (!keys_.from_terminal() && buffer[0] != 0) std::fputc('\r', options_.console);
}

// Called after files_ has done its work, so a hang asked for here leaves the effect on the host
// file in place while the program never gets its result.
void SimulatedPC::observe(DosFileEvent::Call call, std::string name, int result, const void* data, uint16_t count,
                          std::string new_name)
{
    if (!options_.file_observer) return;
    DosFileEvent e{call, std::move(name), std::move(new_name), static_cast<const uint8_t*>(data), count, result};
    std::string stop = options_.file_observer(e);
    if (!stop.empty()) hang(stop);
}

namespace {
// The name is null for a closed handle, and a std::string must not be built from null; the
// observer gets an empty name instead.
std::string name_of(const DosFiles& files, int handle)
{
    const char* name = files.name(handle);
    return name ? name : "";
}
}  // namespace

pmconf::DosHandle SimulatedPC::dos_open_read(const char* name)
{
    require_real_mode_service(0x21, "DOS open");
    advance(disk_call);
    // Either a handle or a negated DOS error, such as -2 for file not found; failures are observed
    // too.
    int h = files_.open_read(name);
    observe(DosFileEvent::Call::open_read, name, h);
    return h;
}

pmconf::DosHandle SimulatedPC::dos_create(const char* name)
{
    require_real_mode_service(0x21, "DOS create");
    advance(disk_call);
    int h = files_.create(name);
    observe(DosFileEvent::Call::create, name, h);
    return h;
}

int SimulatedPC::dos_read(pmconf::DosHandle h, void* buffer, uint16_t count)
{
    require_real_mode_service(0x21, "DOS read");
    advance(disk_call);
    int n = files_.read(h, buffer, count);
    // The observer learns the count asked for and the result, but not the bytes read: data stays
    // null.
    observe(DosFileEvent::Call::read, name_of(files_, h), n, nullptr, count);
    return n;
}

int SimulatedPC::dos_write(pmconf::DosHandle h, const void* buffer, uint16_t count)
{
    require_real_mode_service(0x21, "DOS write");
    // Console output pays per character instead of per disk call, reports the full count and is
    // not shown to the observer.
    if (h == 1 || h == 2) {
        std::fwrite(buffer, 1, count, options_.console);
        advance(console_character * count);
        return count;
    }
    advance(disk_call);
    int n = files_.write(h, buffer, count);
    observe(DosFileEvent::Call::write, name_of(files_, h), n, buffer, count);
    return n;
}

bool SimulatedPC::dos_close(pmconf::DosHandle h)
{
    require_real_mode_service(0x21, "DOS close");
    advance(disk_call);
    // Taken before the close, because a closed handle has no name left to report.
    std::string name = name_of(files_, h);
    bool closed = files_.close(h);
    observe(DosFileEvent::Call::close, std::move(name), closed ? 0 : -DOS_INVALID_HANDLE);
    return closed;
}

int SimulatedPC::dos_delete(const char* name)
{
    require_real_mode_service(0x21, "DOS delete");
    advance(disk_call);
    int result = files_.remove(name);
    observe(DosFileEvent::Call::remove, name, result);
    return result;
}

int SimulatedPC::dos_rename(const char* from, const char* to)
{
    require_real_mode_service(0x21, "DOS rename");
    advance(disk_call);
    int result = files_.rename(from, to);
    observe(DosFileEvent::Call::rename, from, result, nullptr, 0, to);
    return result;
}

bool SimulatedPC::dos_device_info(pmconf::DosHandle h, uint16_t& info)
{
    require_real_mode_service(0x21, "DOS device information");
    // No disk time is charged, and the observer has no call kind for this query.
    return files_.device_info(h, info);
}

FarPointer SimulatedPC::dos_get_vector(uint8_t vector)
{
    require_real_mode_service(0x21, "DOS get vector");
    // An entry is four bytes, offset first: INT 08h has its offset at 20h and its segment at 22h.
    // Reading simulated memory also finds a vector the program wrote there directly.
    uint32_t at = uint32_t{vector} * 4;
    return {memory_.read_word(at), memory_.read_word(at + 2)};
}

void SimulatedPC::dos_set_vector(uint8_t vector, FarPointer handler)
{
    require_real_mode_service(0x21, "DOS set vector");
    uint32_t at = uint32_t{vector} * 4;
    // DOS writes the vector with interrupts off, so no tick sees half of it.
    memory_.write_word(at, handler.offset);
    memory_.write_word(at + 2, handler.segment);
}

void SimulatedPC::dos_exit(uint8_t return_code)
{
    // In protected mode the program hangs here instead of ending with its return code.
    require_real_mode_service(0x21, "DOS exit");
    end(return_code);
}

// ---- expanded memory -------------------------------------------------------------

namespace {
constexpr uint8_t emm_vector = 0x67;
}

uint16_t SimulatedPC::ems_allocate_page()
{
    require_real_mode_service(emm_vector, "expanded memory");
    // The vector is read back from simulated memory, so a loaded manager is not enough: the entry
    // must still be 0C80:0148.
    FarPointer v{memory_.read_word(emm_vector * 4), memory_.read_word(emm_vector * 4 + 2)};
    if (!ems_.present() || v.offset != ExpandedMemoryManager::entry_offset ||
        v.segment != ExpandedMemoryManager::entry_segment)
        hang(format("INT 67h went to %04X:%04X, where no expanded memory manager is", v.segment, v.offset));
    uint16_t handle = 0;
    ems_.allocate(1, handle);
    return handle;
}

uint8_t SimulatedPC::ems_vcpi_check()
{
    require_real_mode_service(emm_vector, "expanded memory");
    // Unlike ems_allocate_page, this tests only that a manager is loaded, not where the vector
    // points.
    if (!ems_.present()) hang("INT 67h was called with no expanded memory manager loaded");
    return ems_.vcpi_check();
}

void SimulatedPC::ems_release(uint16_t handle)
{
    require_real_mode_service(emm_vector, "expanded memory");
    if (!ems_.present()) hang("INT 67h was called with no expanded memory manager loaded");
    ems_.release(handle);
}

}  // namespace simpc
