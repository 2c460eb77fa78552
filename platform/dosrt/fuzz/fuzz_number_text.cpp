// Fuzz target: the DOS runtime's number texts against glibc's. The input's first
// eight bytes are a double (any bit pattern: subnormals, infinities, NaNs), the
// next ones choose a float conversion's flags, width and precision; the rest,
// kept to the characters of a decimal number, is read by the runtime's strtof.
// Every difference from snprintf or strtof aborts.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dosrt/float_parse.h"
#include "platform/dosrt/format.h"

namespace {

std::string ours(const char* format, ...)
{
    static char buffer[2048];
    va_list args;
    va_start(args, format);
    dosrt::format_to_buffer(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

void check_format(const uint8_t* data, size_t size)
{
    double value = 0;
    std::memcpy(&value, data, 8);
    uint8_t flags = size > 8 ? data[8] : 0;
    uint8_t width = size > 9 ? data[9] % 40 : 0;
    uint8_t precision = size > 10 ? data[10] : 0;
    const char conversions[] = "feEgGF";
    char conversion = conversions[(size > 11 ? data[11] : 0) % 6];
    std::string format = "%";
    if (flags & 1) format += '-';
    if (flags & 2) format += '+';
    if (flags & 4) format += ' ';
    if (flags & 8) format += '#';
    if (flags & 16) format += '0';
    if (flags & 32) format += std::to_string(width);
    if (flags & 64) format += "." + std::to_string(precision % 120);
    format += conversion;
    char theirs[2048];
    std::snprintf(theirs, sizeof theirs, format.c_str(), value);
    if (ours(format.c_str(), value) != theirs) {
        std::fprintf(stderr, "format %s of %a: ours \"%s\", glibc \"%s\"\n", format.c_str(), value,
                     ours(format.c_str(), value).c_str(), theirs);
        std::abort();
    }
}

void check_read(const uint8_t* data, size_t size)
{
    const char alphabet[] = "0123456789.eE+- \t";
    std::string text;
    for (size_t i = 12; i < size && text.size() < 300; ++i) text += alphabet[data[i] % (sizeof alphabet - 1)];
    char* their_end = nullptr;
    float theirs = std::strtof(text.c_str(), &their_end);
    char* my_end = nullptr;
    float mine = dosrt::parse_float(text.c_str(), &my_end, nullptr);
    if (std::memcmp(&mine, &theirs, sizeof mine) != 0 || my_end != their_end) {
        std::fprintf(stderr, "strtof of \"%s\": ours %a (+%td), glibc %a (+%td)\n", text.c_str(), double{mine},
                     my_end - text.c_str(), double{theirs}, their_end - text.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8) return 0;
    check_format(data, size);
    check_read(data, size);
    return 0;
}
