// Simulated time: every operation of the machine costs some, nothing sleeps.
#pragma once

#include <cstdint>

namespace simpc {

using Nanoseconds = uint64_t;

constexpr Nanoseconds microseconds(uint64_t us) { return us * 1000; }
constexpr Nanoseconds milliseconds(uint64_t ms) { return ms * 1000000; }

// Cycle counts of the instructions behind each operation of the machine (80286
// figures, close enough for the 80386 as well).
enum : uint32_t {
    cycles_port = 5,
    cycles_memory = 5,
    cycles_jump_short = 7,
    cycles_flag = 2,
    cycles_table_register = 12,
    cycles_msw = 3,
    cycles_far_jump = 17,
    cycles_segment_load = 17,
    cycles_real_segment_load = 2,
    cycles_push = 3,
    cycles_push_all = 17,
    cycles_software_interrupt = 70,
    cycles_interrupt = 150,  // a hardware interrupt, or the shutdown cycle
    cycles_bios_call = 300,  // the work of a BIOS service behind its interrupt
};
constexpr Nanoseconds isa_bus_cycle = 800;  // every port access also waits for the bus

// The processor clock of a profile turns instruction cycles into time.
struct CycleCost {
    uint32_t mhz;
    Nanoseconds cycles(uint32_t n) const { return static_cast<Nanoseconds>(n) * 1000 / mhz; }
};

// The time of each operation, worked out once from the profile's clock.
struct OperationCosts {
    explicit OperationCosts(uint32_t mhz)
        : clock{mhz}, port(isa_bus_cycle + clock.cycles(cycles_port)), memory(clock.cycles(cycles_memory)),
          flag(clock.cycles(cycles_flag)), table_register(clock.cycles(cycles_table_register)),
          msw(clock.cycles(cycles_msw)), cr0_write(clock.cycles(cycles_msw * 3)),
          far_jump(clock.cycles(cycles_far_jump)), segment_load(clock.cycles(cycles_segment_load)),
          real_segment_load(clock.cycles(cycles_real_segment_load)), push(clock.cycles(cycles_push)),
          push_all(clock.cycles(cycles_push_all)), software_interrupt(clock.cycles(cycles_software_interrupt)),
          interrupt(clock.cycles(cycles_interrupt)), bios_call(clock.cycles(cycles_bios_call))
    {
        for (unsigned j = 0; j < short_jump_counts; ++j) short_jumps_[j] = clock.cycles(cycles_jump_short * j);
    }
    // The I/O recovery pause of `jumps` short jumps.
    Nanoseconds short_jumps(unsigned jumps) const
    {
        return jumps < short_jump_counts ? short_jumps_[jumps] : clock.cycles(cycles_jump_short * jumps);
    }

    CycleCost clock;
    Nanoseconds port, memory, flag, table_register, msw, cr0_write, far_jump, segment_load, real_segment_load, push,
        push_all, software_interrupt, interrupt, bios_call;

private:
    static constexpr unsigned short_jump_counts = 16;
    Nanoseconds short_jumps_[short_jump_counts];
};

// Whoever must look at the machine when time has come (the board: timer ticks
// and interrupt delivery).
class ClockWatcher {
public:
    virtual void time_reached() = 0;

protected:
    ~ClockWatcher() = default;
};

// The simulated time of one machine.
class Clock {
public:
    explicit Clock(ClockWatcher& watcher) : watcher_(watcher) {}

    Nanoseconds now() const { return now_; }
    // Time passes; the watcher looks at the machine once the moment it asked for has come.
    void advance(Nanoseconds t)
    {
        now_ += t;
        if (now_ >= look_at_) [[unlikely]]
            look();
    }
    // Time passes unless the watcher would look now: then nothing changes and
    // the answer is false (the caller advances again, watched, out of line).
    bool advance_unwatched(Nanoseconds t)
    {
        Nanoseconds n = now_ + t;
        if (n >= look_at_) return false;
        now_ = n;
        return true;
    }
    // Whether `t` can pass before the watcher would look (then elapse() may add it).
    bool fits_unwatched(Nanoseconds t) const { return now_ + t < look_at_; }
    // Time passes inside an interrupt handler: nobody looks until the next advance.
    void elapse(Nanoseconds t) { now_ += t; }
    // When the watcher wants to look next; look_now(): at the next advance.
    void look_at(Nanoseconds t) { look_at_ = t; }
    void look_now() { look_at_ = 0; }

private:
    // Out of line, so that the callers' common path stays a leaf.
    [[gnu::noinline]] void look() { watcher_.time_reached(); }

    ClockWatcher& watcher_;
    Nanoseconds now_ = 0;
    Nanoseconds look_at_ = 0;
};

}  // namespace simpc
