// Where the analysis program sits in the simulated PC's memory, as DOS loaded
// it: its segments, its caller's stack, and the fixed addresses of its
// continuations and its timer-tick handler in the code segment.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "analysis/machine_services.h"
#include "simpc/format_text.h"

namespace simpc {

struct ProgramLayout {
    static constexpr uint16_t code_segment = 0x1000;
    static constexpr uint16_t data_segment = 0x2000;
    static constexpr uint16_t stack_segment = 0x3000;
    static constexpr uint16_t caller_stack_segment = 0x4000;
    static constexpr uint16_t caller_stack_top = 0xFFFE;
    static constexpr uint16_t code9_continuation = 0x0100;
    static constexpr uint16_t codeA_continuation = 0x0200;
    static constexpr uint16_t touchdown_continuation = 0x0300;
    static constexpr uint16_t tick_handler = 0x0400;
    static constexpr uint32_t data_size = 0x10000;

    static constexpr pmconf::FarPointer continuation(pmconf::Continuation which)
    {
        switch (which) {
        case pmconf::Continuation::code9: return {code9_continuation, code_segment};
        case pmconf::Continuation::codeA: return {codeA_continuation, code_segment};
        case pmconf::Continuation::touchdown: return {touchdown_continuation, code_segment};
        }
        return {0, 0};
    }
    // The continuation at `at`, or null.
    static const pmconf::Continuation* continuation_at(pmconf::FarPointer at)
    {
        static constexpr pmconf::Continuation all[] = {pmconf::Continuation::code9, pmconf::Continuation::codeA,
                                                       pmconf::Continuation::touchdown};
        for (const pmconf::Continuation& c : all)
            if (same(continuation(c), at)) return &c;
        return nullptr;
    }
    static const char* continuation_name(pmconf::Continuation c)
    {
        switch (c) {
        case pmconf::Continuation::code9: return "code-9";
        case pmconf::Continuation::codeA: return "code-A";
        case pmconf::Continuation::touchdown: return "Touchdown";
        }
        return "?";
    }
    // An address for a notice, naming the continuation that stands there.
    static std::string describe(pmconf::FarPointer at)
    {
        const pmconf::Continuation* c = continuation_at(at);
        return far_address(at) + (c ? std::string(" (the ") + continuation_name(*c) + " continuation)" : "");
    }
    static constexpr bool same(pmconf::FarPointer a, pmconf::FarPointer b)
    {
        return a.offset == b.offset && a.segment == b.segment;
    }
};

// The analysis's timer-tick handler at its fixed address, once the analysis
// has installed it: every tick it adds 1 to the counter unless that holds
// FFFFh, then continues at the far pointer it kept (both in the data area).
class ProgramTickHandler final : public pmconf::TimerHandlerServices {
public:
    pmconf::FarPointer tick_handler_address(uint16_t* counter, pmconf::FarPointer* chain) override
    {
        counter_ = counter;
        chain_ = chain;
        return address;
    }
    bool runs_at(pmconf::FarPointer at) const { return counter_ && chain_ && ProgramLayout::same(at, address); }
    // One tick through the handler; returns where it chains to.
    pmconf::FarPointer run()
    {
        ++ticks_counted_;
        uint16_t count;
        std::memcpy(&count, counter_, sizeof count);
        if (count != 0xFFFF) ++count;
        std::memcpy(counter_, &count, sizeof count);
        pmconf::FarPointer next;
        std::memcpy(&next, chain_, sizeof next);
        return next;
    }
    unsigned long ticks_counted() const { return ticks_counted_; }

    static constexpr pmconf::FarPointer address{ProgramLayout::tick_handler, ProgramLayout::code_segment};

private:
    uint16_t* counter_ = nullptr;
    pmconf::FarPointer* chain_ = nullptr;
    unsigned long ticks_counted_ = 0;
};

}  // namespace simpc
