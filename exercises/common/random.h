// The exercises' pseudo-random numbers: a 32-bit linear congruential generator.
#pragma once

namespace exercises {

// Seeds the generator with the low 16 bits of the calendar time in seconds, or with
// EXERCISES_SEED when that environment setting holds a number.
void randomize();

// Seeds the generator with a known value (tests, and EXERCISES_SEED).
void seed_random(unsigned seed);

// A pseudo-random integer from 0 to n - 1: (r * n) / 32768 in signed 32-bit
// arithmetic, r being the generator's next 15-bit value.
int random(int n);

}  // namespace exercises
