// A word access, a block read and a comparison of two areas are byte accesses
// that the simulated PC may make at once. They must act and cost exactly as the bytes
// made one by one (the interface's own byte-by-byte versions): the same
// values, memory, simulated time and interrupts, also when a timer tick falls
// between two of the bytes and its handler writes the very bytes in question.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "simpc/system_timer.h"
#include "simpc/tests/sim_fixture.h"

namespace simpc::testing {
namespace {

using pmconf::FarPointer;
using pmconf::MemoryServices;

// One access, made at once (`batched`) or through the byte-by-byte default; returns what it read.
using Access = std::function<uint32_t(SimulatedPC&, bool batched)>;

struct Outcome {
    uint32_t value;
    Nanoseconds now;
    unsigned long interrupts;
    std::vector<uint8_t> low_memory;  // the vector table and the BIOS data area
    bool operator==(const Outcome&) const = default;
};

Outcome outcome(SimulatedPC& pc, uint32_t value)
{
    std::vector<uint8_t> low(0x500);
    for (uint32_t a = 0; a < low.size(); ++a) low[a] = pc.memory().peek(a);
    return {value, pc.now(), pc.counters().interrupts, low};
}

// The machine `steps` short pauses before the first timer tick, interrupts on.
void near_first_tick(SimulatedPC& pc, unsigned steps)
{
    while (pc.now() + 20000 < SystemTimer::period) pc.io_delay(15);
    for (unsigned i = 0; i < steps; ++i) pc.io_delay(1);
}

const FarPointer tick_count{0x006C, 0x0040};
const FarPointer tick_count_above_1mb{0x047C, 0xFFFF};  // wraps to 40:6Ch while A20 is off

const struct {
    const char* name;
    Access access;
} real_mode_accesses[] = {
    {"ReadWord",
     [](SimulatedPC& pc, bool batched) -> uint32_t {
         return batched ? pc.processor().read_word(tick_count) : pc.processor().MemoryServices::read_word(tick_count);
     }},
    {"WriteWord",
     [](SimulatedPC& pc, bool batched) -> uint32_t {
         if (batched)
             pc.processor().write_word(tick_count, 0x00FF);
         else
             pc.processor().MemoryServices::write_word(tick_count, 0x00FF);
         return 0;
     }},
    {"CompareAnAreaWithItsWrapAround",
     [](SimulatedPC& pc, bool batched) -> uint32_t {
         return batched ? pc.processor().first_difference(tick_count, tick_count_above_1mb, 16)
                        : pc.processor().MemoryServices::first_difference(tick_count, tick_count_above_1mb, 16);
     }},
    {"CompareDifferentAreas",
     [](SimulatedPC& pc, bool batched) -> uint32_t {
         const FarPointer vectors{0x0020, 0x0000};
         return batched ? pc.processor().first_difference(tick_count, vectors, 16)
                        : pc.processor().MemoryServices::first_difference(tick_count, vectors, 16);
     }},
};

TEST(MemoryBatches, ActAndCostAsTheirBytesAroundATimerTick)
{
    for (const auto& c : real_mode_accesses) {
        bool tick_taken_at_some_step = false;
        for (unsigned steps = 0; steps < 28; ++steps) {
            SimFixture batched("at286"), alone("at286");
            near_first_tick(batched.pc(), steps);
            near_first_tick(alone.pc(), steps);
            Outcome a = outcome(batched.pc(), c.access(batched.pc(), true));
            Outcome b = outcome(alone.pc(), c.access(alone.pc(), false));
            EXPECT_EQ(a, b) << c.name << " at step " << steps;
            tick_taken_at_some_step |= a.interrupts > 0;
        }
        EXPECT_TRUE(tick_taken_at_some_step) << c.name << ": the steps never reached the tick";
    }
}

// A word written through a descriptor's own bytes: its low byte moves the
// segment, so its high byte lands through the new base.
TEST(MemoryBatches, AWordThatRewritesItsOwnDescriptorGoesOnThroughTheNewOne)
{
    const uint16_t base_bytes = SimFixture::gdt_offset + SimFixture::sel_data + 2;
    const FarPointer at{base_bytes, SimFixture::sel_data};
    std::vector<uint8_t> memory[2];
    Nanoseconds now[2];
    for (int batched = 0; batched < 2; ++batched) {
        SimFixture f("at286");
        f.enter_protected_mode();
        f.pc().processor().read_byte(at);  // the descriptor decoded and in use, the clock past its first look
        if (batched)
            f.pc().processor().write_word(at, 0x1010);
        else
            f.pc().processor().MemoryServices::write_word(at, 0x1010);
        const uint32_t data_base = uint32_t{SimulatedPC::data_segment} << 4;
        for (uint32_t a = data_base; a < data_base + 0x20000; ++a) memory[batched].push_back(f.pc().memory().peek(a));
        now[batched] = f.pc().now();
    }
    EXPECT_EQ(memory[0], memory[1]);
    EXPECT_EQ(now[0], now[1]);
}

// A comparison that runs on past its first pair, block reads of the ROM (whose
// reads feed the Touchdown watcher), and the cases that leave the fast paths:
// a word at the segment's last offset, a comparison that reaches the ROM, a
// protected-mode comparison.
TEST(MemoryBatches, LongerComparisonsAndEdges)
{
    const struct {
        const char* name;
        const char* machine;
        bool protected_mode;
        Access access;
    } cases[] = {
        {"CompareDifferingAtTheSixthPair", "at286", false,
         [](SimulatedPC& pc, bool batched) -> uint32_t {
             pc.memory().write(0x0605, 0x5A);
             const FarPointer a{0x0500, 0x0000}, b{0x0600, 0x0000};
             return batched ? pc.processor().first_difference(a, b, 16)
                            : pc.processor().MemoryServices::first_difference(a, b, 16);
         }},
        {"ReadTheRom", "at286", false,
         [](SimulatedPC& pc, bool batched) -> uint32_t {
             uint8_t bytes[300];
             const FarPointer at{0xFF00, 0xF000};  // up to the top of the ROM, reset vector and all
             if (batched)
                 pc.processor().read_bytes(at, bytes, sizeof bytes - 44);
             else
                 pc.processor().MemoryServices::read_bytes(at, bytes, sizeof bytes - 44);
             uint32_t sum = 0;
             for (unsigned i = 0; i < sizeof bytes - 44; ++i) sum = sum * 31 + bytes[i];
             return sum;
         }},
        {"ReadTheTouchdownSequence", "td386", false,
         [](SimulatedPC& pc, bool batched) -> uint32_t {
             uint8_t word[2];
             for (uint16_t offset : {0x8000, 0xE000, 0x8000, 0xE000}) {
                 const FarPointer at{offset, 0xF000};
                 if (batched)
                     pc.processor().read_bytes(at, word, 2);
                 else
                     pc.processor().MemoryServices::read_bytes(at, word, 2);
             }
             return pc.memory().peek(0xFFFF3) | pc.memory().peek(0xFFFF4) << 8;  // the redirected reset jump
         }},
        {"WordAtOffsetFFFF", "at286", false,
         [](SimulatedPC& pc, bool batched) -> uint32_t {
             const FarPointer at{0xFFFF, 0x1000};
             if (batched)
                 pc.processor().write_word(at, 0xA55A);
             else
                 pc.processor().MemoryServices::write_word(at, 0xA55A);
             return pc.memory().peek(0x1FFFF) | pc.memory().peek(0x10000) << 8;
         }},
        {"CompareTheRom", "td386", false,
         [](SimulatedPC& pc, bool batched) -> uint32_t {
             const FarPointer rom{0x8000, 0xF000}, copy{0x0000, 0x0000};
             return batched ? pc.processor().first_difference(rom, copy, 64)
                            : pc.processor().MemoryServices::first_difference(rom, copy, 64);
         }},
        {"CompareInProtectedMode", "at286", true,
         [](SimulatedPC& pc, bool batched) -> uint32_t {
             const FarPointer a{0x0000, SimFixture::sel_low}, b{0x0400, SimFixture::sel_low};
             return batched ? pc.processor().first_difference(a, b, 300)
                            : pc.processor().MemoryServices::first_difference(a, b, 300);
         }},
    };
    for (const auto& c : cases) {
        SimFixture batched(c.machine), alone(c.machine);
        for (SimFixture* f : {&batched, &alone}) {
            if (c.protected_mode) f->enter_protected_mode();
            f->pc().io_delay(1);  // the clock has looked at the machine: the fast paths are open
        }
        Outcome a = outcome(batched.pc(), c.access(batched.pc(), true));
        Outcome b = outcome(alone.pc(), c.access(alone.pc(), false));
        EXPECT_EQ(a, b) << c.name;
        EXPECT_GT(a.now, 0u) << c.name;
    }
}

}  // namespace
}  // namespace simpc::testing
