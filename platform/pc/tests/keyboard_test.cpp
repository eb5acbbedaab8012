// BIOS keyboard buffer: DOS-style reads of extended keys, scripted timing.
#include <gtest/gtest.h>

#include "platform/host/clock.h"
#include "platform/pc/keyboard.h"

using namespace platform;

TEST(Keyboard, ExtendedKeysReadAsZeroThenScanCode) {
  VirtualClock clock;
  ScopedClock use(clock);
  ScriptedKeys script;
  script.AddText("a");
  script.AddExtended(scan::kUp);
  Keyboard kb;
  kb.AddSource(&script);
  EXPECT_TRUE(kb.KeyPressed());
  EXPECT_EQ(kb.ReadKey(), 'a');
  // An extended key takes two reads. The first returns 0 and the scan code is held back for the
  // second, so KeyPressed has to stay true in between.
  EXPECT_EQ(kb.ReadKey(), 0);
  EXPECT_TRUE(kb.KeyPressed());  // the scan code still waits
  EXPECT_EQ(kb.ReadKey(), scan::kUp);
  EXPECT_FALSE(kb.KeyPressed());
  EXPECT_EQ(kb.ReadKey(), 0);  // nothing scripted: no endless wait
}

TEST(Keyboard, WaitJumpsToTheNextScriptedKeyAndFlushDiscards) {
  VirtualClock clock;
  ScopedClock use(clock);
  ScriptedKeys script;
  script.AddText("x", 2'000'000);
  script.AddText("yz", 5'000'000);
  Keyboard kb;
  kb.AddSource(&script);
  // The wait ends one second before 'x' is due, leaving the clock exactly at the limit.
  EXPECT_FALSE(kb.WaitKey(1'000'000));
  EXPECT_EQ(clock.ElapsedUs(), 1'000'000u);
  EXPECT_EQ(kb.ReadKey(), 'x');
  EXPECT_EQ(clock.ElapsedUs(), 2'000'000u);
  // 2,000,000 + 3,000,000 reaches the moment "yz" falls due, so Flush has due keys to discard.
  clock.Advance(3'000'000);
  kb.Flush();
  EXPECT_FALSE(kb.KeyPressed());
}
