// clock.h - time of day, date and waits; real or virtual.
#pragma once

#include <cstdint>

namespace platform {

struct TimeOfDay {
  std::uint16_t hour = 0, minute = 0, second = 0, hundredths = 0;
};

struct CalendarDate {
  std::uint16_t year = 1980, month = 1, day = 1;
};

// Every wait and every reading of the time goes through the current clock.
// The real clock sleeps; the virtual clock jumps, so timing tests are instant
// and exact.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimeOfDay Now() = 0;
  virtual CalendarDate Today() = 0;
  // Microseconds on a monotonic scale, for frame clocks and time-outs.
  virtual std::uint64_t MonotonicUs() = 0;
  virtual void SleepUs(std::uint64_t us) = 0;
  // Sleeps until the monotonic time reaches deadlineUs (no-op if it has passed).
  void SleepUntilUs(std::uint64_t deadlineUs);
  virtual bool IsVirtual() const { return false; }
};

class RealClock final : public Clock {
 public:
  TimeOfDay Now() override;
  CalendarDate Today() override;
  std::uint64_t MonotonicUs() override;
  void SleepUs(std::uint64_t us) override;
};

// Wall-clock time that only moves when something sleeps or a test advances it.
class VirtualClock final : public Clock {
 public:
  VirtualClock(CalendarDate date = {2026, 12, 30}, TimeOfDay time = {12, 0, 0, 0});
  TimeOfDay Now() override;
  CalendarDate Today() override { return date_; }
  std::uint64_t MonotonicUs() override { return monotonicUs_; }
  void SleepUs(std::uint64_t us) override { Advance(us); }
  bool IsVirtual() const override { return true; }

  void Advance(std::uint64_t us);
  void SetTime(TimeOfDay time);
  void SetDate(CalendarDate date) { date_ = date; }
  // Total virtual time slept or advanced, in microseconds.
  std::uint64_t ElapsedUs() const { return monotonicUs_; }

 private:
  CalendarDate date_;
  std::uint64_t dayUs_ = 0;  // microseconds since midnight
  std::uint64_t monotonicUs_ = 0;
};

// The clock in use: the real one unless a test installed another.
Clock& GetClock();
// Installs clock (nullptr: back to the real clock). Returns the previous one.
Clock* SetClock(Clock* clock);

// Flushes gathered output (platform/host/wait.h), then sleeps ms milliseconds.
void SleepMs(std::uint32_t ms);

// Installs a clock for the life of a scope.
class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock) : previous_(SetClock(&clock)) {}
  ~ScopedClock() { SetClock(previous_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

}  // namespace platform
