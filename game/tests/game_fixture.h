// game_fixture.h - keyfray headless: virtual clock, scripted sysop keys, the
// caller on an in-memory link, the game's files and drop files in a scratch
// directory that stands in for the program's directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "doorkit/doorkit.h"
#include "game/game.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/link.h"
#include "platform/process.h"
#include "platform/random.h"
#include "testing/exit_code.h"
#include "testing/temp_dir.h"
#include "platform/textscreen.h"

namespace game_test {

inline constexpr std::uint64_t kMs = 1000;

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"RA", "PB", "PROBOARD", "IMPACT", "DOOR_LINK"}) unsetenv(name);
    doorkit::ResetDoorSession();
    game::ResetGameState();
    doorkit::AnsiInit();
    platform::LocalScreen().SetMode(25);
    platform::LocalKeyboard().ClearSources();
    platform::LocalKeyboard().Flush();
    platform::LocalKeyboard().AddSource(&keys);
    doorkit::SetDoorLink(&link);
    platform::SetProgramDirectory(dir.path());
    platform::GetRandom().Seed(1);
    Words("cat\r\n");
  }
  void TearDown() override {
    doorkit::SetDoorLink(nullptr);
    platform::LocalKeyboard().ClearSources();
    platform::LocalKeyboard().Flush();
    platform::SetProgramDirectory(std::nullopt);
    for (const char* name : {"RA", "PB", "PROBOARD", "IMPACT", "DOOR_LINK"}) unsetenv(name);
  }

  void Words(const std::string& data) { dir.Write("KEYFRAY.DAT", data); }

  // Drop files for a caller; args after the program name; DoorInit and the port.
  void Start(std::vector<std::string> args, std::string_view name = "Jane Caller") {
    doorkit::ExitInfoRecord r;
    r.setUserName(name);
    r.setUserLocation("Lakeside");
    r.setSecurityLevel(100);
    r.setTimeLeft(60);
    r.setMinutesUsed(10);
    ASSERT_TRUE(doorkit::WriteExitInfoFile(dir / "EXITINFO.BBS", r));
    dir.Write("DORINFO1.DEF", "BOARD\r\nSYSOP\r\nNAME\r\nCOM1\r\n");
    setenv("RA", "/bbs/ra", 1);
    args.insert(args.begin(), dir.path() + "/keyfray");
    args.push_back("/D:" + dir.path());
    doorkit::SetDoorArguments(args);
    doorkit::DoorInit();
    if (doorkit::Door().localMode) doorkit::Door().comPort = 3;
    doorkit::DoorOpenPort();
    Sent();
    link.sent.clear();
  }
  void StartCaller() { Start({}); }
  void StartLocal() { Start({"/P:0"}); }

  template <typename Fn>
  int ExitCodeOf(Fn fn) { return testing_support::ExitCodeOf(fn); }

  std::string Sent() {
    platform::FlushOutputs();
    return link.sent;
  }
  static std::size_t Count(const std::string& haystack, const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t p = haystack.find(needle); p != std::string::npos; p = haystack.find(needle, p + 1)) ++n;
    return n;
  }
  std::string Row(int row) { return platform::LocalScreen().RowText(row); }
  std::uint64_t NowUs() { return clock.MonotonicUs(); }

  platform::VirtualClock clock;
  platform::ScopedClock scopedClock{clock};
  platform::ScriptedKeys keys;
  platform::MemoryLink link;
  testing_support::TempDir dir;
};

}  // namespace game_test
