// Console and file streams of the DOS runtime over the INT 21h handle calls.
// Unbuffered: each call goes to DOS at once. Text mode turns "\n" into carriage
// return and line feed on output; input is delivered as stored.
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "platform/dosrt/dos.h"
#include "platform/dosrt/format.h"

namespace {

// Maps C streams onto DOS handles, with a fixed table for opened files and three separate objects
// for the standard streams. Formatted output gathers in a small sink on the stack, passes through
// write_stream for append position and line ends, and reaches DOS in write_raw; fputs and fwrite
// enter at write_stream. DOS results below zero are negated error codes, which become errno
// values. A handle of -1 marks a free slot, so every call that uses a stream's handle checks it
// first.
enum FileMode : unsigned char {
    mode_read = 0x01,
    mode_write = 0x02,
    mode_append = 0x04,  // every write goes to the end of the file
    mode_text = 0x08,
};

// Each slot needs its -1 spelled out: a zeroed one would look like an open stream on handle 0.
FILE open_files[FOPEN_MAX] = {{-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0},
                              {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}};

// Takes the negated code as the DOS calls return it; codes without a case of their own become EIO.
void set_errno_from(int dos_result)
{
    switch (static_cast<dos::Error>(-dos_result)) {
    case dos::Error::file_not_found:
    case dos::Error::path_not_found: errno = ENOENT; break;
    case dos::Error::access_denied: errno = EACCES; break;
    case dos::Error::too_many_open_files: errno = EMFILE; break;
    default: errno = EIO; break;
    }
}

// Turns away null and closed streams with EBADF before their handle can reach DOS.
bool usable(FILE* f)
{
    if (f == nullptr || f->handle < 0) {
        errno = EBADF;
        return false;
    }
    return true;
}

// Writes all bytes; false after a DOS error or a short write (disk full).
bool write_raw(FILE* f, const char* data, size_t length)
{
    while (length > 0) {
        // The count must fit 16 bits, so long data goes in pieces of at most 32768 bytes: 70000
        // bytes become 32768, 32768 and 4464.
        uint16_t chunk = length > 0x8000 ? 0x8000 : static_cast<uint16_t>(length);
        int written = dos::write(f->handle, data, chunk);
        if (written < 0) {
            set_errno_from(written);
            f->error = 1;
            return false;
        }
        // A short write brings no error code from DOS, so errno is set here.
        if (written < chunk) {
            errno = EIO;
            f->error = 1;
            return false;
        }
        data += chunk;
        length -= chunk;
    }
    return true;
}

// Writes with the text-mode line ends; returns the bytes of the caller's data
// that were written in full.
size_t write_stream(FILE* f, const char* data, size_t length)
{
    // The seek comes before every write, as a read or fseek may have moved the position since the
    // last one.
    if ((f->mode & mode_append) && dos::seek(f->handle, 0, SEEK_END) < 0) {
        f->error = 1;
        errno = EIO;
        return 0;
    }
    // Binary data is all or nothing in the result: 0 is returned even when earlier pieces reached
    // the file.
    if (!(f->mode & mode_text)) return write_raw(f, data, length) ? length : 0;
    char line[128];
    size_t used = 0;
    size_t done = 0;
    for (size_t i = 0; i < length; ++i) {
        if (data[i] == '\n') line[used++] = '\r';
        line[used++] = data[i];
        // One input byte can add two output bytes. With 126 used, a line feed fills the last two
        // of the 128; at 127 there would be room for one only, so the line is written out first.
        if (used >= sizeof line - 1) {
            if (!write_raw(f, line, used)) return done;
            // Counts input bytes, without the added carriage returns, and only after their piece
            // was written. If the second piece of a text without line feeds fails, the result is
            // 127.
            done = i + 1;
            used = 0;
        }
    }
    if (used > 0 && !write_raw(f, line, used)) return done;
    return length;
}

// Collects formatted characters so that DOS gets up to 96 at a time instead of one call each.
// Because put returns nothing, a failed write is remembered in ok_ and shows in the result of
// flush; the owner must call flush at the end, as there is no destructor to do it.
class StreamSink final : public dosrt::CharSink {
public:
    explicit StreamSink(FILE* f) : file_(f) {}
    void put(char c) override
    {
        buffer_[used_++] = c;
        if (used_ == sizeof buffer_) flush();
    }
    bool flush()
    {
        if (used_ > 0 && write_stream(file_, buffer_, used_) != used_) ok_ = false;
        // Emptied after a failure too, so that put does not run past the buffer while the
        // formatter goes on.
        used_ = 0;
        return ok_;
    }

private:
    FILE* file_;
    char buffer_[96];
    size_t used_ = 0;
    bool ok_ = true;
};

}  // namespace

extern "C" {

int errno = 0;

// Handles 0, 1 and 2 are open when DOS starts a program. These objects lie outside open_files, so
// they take none of the FOPEN_MAX slots.
FILE __dos_stdin = {0, mode_read | mode_text, 0};
FILE __dos_stdout = {1, mode_write | mode_text, 0};
FILE __dos_stderr = {2, mode_write | mode_text, 0};

int vfprintf(FILE* stream, const char* format, va_list args)
{
    if (!usable(stream)) return -1;
    StreamSink sink(stream);
    int n = dosrt::format_output(sink, format, args);
    // The last flush writes the remainder and also reports a failure of any earlier piece, which
    // turns the formatter's count into -1.
    return sink.flush() ? n : -1;
}

int vprintf(const char* format, va_list args) { return vfprintf(stdout, format, args); }

int printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vfprintf(stdout, format, args);
    va_end(args);
    return n;
}

