// The BIOS ROM at F0000h-FFFFFh, built from a profile's description or read from
// an image file, and the Touchdown latch that ROM reads can set.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "simpc/profile.h"

namespace simpc {

class BiosRom {
public:
    static constexpr uint32_t base = 0xF0000;
    static constexpr uint32_t size = 0x10000;
    // Where the processor starts after a reset, and the far jump standing there.
    static constexpr uint16_t reset_vector = 0xFFF0;
    static constexpr uint8_t far_jump_opcode = 0xEA;
    // Addresses the BIOS's own handlers live at (the vector table points there).
    static constexpr uint16_t timer_handler = 0xFEA5;
    static constexpr uint16_t dummy_iret = 0xFF53;

    explicit BiosRom(const RomProfile& rom, const RestartProfile& restart);  // throws ProfileError

    // A read by the processor: feeds the Touchdown watcher.
    uint8_t read(uint16_t offset)
    {
        if (touchdown_) watch(offset);
        return peek(offset);
    }
    // `count` reads in a row from `offset` on (inside the ROM): without the
    // Touchdown latch, whose watcher sees every read, they are its bytes as they stand.
    void read_block(uint16_t offset, uint8_t* out, uint32_t count)
    {
        if (!touchdown_) {
            std::memcpy(out, &bytes_[offset], count);
            return;
        }
        for (uint32_t i = 0; i < count; ++i) out[i] = read(static_cast<uint16_t>(offset + i));
    }
    // What the ROM presents at offset, without side effects.
    uint8_t peek(uint16_t offset) const
    {
        if (redirected_ && (offset == reset_vector + 3 || offset == reset_vector + 4))
            return static_cast<uint8_t>(offset == reset_vector + 3 ? touchdown_segment_ : touchdown_segment_ >> 8);
        return bytes_[offset];
    }

    // A processor reset passes through the redirected jump once.
    void processor_reset()
    {
        redirected_ = false;
        step_ = 0;
    }

private:
    void watch(uint16_t offset);
    void build(const RomProfile& rom);
    void load_image(const std::string& path);

    std::array<uint8_t, size> bytes_{};
    bool touchdown_;
    uint16_t touchdown_segment_;
    bool redirected_ = false;
    uint16_t last_read_ = 0;
    unsigned step_ = 0;  // how much of F8000h, FE000h, F8000h, FE000h has been read in a row
};

}  // namespace simpc
