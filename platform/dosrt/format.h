// The printf formatter of the DOS runtime, free of DOS so that it also builds and
// is tested on the host. Conversions: d i u o x X c s p %, flags - 0 + space #,
// width and precision (digits or *), length h and l.
#pragma once

#include <stdarg.h>
#include <stddef.h>

namespace dosrt {

class CharSink {
public:
    virtual void put(char c) = 0;

protected:
    ~CharSink() = default;
};

// Formats into the sink; returns the number of characters produced.
int format_output(CharSink& sink, const char* format, va_list args);

// vsnprintf: at most size - 1 characters and a zero byte (nothing when size is
// 0); returns the length the whole text would have.
int format_to_buffer(char* buffer, size_t size, const char* format, va_list args);

}  // namespace dosrt
