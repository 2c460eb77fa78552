// The 8042 output-port sequence against a controller that stays busy.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "analysis/hw_8042.h"

namespace {

// An 8042 whose input buffer clears only for the first `accepts` waits.
class BusyKbc final : public pmconf::PortServices {
public:
    explicit BusyKbc(int accepts) : accepts_(accepts) {}
    uint8_t port_in(uint16_t port) override
    {
        EXPECT_EQ(port, 0x64);
        ++status_reads;
        // Bit 1 of port 64h is the 8042's input-buffer-full flag, so 02h keeps a wait going and
        // 00h ends it at its first read.
        return accepts_ > 0 ? 0x00 : 0x02;
    }
    void io_delay(unsigned) override {}
    void port_out(uint16_t port, uint8_t value) override
    {
        writes.push_back({port, value});
        // Counting down on the write and not on the status read makes each byte taken cost exactly
        // one ready read.
        --accepts_;
    }
    long status_reads = 0;
    std::vector<std::pair<uint16_t, uint8_t>> writes;

private:
    int accepts_;
};

TEST(KbcSequence, GivesUpAfter65536StatusReadsOfABusyController)
{
    using Writes = std::vector<std::pair<uint16_t, uint8_t>>;
    const struct {
        const char* name;
        int accepts;  // bytes the controller takes before it stays busy
        // One read for each byte taken plus 65536 for the wait that gives up. With three bytes
        // taken, the waits before D1h, DFh and FFh read once each and the wait after the pulse
        // runs out: 3 + 65536.
        long reads;
        Writes writes;
    } cases[] = {
        {"busy from the start", 0, 65536, {}},
        {"busy after the command", 1, 1 + 65536, {{0x64, 0xD1}}},
        {"busy after the data", 2, 2 + 65536, {{0x64, 0xD1}, {0x60, 0xDF}}},
        {"busy after the pulse", 3, 3 + 65536, {{0x64, 0xD1}, {0x60, 0xDF}, {0x64, 0xFF}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BusyKbc kbc(c.accepts);
        pmconf::kbc_write_output_port(kbc, 0xDF, true);
        EXPECT_EQ(kbc.status_reads, c.reads);
        EXPECT_EQ(kbc.writes, c.writes);
    }
}

}  // namespace
