// The simulated PC's DOS: console, keys, files, vectors, exit; every file call
// is shown to the machine's file observer.
#include "simpc/dos.h"

#include <cstring>

#include "simpc/format_text.h"

namespace simpc {

using pmconf::FarPointer;

namespace {

// Serves the program's INT 21h calls with host files, a host console stream and the vector table
// in simulated memory. Each public call first passes through the processor as a software interrupt
// and only then does its work. Console and disk calls also move the simulated clock by fixed
// costs. File calls other than the device query go to DosFiles and then to observe, which can hang
// the machine before the program gets the result. Exit and break leave through board_.end and do
// not return.
constexpr uint8_t dos_vector = 0x21;
constexpr Nanoseconds console_character = microseconds(40);
constexpr Nanoseconds disk_call = milliseconds(4);

// A handle that is not open has a null name, which must not reach the std::string constructor; it
// becomes an empty name.
std::string name_of(const DosFiles& files, int handle)
{
    const char* name = files.name(handle);
    return name ? name : "";
}

}  // namespace

// files_ and keys_ are built from the member settings_, so settings_ must stay declared before
// them in the class.
Dos::Dos(const DosSettings& settings, Processor& cpu, PhysicalMemory& memory, Clock& clock, Board& board,
         const Keyboard& keyboard)
    : settings_(settings), cpu_(cpu), memory_(memory), clock_(clock), board_(board), keyboard_(keyboard),
      files_(settings_.directory, settings_.emm_device), keys_(settings_.key_input)
{}

// Reached whenever a key read ends in anything but taken, not on Ctrl-C alone.
void Dos::dos_break(bool terminal_showed_it)
{
    std::fputs(terminal_showed_it ? "\r\n" : "^C\r\n", settings_.console);
    board_.end(exit_status_break);
}

// ---- console and keys ---------------------------------------------------------------

void Dos::dos_print(const char* text)
{
    cpu_.software_interrupt(dos_vector, "DOS print");
    size_t n = std::strlen(text);
    std::fwrite(text, 1, n, settings_.console);
    // The cost grows with the text: 80 characters take 80 * 40 us = 3.2 ms.
    clock_.advance(console_character * n);
}

void Dos::dos_print_char(char c)
{
    cpu_.software_interrupt(dos_vector, "DOS print character");
    std::fputc(c, settings_.console);
    clock_.advance(console_character);
}

uint8_t Dos::dos_flush_and_read_key()
{
    cpu_.software_interrupt(dos_vector, "DOS key input");
    // The prompt must be visible before the read below can wait for the user.
    std::fflush(settings_.console);
    clock_.advance(milliseconds(settings_.key_ms));
    // Checked before the read, so a dead keyboard hangs the machine without taking a key from the
    // host's input.
    if (keyboard_.dead) board_.hang("the keyboard is dead: the key you press never reaches the program");
    uint8_t key = 0;
    if (keys_.read_key(true, key) != pmconf::KeyRead::taken) dos_break();
    std::fputc(key, settings_.console);
    return key;
}

void Dos::dos_read_line(uint8_t* buffer)
{
    cpu_.software_interrupt(dos_vector, "DOS line input");
    std::fflush(settings_.console);
    clock_.advance(milliseconds(settings_.key_ms) * 4);
    // buffer[0] is the room the program offers. With none, no key is needed, so even a dead
    // keyboard does not hang the call.
    if (buffer[0] != 0 && keyboard_.dead)
        board_.hang("the keyboard is dead: the line you type never reaches the program");
    // Fills the DOS line buffer: the length goes to buffer[1] and the text starts at buffer[2].
    // What was typed before a break is still echoed below, ahead of the break's own output.
    pmconf::KeyRead end = keys_.read_line(buffer);
    if (!keys_.from_terminal())  // a terminal has echoed the line itself
        std::fwrite(buffer + 2, 1, buffer[1], settings_.console);
    if (end != pmconf::KeyRead::taken) dos_break(end == pmconf::KeyRead::ctrl_c && keys_.from_terminal());
    if (!keys_.from_terminal() && buffer[0] != 0) std::fputc('\r', settings_.console);
}

// ---- files ------------------------------------------------------------------------

void Dos::observe(DosFileEvent::Call call, std::string name, int result, const void* data, uint16_t count,
                  std::string new_name)
{
    // The arguments describe a call that is already done. If the observer asks for a hang, the
    // host file keeps the change but the program never sees the result.
    if (!settings_.file_observer) return;
    DosFileEvent e{call, std::move(name), std::move(new_name), static_cast<const uint8_t*>(data), count, result};
    std::string stop = settings_.file_observer(e);
    if (!stop.empty()) board_.hang(stop);
}

pmconf::DosHandle Dos::dos_open_read(const char* name)
{
    cpu_.software_interrupt(dos_vector, "DOS open");
    clock_.advance(disk_call);
    // A failed open gives a negated DOS error, which the observer sees just as the program does.
    int h = files_.open_read(name);
    observe(DosFileEvent::Call::open_read, name, h);
    return h;
}

pmconf::DosHandle Dos::dos_create(const char* name)
{
    cpu_.software_interrupt(dos_vector, "DOS create");
    clock_.advance(disk_call);
    int h = files_.create(name);
    observe(DosFileEvent::Call::create, name, h);
    return h;
}

int Dos::dos_read(pmconf::DosHandle h, void* buffer, uint16_t count)
{
    cpu_.software_interrupt(dos_vector, "DOS read");
    clock_.advance(disk_call);
    int n = files_.read(h, buffer, count);
    // The observer gets the count asked for and the result, but not the bytes read.
    observe(DosFileEvent::Call::read, name_of(files_, h), n, nullptr, count);
    return n;
}

int Dos::dos_write(pmconf::DosHandle h, const void* buffer, uint16_t count)
{
    cpu_.software_interrupt(dos_vector, "DOS write");
    // Console output is charged by the character, not as a disk call, and is not shown to the
    // observer.
    if (h == 1 || h == 2) {
        std::fwrite(buffer, 1, count, settings_.console);
        clock_.advance(console_character * count);
        return count;
    }
    clock_.advance(disk_call);
    int n = files_.write(h, buffer, count);
    observe(DosFileEvent::Call::write, name_of(files_, h), n, buffer, count);
    return n;
}

bool Dos::dos_close(pmconf::DosHandle h)
{
    cpu_.software_interrupt(dos_vector, "DOS close");
    clock_.advance(disk_call);
    // Taken before the close, which clears the handle and its name with it.
    std::string name = name_of(files_, h);
    bool closed = files_.close(h);
    observe(DosFileEvent::Call::close, std::move(name), closed ? 0 : -DOS_INVALID_HANDLE);
    return closed;
}

int Dos::dos_delete(const char* name)
{
    cpu_.software_interrupt(dos_vector, "DOS delete");
    clock_.advance(disk_call);
    int result = files_.remove(name);
    observe(DosFileEvent::Call::remove, name, result);
    return result;
}

int Dos::dos_rename(const char* from, const char* to)
{
    cpu_.software_interrupt(dos_vector, "DOS rename");
    clock_.advance(disk_call);
    int result = files_.rename(from, to);
    observe(DosFileEvent::Call::rename, from, result, nullptr, 0, to);
    return result;
}

bool Dos::dos_device_info(pmconf::DosHandle h, uint16_t& info)
{
    cpu_.software_interrupt(dos_vector, "DOS device information");
    return files_.device_info(h, info);
}

// ---- vectors and exit ---------------------------------------------------------------

FarPointer Dos::dos_get_vector(uint8_t vector)
{
    cpu_.software_interrupt(dos_vector, "DOS get vector");
    // A vector is four bytes, offset first and then segment: vector 21h has its offset at 84h and
    // its segment at 86h.
    uint32_t at = uint32_t{vector} * 4;
    return {memory_.read_word(at), memory_.read_word(at + 2)};
}

void Dos::dos_set_vector(uint8_t vector, FarPointer handler)
{
    cpu_.software_interrupt(dos_vector, "DOS set vector");
    uint32_t at = uint32_t{vector} * 4;
    // DOS writes the vector with interrupts off, so no tick sees half of it.
    memory_.write_word(at, handler.offset);
    memory_.write_word(at + 2, handler.segment);
}

void Dos::dos_exit(uint8_t return_code)
{
    cpu_.software_interrupt(dos_vector, "DOS exit");
    board_.end(return_code);
}

}  // namespace simpc
