// The VGA as the mode-12h sink reaches it on DOS: its ports, and video memory
// at segment A000h through FS (the compiler's code keeps DS and ES on its data).
#pragma once

#include <stdint.h>

namespace graphics::vga {

constexpr uint16_t video_segment = 0xA000;

struct DosVgaBus {
    void out16(uint16_t port, uint16_t value) { asm volatile("outw %w0, %w1" : : "a"(value), "Nd"(port)); }
    uint8_t read(uint16_t offset)
    {
        uint8_t value;
        asm volatile(
            "movw %w1, %%fs\n\t"
            "movb %%fs:(%2), %0"
            : "=q"(value)
            : "r"(video_segment), "r"(uint32_t{offset})
            : "memory");
        return value;
    }
    void write(uint16_t offset, uint8_t value)
    {
        asm volatile(
            "movw %w0, %%fs\n\t"
            "movb %1, %%fs:(%2)"
            :
            : "r"(video_segment), "q"(value), "r"(uint32_t{offset})
            : "memory");
    }
};

}  // namespace graphics::vga
