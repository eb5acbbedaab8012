// random.cpp - linear congruential random source.
#include "platform/host/random.h"

#include "platform/host/clock.h"

namespace platform {

void Random::Randomize() {
  TimeOfDay t = GetClock().Now();
  // The packed time of day, as DOS returned it in CX:DX, plus the monotonic
  // microseconds so two seeds within one hundredth still differ on a real clock.
  std::uint32_t packed =
      (std::uint32_t{t.hour} << 24) | (std::uint32_t{t.minute} << 16) | (std::uint32_t{t.second} << 8) | t.hundredths;
  Clock& clock = GetClock();
  state_ = clock.IsVirtual() ? packed : packed ^ static_cast<std::uint32_t>(clock.MonotonicUs());
}

std::uint32_t Random::Next(std::uint32_t n) {
  state_ = state_ * 134775813u + 1u;
  return static_cast<std::uint32_t>((std::uint64_t{state_} * n) >> 32);
}

Random& GetRandom() {
  static Random random;
  return random;
}

}  // namespace platform
