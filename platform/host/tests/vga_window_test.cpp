// The SDL window presenter on SDL's offscreen driver: key events become set 1
// scan codes (0xE0 before the grey keys), closing the window is Esc, and the
// frames reach the window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/clock.h"
#include "platform/pc/vga.h"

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
  std::vector<std::uint64_t> atNs;
  SetKeyboardVector([&] {
    seen.push_back(PortIn(0x60));
    atNs.push_back(VgaBeamNs());
  });
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_UP);
  PushKey(SDL_KEYUP, SDL_SCANCODE_UP);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_KP_8);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_A);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  for (int i = 0; i < 30; ++i) VgaWaitFrame();
  // All came at once: each byte after a make two frames after it (the
  // shortest press a keyboard reports), no longer.
  ASSERT_EQ(atNs.size(), 7u);
  for (std::size_t i : {2u, 5u, 6u}) {
    EXPECT_GE(atNs[i] - atNs[i - 1], 2 * kVgaFrameNs) << i;
    EXPECT_LT(atNs[i] - atNs[i - 1], 2 * kVgaFrameNs + 2000) << i;
  }
  for (std::size_t i : {3u, 4u})
    EXPECT_LT(atNs[i] - atNs[i - 1], 2000u) << i;  // a prefix or a break holds nothing back
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{0xE0, 0x48, 0xE0, 0xC8, 0x48, 0x1E, 0x01}));
  VgaShutdown();
}

TEST(VgaWindow, WithoutADisplayTheWindowSaysWhy) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  std::string error;
  EXPECT_FALSE(VgaStartWindow("vga window test", error));
  EXPECT_NE(error.find("no X or Wayland session"), std::string::npos) << error;
  // The guard of a session that could not start leaves the model closed.
  VgaSession session("vga window test");
  EXPECT_FALSE(session.started());
  EXPECT_EQ(session.error(), error);
}

TEST(VgaWindow, FirstSizeFitsTheDesktop) {
  struct Case {
    int usableWidth, usableHeight, width, height;
  } cases[] = {
      {0, 0, 1067, 800},         // desktop unknown: twice the scan lines
      {1920, 1050, 1067, 800},   // a usual desktop
      {2560, 1400, 1600, 1200},  // a large one: three times
      {1024, 740, 534, 400},     // 1024 x 768 less a panel: one row a scan line, all on the screen
      {1366, 740, 534, 400},    {1000, 2000, 534, 400},  // a portrait screen: the width decides
      {400, 300, 534, 400},                              // never below one row a scan line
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

namespace {
SDL_Window* FindModelWindow() {
  for (Uint32 id = 1; id < 1000; ++id)
    if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
  return nullptr;
}

// What the window shows when the composed picture goes through the general path.
std::vector<std::uint32_t> ShownViaComposedFrame(const VgaFrameState& state, const std::vector<std::uint8_t>& mode13) {
  std::vector<std::uint8_t> text(kTextMemoryBytes, 0), font(kFontBytes, 0);
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  ComposeFrame(state, text, font, mode13, width, height, pixels);
  vga_detail::WindowPresent(width, height, pixels);
  std::vector<std::uint32_t> shown;
  vga_detail::WindowReadBack(width, height, shown);
  return shown;
}

std::vector<std::uint32_t> ShownViaMode13(const VgaFrameState& state, const std::vector<std::uint8_t>& mode13) {
  vga_detail::WindowPresentMode13(state, mode13);
  int width = 0, height = 0;
  std::vector<std::uint32_t> shown;
  vga_detail::WindowReadBack(width, height, shown);
  return shown;
}
}  // namespace

TEST(VgaWindow, Mode13DrawnFromMemoryShowsTheComposedPictureAfterEachKindOfChange) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  VirtualClock clock;
  ScopedClock use(clock);
  std::string error;
  ASSERT_TRUE(VgaStartWindow("vga window test", error)) << error;
  SDL_Window* window = FindModelWindow();
  ASSERT_NE(window, nullptr);
  VgaFrameState state;
  state.mode = 0x13;
  for (int i = 0; i < kDacBytes; ++i) state.dac[i] = static_cast<std::uint8_t>((i * 37 + i / 3) & 63);
  // Runs of equal pixels and single odd ones, so both blended and plain columns occur.
  std::vector<std::uint8_t> first(kMode13Bytes);
  for (int i = 0; i < kMode13Bytes; ++i)
    first[i] = static_cast<std::uint8_t>((i % 320) / 7 + (i / 320) / 5 + (i % 97 == 0 ? 128 : 0));
  std::vector<std::uint8_t> second = first;
  for (int y = 60; y < 75; ++y)
    for (int x = 100; x < 131; ++x) second[y * 320 + x] = static_cast<std::uint8_t>(x ^ y);
  second[199 * 320 + 319] = 200;  // the last pixel of the last line
  second[5 * 320] = 201;          // the first of a line
  struct Size {
    int width, height;
  } sizes[] = {{1067, 800}, {1000, 700}, {640, 400}, {300, 230}};
  for (const Size& size : sizes) {
    SDL_SetWindowSize(window, size.width, size.height);
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    // From the general path's picture to the direct one (everything drawn).
    auto reference = ShownViaComposedFrame(state, first);
    EXPECT_EQ(ShownViaMode13(state, first), reference);
    // Only a few lines and columns changed.
    auto changedDrawn = ShownViaMode13(state, second);
    EXPECT_EQ(changedDrawn, ShownViaComposedFrame(state, second));
    // A DAC change redraws the unchanged memory in the new colours.
    ShownViaMode13(state, second);
    VgaFrameState faded = state;
    faded.dac[(second[0] * 3)] = static_cast<std::uint8_t>(63 - faded.dac[second[0] * 3]);
    auto fadedDrawn = ShownViaMode13(faded, second);
    EXPECT_EQ(fadedDrawn, ShownViaComposedFrame(faded, second));
    EXPECT_NE(fadedDrawn, changedDrawn);
  }
  VgaShutdown();
}
