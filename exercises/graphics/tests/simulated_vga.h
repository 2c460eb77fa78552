// A VGA adapter in its planar 16-colour modes, as far as mode 12h's drawing and
// reading use it: four planes, their latches, and the graphics controller's
// read map select, mode and bit mask. Every result is derived from the planes;
// a register or write mode it does not model is recorded as a fault.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace graphics_test {

class SimulatedVga {
public:
    static constexpr std::size_t plane_size = 65536;

    void out16(std::uint16_t port, std::uint16_t value)
    {
        const std::uint8_t index = value & 0xFF, data = value >> 8;
        if (port != 0x3CE || (index != 0x04 && index != 0x05 && index != 0x08)) {
            faults.push_back("out16 " + std::to_string(port) + " " + std::to_string(value));
            return;
        }
        gc_[index] = data;
    }
    std::uint8_t read(std::uint16_t offset)
    {
        for (int p = 0; p < 4; ++p) latch_[p] = planes[p][offset];
        if (gc_[0x05] & 0x08) faults.push_back("read mode 1");
        return planes[gc_[0x04] & 3][offset];
    }
    void write(std::uint16_t offset, std::uint8_t value)
    {
        const std::uint8_t mask = gc_[0x08];
        for (int p = 0; p < 4; ++p) {
            std::uint8_t bits;
            switch (gc_[0x05] & 3) {
            case 0: bits = value; break;                           // no rotation, no set/reset
            case 2: bits = (value >> p) & 1 ? 0xFF : 0x00; break;  // a colour
            default: faults.push_back("write mode " + std::to_string(gc_[0x05] & 3)); return;
            }
            planes[p][offset] = static_cast<std::uint8_t>((bits & mask) | (latch_[p] & ~mask));
        }
    }
    std::uint8_t graphics_register(int index) const { return gc_[index]; }

    std::array<std::vector<std::uint8_t>, 4> planes{
        std::vector<std::uint8_t>(plane_size), std::vector<std::uint8_t>(plane_size),
        std::vector<std::uint8_t>(plane_size), std::vector<std::uint8_t>(plane_size)};
    std::vector<std::string> faults;

private:
    // As the BIOS leaves them after setting the mode: all planes read as plane 0,
    // write mode 0, every bit from the CPU.
    std::array<std::uint8_t, 9> gc_{0, 0, 0, 0, 0, 0, 0, 0, 0xFF};
    std::array<std::uint8_t, 4> latch_{};
};

}  // namespace graphics_test
