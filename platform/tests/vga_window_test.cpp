// The SDL window presenter on SDL's offscreen driver: key events become set 1
// scan codes (0xE0 before the grey keys), closing the window is Esc, and the
// frames reach the window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/vga.h"

using namespace platform;

namespace {
void PushKey(Uint32 type, SDL_Scancode code) {
  SDL_Event event{};
  event.type = type;
  event.key.keysym.scancode = code;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&event);
}
}  // namespace

TEST(VgaWindow, KeysBecomeScanCodesAndClosingIsEsc) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  VirtualClock clock;
  ScopedClock use(clock);
  std::string error;
  ASSERT_TRUE(VgaStartWindow("vga window test", error)) << error;
  std::vector<std::uint8_t> seen;
  SetKeyboardVector([&] { seen.push_back(PortIn(0x60)); });
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_UP);
  PushKey(SDL_KEYUP, SDL_SCANCODE_UP);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_KP_8);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_A);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  VgaWaitFrame();
  VgaWaitFrame();
  std::uint64_t pressedUs = clock.MonotonicUs();
  // A tap is held 8 frames before its release arrives.
  while (seen.size() < 3) VgaWaitFrame();
  EXPECT_GE(clock.MonotonicUs() - pressedUs, 7 * kVgaFrameNs / 1000);
  for (int i = 0; i < 30; ++i) VgaWaitFrame();
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{0xE0, 0x48, 0xE0, 0xC8, 0x48, 0x1E, 0x01}));
  VgaShutdown();
}

TEST(VgaWindow, WithoutADisplayTheProgramSaysSoAndEndsWithOne) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("BBSPACK_VGA_DUMP");
  std::string error;
  EXPECT_FALSE(VgaStartWindow("vga window test", error));
  EXPECT_NE(error.find("no X or Wayland session"), std::string::npos) << error;
  ::testing::internal::CaptureStderr();
  int code = RunMain([] { VgaStartForProgram("infoview"); });
  std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);
  EXPECT_EQ(message.rfind("infoview: no display: ", 0), 0u) << message;
  EXPECT_NE(message.find("BBSPACK_VGA_DUMP=DIR"), std::string::npos);
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
}

TEST(VgaWindow, FirstSizeFitsTheDesktop) {
  struct Case {
    int usableWidth, usableHeight, width, height;
  } cases[] = {
      {0, 0, 1067, 800},        // desktop unknown: twice the scan lines
      {1920, 1050, 1067, 800},  // a usual desktop
      {2560, 1400, 1600, 1200}, // a large one: three times
      {1024, 740, 534, 400},    // 1024 x 768 less a panel: one row a scan line, all on the screen
      {1366, 740, 534, 400},
      {1000, 2000, 534, 400},   // a portrait screen: the width decides
      {400, 300, 534, 400},     // never below one row a scan line
  };
  for (const Case& c : cases) {
    int width = 0, height = 0;
    vga_detail::InitialWindowSize(c.usableWidth, c.usableHeight, width, height);
    EXPECT_EQ(width, c.width) << c.usableWidth << "x" << c.usableHeight;
    EXPECT_EQ(height, c.height) << c.usableWidth << "x" << c.usableHeight;
  }
}

TEST(VgaWindow, AClosedWindowKeepsEscDownForAProgramThatClearsThePort) {
  // infoview2 writes 0xFF to port 0x60 after its fade-in: a close during the
  // fade must still end it, as a held Esc on a PC would (typematic repeat).
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  VirtualClock clock;
  ScopedClock use(clock);
  std::string error;
  ASSERT_TRUE(VgaStartWindow("vga window test", error)) << error;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  for (int i = 0; i < 3; ++i) VgaWaitFrame();
  EXPECT_EQ(PortIn(0x60), 0x01);
  PortOut(0x60, 0xFF);
  for (int i = 0; i < 30; ++i) VgaWaitFrame();
  EXPECT_EQ(PortIn(0x60), 0x01);
  VgaShutdown();
  // A fresh start forgets the close.
  ASSERT_TRUE(VgaStartWindow("vga window test", error)) << error;
  for (int i = 0; i < 30; ++i) VgaWaitFrame();
  EXPECT_EQ(PortIn(0x60), 0x00);
  VgaShutdown();
}
