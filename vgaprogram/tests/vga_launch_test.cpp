// The VGA programs' start-up: no display is one line and exit code 1; a
// frame dump writes PNG files and types its key script; a key script that
// does not read is refused.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/host/clock.h"
#include "platform/host/process.h"
#include "platform/pc/vga.h"
#include "vgaprogram/vga_launch.h"

using namespace platform;
using vgaprogram::VgaLaunch;

TEST(VgaLaunch, WithoutADisplayTheProgramSaysSoAndEndsWithOne) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("BBSPACK_VGA_DUMP");
  std::string error;
  EXPECT_FALSE(VgaStartWindow("vga window test", error));
  EXPECT_NE(error.find("no X or Wayland session"), std::string::npos) << error;
  ::testing::internal::CaptureStderr();
  int code = RunMain([] { VgaLaunch launch("infoview"); });
  std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);
  EXPECT_EQ(message.rfind("infoview: no display: ", 0), 0u) << message;
  EXPECT_NE(message.find("BBSPACK_VGA_DUMP=DIR"), std::string::npos);
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
}

namespace {
// A display number no X server listens on (neither its socket file nor the
// abstract socket of that name).
int DeadDisplay() {
  std::ifstream unixSockets("/proc/net/unix");
  std::string all((std::istreambuf_iterator<char>(unixSockets)), std::istreambuf_iterator<char>());
  for (int n = 150;; ++n) {
    std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
    if (access(name.c_str(), F_OK) != 0 && all.find("@" + name + "\n") == std::string::npos) return n;
  }
}
}  // namespace

TEST(VgaLaunch, ADisplayThatNoServerAnswersEndsTheProgramToo) {
  // A stale forwarding: SDL would fall back to its offscreen driver.
  const std::string display = ":" + std::to_string(DeadDisplay());
  setenv("DISPLAY", display.c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("BBSPACK_VGA_DUMP");
  std::string error;
  EXPECT_FALSE(VgaStartWindow("vga window test", error));
  EXPECT_EQ(error, "no X or Wayland server answers at DISPLAY=" + display);
  ::testing::internal::CaptureStderr();
  int code = RunMain([] { VgaLaunch launch("intro3d"); });
  std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);
  EXPECT_EQ(message.rfind("intro3d: no display: no X or Wayland server answers at DISPLAY=" + display + ";", 0), 0u)
      << message;
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
  // Asked for by name, the offscreen driver is what the caller wants.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  EXPECT_TRUE(VgaStartWindow("vga window test", error)) << error;
  VgaShutdown();
}

namespace {
std::string MakeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vga_launch_XXXXXX").string();
  return mkdtemp(pattern.data()) ? pattern : std::string();
}
}  // namespace

TEST(VgaLaunch, ADumpWritesChangedFramesAsPngAndTypesTheKeyScript) {
  const std::string dir = MakeTempDir();
  ASSERT_FALSE(dir.empty());
  const std::string frames = dir + "/frames";  // made by the launch
  setenv("BBSPACK_VGA_DUMP", frames.c_str(), 1);
  setenv("BBSPACK_VGA_KEYS", "100:1C,150:9C", 1);
  unsetenv("BBSPACK_VGA_LOG");
  VirtualClock clock;
  ScopedClock use(clock);
  std::uint16_t key = 0;
  const int code = RunMain([&] {
    VgaLaunch launch("test");
    const std::uint8_t text[] = {'H', 'I'};
    TextWriteAt(0, 0, text, 0x0F);
    key = BiosReadKey();
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(key, 0x1C0D);  // Enter, typed at 100 ms
  // The first frame is written; the later ones are the same picture.
  EXPECT_TRUE(std::filesystem::exists(frames + "/frame-000001.png"));
  EXPECT_FALSE(std::filesystem::exists(frames + "/frame-000002.png"));
  unsetenv("BBSPACK_VGA_DUMP");
  unsetenv("BBSPACK_VGA_KEYS");
  std::filesystem::remove_all(dir);
}

TEST(VgaLaunch, FramesTheDumpCouldNotWriteAreReportedOnTheWayOut) {
  const std::string dir = MakeTempDir();
  ASSERT_FALSE(dir.empty());
  setenv("BBSPACK_VGA_DUMP", dir.c_str(), 1);
  unsetenv("BBSPACK_VGA_KEYS");
  VirtualClock clock;
  ScopedClock use(clock);
  ::testing::internal::CaptureStderr();
  const int code = RunMain([&] {
    VgaLaunch launch("intro3d");
    std::filesystem::remove_all(dir);  // the directory goes while the program runs
    for (std::uint8_t ch : {'a', 'b', 'c'}) {
      TextWriteAt(0, 0, {&ch, 1}, 0x07);
      VgaWaitFrame();
      VgaWaitFrame();
    }
  });
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 0);
  // Three pictures (a, b, c), each changed once.
  EXPECT_EQ(message,
            "intro3d: 3 frames could not be written (BBSPACK_VGA_DUMP), the first " + dir + "/frame-000001.png\n");
  unsetenv("BBSPACK_VGA_DUMP");
}

TEST(VgaLaunch, AKeyScriptThatDoesNotReadEndsWithOne) {
  const std::string dir = MakeTempDir();
  ASSERT_FALSE(dir.empty());
  setenv("BBSPACK_VGA_DUMP", dir.c_str(), 1);
  setenv("BBSPACK_VGA_KEYS", "100:1C,soon:01", 1);
  ::testing::internal::CaptureStderr();
  const int code = RunMain([] { VgaLaunch launch("infoview2"); });
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);
  EXPECT_EQ(message, "infoview2: BBSPACK_VGA_KEYS must read MS:HEX,MS:HEX,... (milliseconds, scan code)\n");
  unsetenv("BBSPACK_VGA_DUMP");
  unsetenv("BBSPACK_VGA_KEYS");
  std::filesystem::remove_all(dir);
}
