// game_fixture.h - keyfray headless: the headless door of
// testing/door_fixture.h, with the game's files and drop files in the scratch
// directory that stands in for the program's directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "doorkit/doorkit.h"
#include "game/game.h"
#include "platform/host/files.h"
#include "platform/pc/textscreen.h"
#include "testing/door_fixture.h"

namespace game_test {

inline constexpr std::uint64_t kMs = 1000;

class GameTest : public testing_support::HeadlessDoorTest {
 protected:
  // The headless door, with the scratch directory as the program's own and a one-word list.
  void SetUp() override {
    HeadlessDoorTest::SetUp();
    game::ResetGameState();
    platform::SetProgramDirectory(dir.path());
    Words("cat\r\n");
  }
  void TearDown() override {
    platform::SetProgramDirectory(std::nullopt);
    HeadlessDoorTest::TearDown();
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

  static std::size_t Count(const std::string& haystack, const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t p = haystack.find(needle); p != std::string::npos; p = haystack.find(needle, p + 1)) ++n;
    return n;
  }
  std::uint64_t NowUs() { return clock.MonotonicUs(); }
};

}  // namespace game_test
