// The DOS runtime's printf formatter, compiled for the host and compared with the
// host C library on the conversions that pmconf prints and their neighbours.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/dosrt/format.h"

namespace {

std::string ours(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    int n = dosrt::format_to_buffer(buffer, sizeof buffer, format, args);
    va_end(args);
    EXPECT_EQ(n, static_cast<int>(std::string(buffer).size())) << format;
    return buffer;
}

std::string host(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Each case formats the same arguments with both; the format names the case.
#define SAME(...) EXPECT_EQ(ours(__VA_ARGS__), host(__VA_ARGS__))

TEST(DosFormat, IntegersMatchTheCLibrary)
{
    SAME("%d|%d|%d|%d", 0, 7, -7, -2147483647 - 1);
    SAME("%u|%u", 0u, 4294967295u);
    SAME("%ld|%ld|%lu", 2147483647L, -31L, 4294967295UL);
    SAME("%x|%X|%lx|%lX", 0xabcdu, 0xabcdu, 0x12ab34cdUL, 0x12ab34cdUL);
    SAME("%8lx|%8lx|%8lx", 0x0UL, 0x12abcdUL, 0xdffef000UL);
    SAME("%02X|%04X|%08lX|%02X", 3u, 6u, 0x12AB34CDUL, 0x1FFu);
    SAME("0%02Xh 0%04Xh 0%08lXh", 0xFFu, 0u, 0x12AB34CDUL);
    SAME("%-6d|%-6x|%06d|%06d", 42, 0xbeu, 42, -42);
    SAME("%+d|% d|%+d|%#x|%#X|%#o|%o", 5, 5, -5, 0x1fu, 0x1fu, 8u, 8u);
    SAME("%.3d|%.0d|%5.3d|%-5.3d|%05.3d", 7, 0, 7, 7, 7);
    SAME("%*d|%-*d|%*d", 5, 1, 5, 2, -5, 3);
    SAME("%hd|%hu|%hx", 70000, 70000u, 0x12345u);
    SAME("%i", -12);
}

TEST(DosFormat, TextsAndCharactersMatchTheCLibrary)
{
    SAME("%s|%10s|%-10s|%.2s|%.*s", "abc", "abc", "abc", "abc", 1, "abc");
    SAME("%c%c|%3c|%-3c|", 'a', 'b', 'x', 'y');
    SAME("100%% sure, %s", "PMCONF");
    SAME("PMCONF   Version %d.%d  ", 2, 0);
    SAME("\n\tEnable A20 method:      %02X\n", 1u);
    SAME("%s", "");
    SAME("no conversions at all\r\n");
}

TEST(DosFormat, UnknownConversionsStandAsWritten)
{
    EXPECT_EQ(ours("%f|%q|%"), "%f|%q|%");
    EXPECT_EQ(ours("%s", static_cast<const char*>(nullptr)), "(null)");
}

TEST(DosFormat, BufferLimitsAreKeptAndTheFullLengthReturned)
{
    struct Case {
        size_t size;
        const char* expected;
    };
    for (const Case& c : {Case{0, "untouched"}, Case{1, ""}, Case{4, "abc"}, Case{20, "abcdef-12"}}) {
        char buffer[32] = "untouched";
        int n = [&](const char* format, ...) {
            va_list args;
            va_start(args, format);
            int r = dosrt::format_to_buffer(buffer, c.size, format, args);
            va_end(args);
            return r;
        }("abc%s-%d", "def", 12);
        EXPECT_EQ(n, 9) << "size " << c.size;
        EXPECT_STREQ(buffer, c.expected) << "size " << c.size;
    }
}

}  // namespace
