// GFXPLAY LOGFILE: replays a graphics call log (GRAPHICS_CALL_LOG) through the
// DOS graphics layer, so that a test can hold the DOS screen against the Linux
// frame buffer for the very calls a Linux program made. Status 0, or 2 when the
// log cannot be read or holds a line it does not know.
#include <stdio.h>
#include <string.h>

#include "graphics/graphlib/graphlib.h"

namespace {

// Lines of the log, one at a time, through a small buffer.
class LineReader {
public:
    explicit LineReader(FILE* file) : file_(file) {}

    // The next line without its end, or null at the end of the file.
    const char* next()
    {
        size_t length = 0;
        for (int c; (c = get()) != EOF;) {
            if (c == '\n') return finish(length);
            if (c != '\r' && length + 1 < sizeof line_) line_[length++] = static_cast<char>(c);
        }
        return length ? finish(length) : nullptr;
    }

private:
    int get()
    {
        if (at_ == filled_) {
            filled_ = fread(buffer_, 1, sizeof buffer_, file_);
            at_ = 0;
            if (filled_ == 0) return EOF;
        }
        return static_cast<unsigned char>(buffer_[at_++]);
    }
    const char* finish(size_t length)
    {
        line_[length] = 0;
        return line_;
    }

    FILE* file_;
    char buffer_[512];
    size_t filled_ = 0, at_ = 0;
    char line_[160];
};

// The words of a line: its name, then whole numbers and one text.
struct Call {
    char name[16] = {};
    long numbers[5] = {};
    int count = 0;
    const char* text = "";  // the rest after the numbers (the driver directory)
};

void parse(const char* line, Call& call)
{
    size_t n = 0;
    while (*line && *line != ' ' && n + 1 < sizeof call.name) call.name[n++] = *line++;
    while (*line == ' ') ++line;
    while (*line && call.count < 5) {
        const char* start = line;
        bool negative = *line == '-';
        if (negative) ++line;
        if (*line < '0' || *line > '9') {
            line = start;
            break;
        }
        long value = 0;
        while (*line >= '0' && *line <= '9') value = value * 10 + (*line++ - '0');
        call.numbers[call.count++] = negative ? -value : value;
        while (*line == ' ') ++line;
    }
    call.text = line;
}

int as_int(long value) { return static_cast<int>(value); }

bool replay(const Call& c)
{
    if (!strcmp(c.name, "detectgraph") && c.count == 2) {
        int16_t gd, gm;
        graphics::detectgraph(&gd, &gm);
    } else if (!strcmp(c.name, "initgraph") && c.count == 2) {
        int16_t gd = static_cast<int16_t>(c.numbers[0]), gm = static_cast<int16_t>(c.numbers[1]);
        graphics::initgraph(&gd, &gm, c.text);
    } else if (!strcmp(c.name, "setbkcolor") && c.count == 1) {
        graphics::setbkcolor(as_int(c.numbers[0]));
    } else if (!strcmp(c.name, "putpixel") && c.count == 3) {
        graphics::putpixel(as_int(c.numbers[0]), as_int(c.numbers[1]), as_int(c.numbers[2]));
    } else if (!strcmp(c.name, "setfillstyle") && c.count == 2) {
        graphics::setfillstyle(as_int(c.numbers[0]), as_int(c.numbers[1]));
    } else if (!strcmp(c.name, "pieslice") && c.count == 5) {
        graphics::pieslice(as_int(c.numbers[0]), as_int(c.numbers[1]), as_int(c.numbers[2]), as_int(c.numbers[3]),
                           as_int(c.numbers[4]));
    } else if (!strcmp(c.name, "closegraph") && c.count == 0) {
        graphics::closegraph();
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        printf("usage: GFXPLAY LOGFILE\n");
        return 2;
    }
    FILE* file = fopen(argv[1], "rb");
    if (!file) {
        printf("GFXPLAY: cannot open %s\n", argv[1]);
        return 2;
    }
    LineReader lines(file);
    int status = 0;
    for (const char* line; (line = lines.next());) {
        Call call;
        parse(line, call);
        if (!replay(call)) {
            printf("GFXPLAY: unknown call: %s\n", line);
            status = 2;
            break;
        }
    }
    fclose(file);
    graphics::closegraph();  // text mode again also after a line it did not know
    if (status == 0 && graphics::exit_status() != 0) status = 1;
    return status;
}
