// Virtual clock and random source.
#include <gtest/gtest.h>

#include "platform/host/clock.h"
#include "platform/host/random.h"

using namespace platform;

// Starting at 23:59:30.00 on 30 December, 45.25 s of sleep has to end at 00:00:15.25 on the 31st,
// so the date must roll over together with the time.
TEST(VirtualClock, SleepsAdvanceTimeOfDayAcrossMidnight) {
  VirtualClock clock({2026, 12, 30}, {23, 59, 30, 0});
  ScopedClock use(clock);
  SleepMs(45250);
  TimeOfDay t = GetClock().Now();
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 15);
  EXPECT_EQ(t.hundredths, 25);
  EXPECT_EQ(GetClock().Today().day, 31);
  EXPECT_EQ(clock.ElapsedUs(), 45250000u);
  GetClock().SleepUntilUs(clock.MonotonicUs() + 10);
  EXPECT_EQ(clock.ElapsedUs(), 45250010u);
}

TEST(Random, SeededSequencesRepeatAndStayInRange) {
  Random a, b;
  a.Seed(1234);
  b.Seed(1234);
  for (int i = 0; i < 1000; ++i) {
    std::uint32_t x = a.Next(10);
    EXPECT_EQ(x, b.Next(10));
    EXPECT_LT(x, 10u);
  }
  EXPECT_EQ(a.Next(0), 0u);
  VirtualClock clock({2026, 1, 1}, {10, 20, 30, 40});
  ScopedClock use(clock);
  // The virtual clock stands still between the two calls, so seeding from it must leave both
  // generators in the same state.
  a.Randomize();
  b.Randomize();
  EXPECT_EQ(a.state(), b.state());
}
