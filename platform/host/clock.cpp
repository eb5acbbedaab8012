// clock.cpp - real and virtual clocks.
#include "platform/host/clock.h"

#include <cerrno>
#include <ctime>

namespace platform {
namespace {
constexpr std::uint64_t kDayUs = 24ull * 3600 * 1000000;
RealClock gRealClock;
Clock* gClock = nullptr;
}  // namespace

// The comparison comes first because the subtraction is unsigned: a deadline of 500 at time 800
// would wrap to an enormous sleep.
void Clock::SleepUntilUs(std::uint64_t deadlineUs) {
  std::uint64_t now = MonotonicUs();
  if (deadlineUs > now) SleepUs(deadlineUs - now);
}

TimeOfDay RealClock::Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  // Nanoseconds become hundredths, so 999999999 gives 99 and never 100.
  return {static_cast<std::uint16_t>(tm.tm_hour), static_cast<std::uint16_t>(tm.tm_min),
          static_cast<std::uint16_t>(tm.tm_sec), static_cast<std::uint16_t>(ts.tv_nsec / 10000000)};
}

CalendarDate RealClock::Today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {static_cast<std::uint16_t>(tm.tm_year + 1900), static_cast<std::uint16_t>(tm.tm_mon + 1),
          static_cast<std::uint16_t>(tm.tm_mday)};
}

std::uint64_t RealClock::MonotonicUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000 + static_cast<std::uint64_t>(ts.tv_nsec) / 1000;
}

void RealClock::SleepUs(std::uint64_t us) {
  // nanosleep needs its nanosecond part below one second: 2500000 us splits into 2 s and 500000000
  // ns.
  timespec ts{static_cast<time_t>(us / 1000000), static_cast<long>((us % 1000000) * 1000)};
  // An interrupted nanosleep writes the remaining time back into ts, so the retry sleeps only the
  // rest.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

VirtualClock::VirtualClock(CalendarDate date, TimeOfDay time) : date_(date) { SetTime(time); }

void VirtualClock::SetTime(TimeOfDay t) {
  // The 64-bit hour widens the whole product; noon is already 43200000000 us, too big for 32 bits.
  dayUs_ = ((std::uint64_t{t.hour} * 60 + t.minute) * 60 + t.second) * 1000000 + std::uint64_t{t.hundredths} * 10000;
}

TimeOfDay VirtualClock::Now() {
  // For 01:02:03.04 cs is 372304, which splits into 1, 62 % 60 = 2, 3723 % 60 = 3 and 4.
  std::uint64_t cs = dayUs_ / 10000;
  return {static_cast<std::uint16_t>(cs / 360000), static_cast<std::uint16_t>(cs / 6000 % 60),
          static_cast<std::uint16_t>(cs / 100 % 60), static_cast<std::uint16_t>(cs % 100)};
}

void VirtualClock::Advance(std::uint64_t us) {
  // This counter isn't wrapped at midnight, and SetTime leaves it alone, so deadlines survive
  // both.
  monotonicUs_ += us;
  dayUs_ += us;
  while (dayUs_ >= kDayUs) {
    dayUs_ -= kDayUs;
    date_.day = static_cast<std::uint16_t>(date_.day + 1);  // calendar roll-over kept simple: day only
  }
}

Clock& GetClock() { return gClock ? *gClock : gRealClock; }

// The caller keeps ownership; handing a null result back later reinstates the real clock.
Clock* SetClock(Clock* clock) {
  Clock* previous = gClock;
  gClock = clock;
  return previous;
}

}  // namespace platform
