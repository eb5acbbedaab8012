// The VGA model's frame clock: status bits, retrace waits, latching of the
// registers at the retrace, CRTC and DAC ports.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/host/clock.h"
#include "platform/pc/vga.h"

using namespace platform;

namespace {

struct VgaFixture : ::testing::Test {
  VirtualClock clock;
  ScopedClock use{clock};
  void SetUp() override { VgaStartHeadless({}); }
  void TearDown() override { VgaShutdown(); }
  static std::uint64_t LineOfFrame() { return VgaBeamNs() % kVgaFrameNs / kVgaLineNs; }
};

using VgaTiming = VgaFixture;

}  // namespace

TEST_F(VgaTiming, StatusBitsFollowTheFrame) {
  struct Case {
    int line;
    std::uint8_t status;
  } cases[] = {{0, 0x00}, {399, 0x00}, {400, 0x01}, {411, 0x01}, {412, 0x09}, {413, 0x09}, {414, 0x01}, {448, 0x01}};
  for (auto c : cases) {
    VgaStartHeadless({});
    // The middle of the line, clear of the horizontal blanking at its end.
    GetClock().SleepUs((c.line * kVgaLineNs + 10000) / 1000);  // the program's clock is the model's
    EXPECT_EQ(PortIn(0x3DA) & 0x09, c.status) << "line " << c.line;
  }
}

TEST_F(VgaTiming, RetraceWaitsSleepToTheEdgeWithoutPolling) {
  WaitInputStatus(kStatusRetrace, true);
  EXPECT_EQ(LineOfFrame(), 412u);
  WaitInputStatus(kStatusRetrace, false);
  EXPECT_EQ(LineOfFrame(), 414u);
  WaitInputStatus(kStatusDisplayDisabled, false);
  EXPECT_EQ(LineOfFrame(), 0u);
  VgaWaitFrame();
  std::uint64_t before = VgaBeamNs();
  for (int frame = 0; frame < 70; ++frame) VgaWaitFrame();
  EXPECT_EQ(VgaBeamNs() - before, 70 * kVgaFrameNs);
  EXPECT_EQ(VgaCurrentFrame(), 71u);
  // The clock outside the model has come to the last frame's slot.
  EXPECT_EQ(clock.MonotonicUs(), (71 * kVgaFrameNs + 999) / 1000);
}

TEST_F(VgaTiming, APollingLoopOnThePortEndsAtTheRetrace) {
  WaitInputStatus(kStatusDisplayDisabled, false);  // start of a displayed frame
  int reads = 0;
  while (!(PortIn(0x3DA) & kStatusRetrace)) ++reads;
  EXPECT_EQ(LineOfFrame(), 412u);
  EXPECT_LT(reads, 200);  // a few reads, then it sleeps
}

TEST_F(VgaTiming, RegistersWrittenInAFrameShowFromTheNextRetraceOn) {
  WaitInputStatus(kStatusDisplayDisabled, false);
  PortOutW(0x3D4, 0x500C);  // start address high
  PortOutW(0x3D4, 0x000D);
  PortOutW(0x3D4, 0x0708);  // preset row scan 7
  VgaWaitFrame();
  WaitInputStatus(kStatusDisplayDisabled, false);
  const auto& frames = VgaRecordedFrames();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back().state.startAddress, 0x5000);
  EXPECT_EQ(frames.back().state.presetRowScan, 7);
}

TEST_F(VgaTiming, LineCompareBitsComeFromThreeRegistersByReadModifyWrite) {
  PortOutW(0x3D4, 0x8018);  // bits 0-7
  PortOut(0x3D4, 0x07);
  std::uint8_t overflow = PortIn(0x3D5);
  PortOut(0x3D5, static_cast<std::uint8_t>(overflow & ~0x10));  // bit 8 clear
  PortOut(0x3D4, 0x09);
  std::uint8_t maxScan = PortIn(0x3D5);
  EXPECT_EQ(maxScan & 0x1F, 15);                              // 16-line cells
  PortOut(0x3D5, static_cast<std::uint8_t>(maxScan | 0x40));  // bit 9 set
  VgaWaitFrame();
  WaitInputStatus(kStatusDisplayDisabled, false);
  ASSERT_FALSE(VgaRecordedFrames().empty());
  EXPECT_EQ(VgaRecordedFrames().back().state.lineCompare, 0x280);
  EXPECT_EQ(VgaRecordedFrames().back().state.cellHeight, 16);
}

TEST_F(VgaTiming, DacPortsReadAndWriteThreeComponentsAnEntry) {
  PortOut(0x3C8, 5);
  for (int v : {1, 2, 3, 4, 5, 0xFF}) PortOut(0x3C9, static_cast<std::uint8_t>(v));
  PortOut(0x3C7, 5);
  std::uint8_t read[6];
  for (auto& v : read) v = PortIn(0x3C9);
  EXPECT_EQ(std::vector<int>(read, read + 6), (std::vector<int>{1, 2, 3, 4, 5, 0x3F}));
  // The BIOS text palette: entry 0x14 is brown, 0x3F white.
  PortOut(0x3C7, 0x14);
  EXPECT_EQ(PortIn(0x3C9), 42);
  EXPECT_EQ(PortIn(0x3C9), 21);
  EXPECT_EQ(PortIn(0x3C9), 0);
}

TEST(VgaDac, WidensSixBitsToEightOverEveryValue) {
  for (int c = 0; c < 64; ++c) {
    int reference = static_cast<int>(std::lround(c * 255.0 / 63.0));
    EXPECT_NEAR(WidenDac(static_cast<std::uint8_t>(c)), reference, 0) << c;
  }
  EXPECT_EQ(WidenDac(0), 0);
  EXPECT_EQ(WidenDac(63), 255);
}
