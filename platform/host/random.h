// random.h - the programs' random source, re-seedable from the time of day.
#pragma once

#include <cstdint>

namespace platform {

// A small linear congruential generator like the DOS run-time's: a seed,
// and uniform integers 0..n-1 taken from its high bits.
class Random {
 public:
  void Seed(std::uint32_t seed) { state_ = seed; }
  // Seeds from the current clock's time of day (hundredths of a second).
  void Randomize();
  // Uniform integer in 0..n-1; 0 when n is 0.
  std::uint32_t Next(std::uint32_t n);
  std::uint32_t state() const { return state_; }

 private:
  std::uint32_t state_ = 0;
};

// The one random source of a program.
Random& GetRandom();

}  // namespace platform
