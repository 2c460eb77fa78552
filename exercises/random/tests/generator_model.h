// The exercises' random number generator written out from its definition, so
// that the tests know every number a program draws for a given seed.
#pragma once

#include <cstdint>

namespace randomtests {

class GeneratorModel {
public:
    // Seeding keeps the low 16 bits, as the programs' seeding does.
    explicit GeneratorModel(unsigned seed) : state_(seed & 0xFFFFu) {}

    // 0 to n - 1: the next 15-bit value scaled by n, not taken modulo n.
    int random(int n)
    {
        state_ = state_ * 22695477u + 1u;
        const std::int32_t r = static_cast<std::int32_t>((state_ >> 16) & 0x7FFFu);
        return r * n / 32768;
    }

private:
    std::uint32_t state_;
};

}  // namespace randomtests
