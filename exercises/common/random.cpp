// The exercises' linear congruential generator and its seeding.
#include "common/random.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace exercises {
namespace {

std::uint32_t state = 0;

constexpr std::uint32_t multiplier = 22695477u;
constexpr std::uint32_t increment = 1u;

// The next 15-bit value: bits 16 to 30 of the advanced state.
int next_value()
{
    state = state * multiplier + increment;
    return static_cast<int>((state >> 16) & 0x7FFFu);
}

// EXERCISES_SEED as a whole decimal number (a sign allowed); false when it is
// missing or not a number.
bool seed_from_environment(unsigned& seed)
{
    const char* text = std::getenv("EXERCISES_SEED");
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0') return false;
    seed = static_cast<unsigned>(static_cast<unsigned long long>(value));
    return true;
}

}  // namespace

void seed_random(unsigned seed) { state = seed & 0xFFFFu; }

void randomize()
{
    unsigned seed = 0;
    if (!seed_from_environment(seed)) seed = static_cast<unsigned>(std::time(nullptr));
    seed_random(seed);
}

int random(int n)
{
    // The product of a 15-bit value and n in signed 32-bit arithmetic (wrapping
    // as that arithmetic does when n exceeds the 16-bit range), then truncated.
    const auto product = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::int64_t>(next_value()) * static_cast<std::int64_t>(n)));
    return product / 32768;
}

}  // namespace exercises
