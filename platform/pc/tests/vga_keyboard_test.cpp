// The keyboard port, the interrupt 9 vector and the BIOS key buffer.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/vga.h"

using namespace platform;

namespace {
// The virtual clock is installed before SetUp starts the VGA model and removed only after TearDown
// has shut it down, because fixture members outlive both calls.
struct VgaKeyboard : ::testing::Test {
  VirtualClock clock;
  ScopedClock use{clock};
  void SetUp() override { VgaStartHeadless({}); }
  void TearDown() override { VgaShutdown(); }
};
}  // namespace

TEST_F(VgaKeyboard, HandlerSeesEveryByteAndAPressLastsTwoFrames) {
  std::vector<std::uint8_t> seen;
  KeyboardHandler saved = GetKeyboardVector();
  SetKeyboardVector([&] { seen.push_back(PortIn(0x60)); });
  // A break code is the make code with bit 7 set, so 0x50 is released by 0xD0 and 0x1E by 0x9E;
  // 0xE0 prefixes both halves of an extended key.
  const std::uint8_t bytes[] = {0xE0, 0x50, 0xE0, 0xD0, 0x1E, 0x9E};
  VgaQueueScanCodes(1000, bytes);
  VgaWaitFrame();
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{0xE0, 0x50}));  // the break waits
  for (int i = 0; i < 10; ++i) VgaWaitFrame();
  EXPECT_EQ(seen, (std::vector<std::uint8_t>(bytes, bytes + 6)));
  // The handler captures the local vector by reference, so it must be replaced before the test
  // returns.
  SetKeyboardVector(saved);
  PortOut(0x60, 0xFF);
  EXPECT_EQ(PortIn(0x60), 0xFF);
}

TEST_F(VgaKeyboard, BiosBufferTranslatesMakeCodes) {
  // 0x2A and 0xAA press and release Shift around the first 0x1E only. Each result holds the scan
  // code in the high byte and ASCII in the low byte, and neither breaks nor Shift add an entry.
  const std::uint8_t bytes[] = {0x2A, 0x1E, 0x9E, 0xAA, 0x1E, 0x9E, 0xE0, 0x48, 0xE0, 0xC8, 0x01, 0x81};
  VgaQueueScanCodes(0, bytes);
  for (int i = 0; i < 40; ++i) VgaWaitFrame();
  ASSERT_TRUE(BiosKeyAvailable());
  EXPECT_EQ(BiosReadKey(), 0x1E41);  // shifted a
  EXPECT_EQ(BiosReadKey(), 0x1E61);
  EXPECT_EQ(BiosReadKey(), 0x4800);  // grey Up: extended, no ASCII
  EXPECT_EQ(BiosReadKey(), 0x011B);
  EXPECT_FALSE(BiosKeyAvailable());
  VgaQueueScanCode(GetClock().MonotonicUs(), 0x39);
  for (int i = 0; i < 3; ++i) VgaWaitFrame();
  DosFlushKeyBuffer();
  EXPECT_FALSE(BiosKeyAvailable());
}

TEST_F(VgaKeyboard, TheBiosBufferIsThePcsOneKeyBufferAndHoldsFifteenKeys) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 17; ++i) bytes.insert(bytes.end(), {0x1E, 0x9E});
  VgaQueueScanCodes(0, bytes);
  for (int i = 0; i < 80; ++i) VgaWaitFrame();
  EXPECT_EQ(LocalKeyboard().buffered(), 15u);  // the 16th and 17th press are lost
  DosFlushKeyBuffer();
  EXPECT_EQ(LocalKeyboard().buffered(), 0u);
  // Read the DOS way through the keyboard: an extended key is 0, then its scan code.
  const std::uint8_t up[] = {0xE0, 0x48, 0xE0, 0xC8};
  VgaQueueScanCodes(GetClock().MonotonicUs(), up);
  for (int i = 0; i < 4; ++i) VgaWaitFrame();
  EXPECT_EQ(LocalKeyboard().ReadKey(), 0);
  // The single entry 0x4800 is split over these two reads. Both interfaces drain the same buffer,
  // so nothing is left for the BIOS side.
  EXPECT_EQ(LocalKeyboard().ReadKey(), scan::kUp);
  EXPECT_FALSE(BiosKeyAvailable());
}

TEST_F(VgaKeyboard, ReadKeyWaitsForAQueuedKey) {
  VgaQueueScanCode(500000, 0x1C);
  EXPECT_EQ(BiosReadKey(), 0x1C0D);
  EXPECT_GE(GetClock().MonotonicUs(), 500000u);
  // Delivery may come up to 20 ms late, a little more than one frame at about 70 Hz.
  EXPECT_LT(GetClock().MonotonicUs(), 500000u + 20000u);
}
