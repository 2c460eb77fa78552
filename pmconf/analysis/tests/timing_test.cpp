// The timing arithmetic and the choice of the return method.
#include <gtest/gtest.h>

#include "analysis/state.h"
#include "analysis/timing.h"

namespace {

using pmconf::ClockTime;

// Checks the elapsed time, the choice of a return method and the safety flags against tables of
// worked cases. This helper packs each part of a time as the clock gives it, the tens in the high
// four bits and the units in the low four, so 59 becomes 59h. The choice test fills a fresh state
// from a table row, runs the choice once and looks at both the state and its machine entry.
ClockTime bcd(int h, int m, int s)
{
    auto b = [](int v) { return static_cast<uint8_t>((v / 10) << 4 | v % 10); };
    return ClockTime{b(h), b(m), b(s)};
}

TEST(SwitchTiming, ElapsedSecondsFromTheClock)
{
    // 18:12:15 is 64800 + 720 + 15 = 65535 seconds, the last value that fits; one second more
    // gives the same result because the time stops there. From 12:00:01 to 12:00:00 is read as the
    // next day, 86399 seconds, and stops there too.
    const struct {
        const char* name;
        ClockTime start, end;
        uint16_t seconds;
    } cases[] = {
        {"over the hour", bcd(10, 59, 50), bcd(11, 0, 10), 20},
        {"within the hour", bcd(10, 15, 40), bcd(10, 16, 5), 25},
        {"same second", bcd(9, 30, 0), bcd(9, 30, 0), 0},
        {"over midnight", bcd(23, 59, 50), bcd(0, 0, 10), 20},
        {"over two hour changes", bcd(10, 59, 0), bcd(12, 0, 0), 3660},
        {"beyond 2147 s, kept as it is", bcd(10, 0, 0), bcd(10, 42, 42), 2562},
        {"the largest 16-bit time", bcd(0, 0, 0), bcd(18, 12, 15), 65535},
        {"longer than 16 bits hold", bcd(0, 0, 0), bcd(18, 12, 16), 65535},
        {"a whole day but a second", bcd(12, 0, 1), bcd(12, 0, 0), 65535},
    };
    for (const auto& c : cases) EXPECT_EQ(pmconf::elapsed_seconds(c.start, c.end), c.seconds) << c.name;
}

// One table row's input: four trial bytes, then the four times in the same order of methods.
struct Trials {
    uint8_t code9, codeA, code9P, m386;
    uint16_t time9, timeA, time9P, time386;
};

TEST(ReturnMethodChoice, FastestWorkingMethodWithItsSafetyFlags)
{
    const uint8_t Y = pmconf::worked, N = pmconf::unconfirmed;
    // The row with 8000h and 7FFFh guards the unsigned comparison: 32768 loses to 32767, while a
    // signed comparison would see a negative number and pick code 9.
    const struct {
        const char* name;
        Trials t;
        uint8_t method;
        uint16_t time;
        uint16_t flags;
    } cases[] = {
        {"tie keeps code A", {Y, Y, N, N, 5, 5, 0, 0}, 2, 5, 0x0002},
        {"code 9 faster beyond 2147 s", {Y, Y, N, N, 2562, 2882, 0, 0}, 1, 2562, 0x0006},
        {"compared unsigned: 8000h is slower", {Y, Y, N, N, 0x8000, 0x7FFF, 0, 0}, 2, 0x7FFF, 0x0002},
        {"code 9 faster wins with its flags", {Y, Y, N, N, 4, 5, 0, 0}, 1, 4, 0x0006},
        {"code 9P only", {N, N, Y, N, 0, 0, 7, 0}, 3, 7, 0x0000},
        {"code 9P ties code 9: code 9 stays", {Y, N, Y, N, 6, 0, 6, 0}, 1, 6, 0x0006},
        {"386 whatever the times", {N, N, N, Y, 0, 0, 0, 0}, 4, 0, 0x0000},
        {"386 with -t keeps its time", {N, N, N, Y, 0, 0, 0, 3}, 4, 3, 0x0000},
        {"nothing worked", {N, N, N, N, 0, 0, 0, 0}, 0xFF, 0xFFFF, 0x0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pmconf::AnalysisState s;
        // The choice adds its flags to those already in the entry, so each row needs a fresh state
        // for the expected flags to be exact.
        pmconf::fresh_state(s);
        s.trial_code9 = c.t.code9;
        s.trial_codeA = c.t.codeA;
        s.trial_code9P = c.t.code9P;
        s.trial_386 = c.t.m386;
        s.time_code9 = c.t.time9;
        s.time_codeA = c.t.timeA;
        s.time_code9P = c.t.time9P;
        s.time_386 = c.t.time386;
        // code 9 needs masking and keeping, code A only keeping, code 9P nothing.
        const uint8_t s9[3] = {Y, Y, N}, sA[3] = {Y, N, N}, s9P[3] = {N, N, N};
        // The first two bytes set give 0002h | 0004h = 0006h, the first alone 0002h, and none
        // 0000h. Different flags per method show that they come from the method chosen.
        memcpy(s.safety_code9, s9, 3);
        memcpy(s.safety_codeA, sA, 3);
        memcpy(s.safety_code9P, s9P, 3);

        pmconf::choose_return_method(s);
        EXPECT_EQ(s.chosen_method, c.method);
        EXPECT_EQ(s.entry.shutdown_method, c.method);
        EXPECT_EQ(s.chosen_time, c.time);
        EXPECT_EQ(s.entry.shutdown_flags, c.flags);
    }
}

TEST(ReturnMethodChoice, SafetyFlagsIgnoreUntestedBytes)
{
    // FFh marks an untested byte. It is not zero, so a plain truth test would set all three flags
    // in the first row; only the exact value 01h may count. Three such bytes give 0002h | 0004h |
    // 0008h = 000Eh.
    const struct {
        uint8_t bytes[3];
        uint16_t flags;
    } cases[] = {
        {{0xFF, 0xFF, 0xFF}, 0x0000},
        {{0x01, 0x00, 0x00}, 0x0002},
        {{0x00, 0x01, 0x00}, 0x0004},
        {{0x01, 0x01, 0x01}, 0x000E},
    };
    for (const auto& c : cases) EXPECT_EQ(pmconf::safety_flags(c.bytes), c.flags);
}

}  // namespace
