// The console layer of the exercises on DOS (console.h): code page 852 is the
// console's own, so texts go out as their bytes. Typed lines come from DOS's
// buffered input (its line editing) or, when standard input is redirected,
// byte by byte from the file up to each line end; the key wait takes one key
// without echo, or the next byte of the redirected file.
#include "common/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "common/pending_input.h"
#include "platform/dosrt/dos.h"

namespace exercises {
namespace {

constexpr int stdin_handle = 0;
constexpr int stdout_handle = 1;
// Device information bits (function 4400h): a character device, and which console.
constexpr uint16_t console_input = 0x0001;
constexpr uint16_t console_output = 0x0002;
constexpr unsigned char ctrl_z = 0x1A;
constexpr uint16_t blank_attribute = 0x07;  // light grey on black

bool is_console(int handle, uint16_t which)
{
    uint16_t info = 0;
    return dos::device_info(handle, info) && (info & dos::device_is_character) != 0 && (info & which) != 0;
}

bool stdin_is_keyboard() { return is_console(stdin_handle, console_input); }

// One line typed with DOS's line editing (INT 21h function 0Ah); the Enter key
// echoes a carriage return only, so a line feed moves the cursor down. A line
// that begins with Ctrl-Z ends the input, as at DOS's own prompts.
bool fetch_typed_line(std::string& out)
{
    unsigned char buffer[2 + 256] = {255};
    DosRegs r{};
    r.eax = 0x0A00;
    r.edx = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer));
    dos_int(0x21, &r);
    dos::print_char('\n');
    unsigned length = buffer[1];
    if (length > 0 && buffer[2] == ctrl_z) return false;
    out.append(reinterpret_cast<const char*>(buffer + 2), length);
    out += '\n';
    return true;
}

// The redirected file up to and including its next line end, so that nothing
// beyond the current line is taken (the key wait reads there too).
bool fetch_redirected_line(std::string& out)
{
    bool any = false;
    for (;;) {
        char c;
        if (dos::read(stdin_handle, &c, 1) != 1) return any;
        any = true;
        out += c;
        if (c == '\n') return true;
    }
}

PendingInput& pending()
{
    static PendingInput input(
        [](std::string& out) { return stdin_is_keyboard() ? fetch_typed_line(out) : fetch_redirected_line(out); });
    return input;
}

int read_key_without_echo()
{
    DosRegs r{};
    r.eax = 0x0800;  // Ctrl-C still breaks, as a signal key does on Linux
    dos_int(0x21, &r);
    int key = static_cast<int>(r.eax & 0xFF);
    if (key == 0) {  // an extended key: its scan code follows and is the same key
        r = DosRegs{};
        r.eax = 0x0800;
        dos_int(0x21, &r);
    }
    return key;
}

}  // namespace

void clear_screen()
{
    if (!is_console(stdout_handle, console_output)) return;
    DosRegs r{};
    r.eax = 0x0F00;  // video mode: AH columns, BH page
    dos_int(0x10, &r);
    auto columns = static_cast<uint8_t>((r.eax >> 8) & 0xFF);
    auto page = static_cast<uint8_t>((r.ebx >> 8) & 0xFF);
    DosRegs font{};
    font.eax = 0x1130;  // EGA and VGA: DL the last row; others leave DL as 24
    font.edx = 24;
    dos_int(0x10, &font);
    auto last_row = static_cast<uint8_t>(font.edx & 0xFF);
    r = DosRegs{};
    r.eax = 0x0600;  // scroll the whole window: blank it
    r.ebx = blank_attribute << 8;
    r.ecx = 0;
    r.edx = static_cast<uint32_t>(last_row) << 8 | static_cast<uint8_t>(columns - 1);
    dos_int(0x10, &r);
    r = DosRegs{};
    r.eax = 0x0200;  // cursor home
    r.ebx = static_cast<uint32_t>(page) << 8;
    dos_int(0x10, &r);
}

int print(const char* format, ...)
{
    char small[1024];
    va_list args;
    va_start(args, format);
    const int length = vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0) return length;
    if (static_cast<std::size_t>(length) < sizeof small) {
        write_text(small, static_cast<std::size_t>(length));
        return length;
    }
    auto* large = static_cast<char*>(malloc(static_cast<std::size_t>(length) + 1));
    if (large == nullptr) return -1;
    va_start(args, format);
    vsnprintf(large, static_cast<std::size_t>(length) + 1, format, args);
    va_end(args);
    write_text(large, static_cast<std::size_t>(length));
    free(large);
    return length;
}

void write_text(const char* text, std::size_t length) { fwrite(text, 1, length, stdout); }

std::string terminal_spelling(std::string_view cp852) { return std::string(cp852); }

bool read_line(char* buf, std::size_t size) { return pending().read_line(buf, size); }
int read_int(std::int16_t& value) { return pending().read_int(value); }
int read_float(float& value) { return pending().read_float(value); }
void drop_line() { pending().drop_line(); }
int read_char() { return pending().get(); }
int peek_char() { return pending().peek(); }
bool input_ended() { return pending().ended(); }

int wait_key()
{
    if (stdin_is_keyboard()) return read_key_without_echo();
    auto& input = pending();
    if (input.ended()) return -1;
    unsigned char byte;
    if (dos::read(stdin_handle, &byte, 1) != 1) {
        input.mark_ended();
        return -1;
    }
    return byte;
}

}  // namespace exercises