int fprintf(FILE* stream, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vfprintf(stream, format, args);
    va_end(args);
    return n;
}

int vsnprintf(char* buffer, size_t size, const char* format, va_list args)
{
    return dosrt::format_to_buffer(buffer, size, format, args);
}

int snprintf(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = dosrt::format_to_buffer(buffer, size, format, args);
    va_end(args);
    return n;
}

int fputs(const char* text, FILE* stream)
{
    if (!usable(stream)) return EOF;
    size_t n = strlen(text);
    return write_stream(stream, text, n) == n ? 0 : EOF;
}

// Builds the mode bits, finds a slot, then asks DOS for a handle. The slot is claimed only by
// storing the handle at the end, so each failure on the way leaves it free.
FILE* fopen(const char* name, const char* mode)
{
    unsigned char bits = mode_text;
    bool plus = false;
    char kind = mode[0];
    // The letters after the first may come in either order, "r+b" or "rb+"; unknown ones are
    // ignored.
    for (const char* m = mode + 1; *m != '\0'; ++m) {
        if (*m == '+')
            plus = true;
        else if (*m == 'b')
            bits &= static_cast<unsigned char>(~mode_text);
    }
    FILE* slot = nullptr;
    for (FILE& f : open_files) {
        if (f.handle < 0) {
            slot = &f;
            break;
        }
    }
    // Tested before DOS is called, so a full table creates or opens no file.
    if (slot == nullptr) {
        errno = EMFILE;
        return nullptr;
    }
    int handle;
    switch (kind) {
    case 'r':
        bits |= mode_read | (plus ? mode_write : 0);
        handle = dos::open(name, plus ? dos::Access::read_write : dos::Access::read);
        break;
    case 'w':
        bits |= mode_write | (plus ? mode_read : 0);
        handle = dos::create(name);
        break;
    case 'a':
        bits |= mode_write | mode_append | (plus ? mode_read : 0);
        handle = dos::open(name, plus ? dos::Access::read_write : dos::Access::write);
        // Opening first keeps the content of an existing file; only a missing one is created.
        if (handle == -static_cast<int>(dos::Error::file_not_found)) handle = dos::create(name);
        break;
    default: errno = EINVAL; return nullptr;
    }
    if (handle < 0) {
        set_errno_from(handle);
        return nullptr;
    }
    slot->handle = handle;
    slot->mode = bits;
    slot->error = 0;
    return slot;
}

int fclose(FILE* stream)
{
    if (!usable(stream)) return EOF;
    int result = dos::close(stream->handle);
    // The slot is freed even when DOS reports an error, and a second fclose of the same pointer
    // gives EBADF unless fopen has reused the slot.
    stream->handle = -1;
    if (result < 0) {
        set_errno_from(result);
        return EOF;
    }
    return 0;
}

size_t fread(void* buffer, size_t size, size_t count, FILE* stream)
{
    if (!usable(stream) || size == 0 || count == 0) return 0;
    // Rejects a product that would wrap around, since a wrapped size would read too little and
    // still look valid.
    if (count > static_cast<size_t>(-1) / size) {
        errno = EINVAL;
        return 0;
    }
    size_t wanted = size * count;
    size_t got = 0;
    auto* out = static_cast<char*>(buffer);
    while (got < wanted) {
        size_t rest = wanted - got;
        uint16_t chunk = rest > 0x8000 ? 0x8000 : static_cast<uint16_t>(rest);
        int n = dos::read(stream->handle, out + got, chunk);
        if (n < 0) {
            set_errno_from(n);
            stream->error = 1;
            break;
        }
        // Zero bytes mean the end of the file, which sets neither errno nor the error flag. A
        // short read above zero just continues the loop.
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    // Whole items only: 10 bytes read with a size of 4 give 2, though the last two bytes are in
    // the buffer and the file position is behind them.
    return got / size;
}

size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream)
{
    if (!usable(stream) || size == 0 || count == 0) return 0;
    if (count > static_cast<size_t>(-1) / size) {
        errno = EINVAL;
        return 0;
    }
    // A partly written item does not count: 127 bytes done with a size of 10 give 12.
    return write_stream(stream, static_cast<const char*>(buffer), size * count) / size;
}

int fseek(FILE* stream, long offset, int whence)
{
    if (!usable(stream)) return -1;
    if (whence < SEEK_SET || whence > SEEK_END) {
        errno = EINVAL;
        return -1;
    }
    long result = dos::seek(stream->handle, offset, static_cast<uint8_t>(whence));
    if (result < 0) {
        set_errno_from(static_cast<int>(result));
        return -1;
    }
    return 0;
}

long ftell(FILE* stream)
{
    if (!usable(stream)) return -1;
    // Moving by 0 from the current position changes nothing and returns where the file stands.
    long result = dos::seek(stream->handle, 0, SEEK_CUR);
    if (result < 0) {
        set_errno_from(static_cast<int>(result));
        return -1;
    }
    return result;
}

int fflush(FILE* stream)
{
    // Nothing is held back; a stream given is only checked.
    if (stream != nullptr && !usable(stream)) return EOF;
    return 0;
}

// The flag stays set after a failed read or write until fopen hands the slot out again; a null
// stream gives 0.
int ferror(FILE* stream) { return stream != nullptr && stream->error != 0; }

int remove(const char* name)
{
    int result = dos::remove(name);
    if (result < 0) {
        set_errno_from(result);
        return -1;
    }
    return 0;
}

}  // extern "C"
