// door_fixture.h - the door kit's tests: the headless door of
// testing/door_fixture.h with drop files for a caller and DoorInit.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "doorkit/doorkit.h"
#include "platform/pc/textscreen.h"
#include "testing/door_fixture.h"

namespace doorkit_test {

inline constexpr std::uint64_t kMs = 1000;
inline constexpr std::uint64_t kSecond = 1000 * kMs;

class DoorTest : public testing_support::HeadlessDoorTest {
 protected:
  // An EXITINFO.BBS record for a caller.
  doorkit::ExitInfoRecord Record(std::string_view name, std::uint16_t timeLeft, std::uint16_t baud = 0) {
    doorkit::ExitInfoRecord r;
    r.setUserName(name);
    r.setUserLocation("Lakeside");
    r.setSecurityLevel(100);
    r.setTimeLeft(timeLeft);
    r.setMinutesUsed(10);
    r.setBaudRate(baud);
    return r;
  }
  void WriteDropFiles(std::uint16_t timeLeft = 30, std::uint16_t baud = 0, std::string_view port = "COM1") {
    ASSERT_TRUE(doorkit::WriteExitInfoFile(dir / "EXITINFO.BBS", Record("Jane Caller", timeLeft, baud)));
    dir.Write("DORINFO1.DEF", "BOARD\r\nSYSOP\r\nNAME\r\n" + std::string(port) + "\r\n");
  }
  doorkit::ExitInfoRecord WrittenBack() {
    doorkit::ExitInfoRecord r;
    EXPECT_TRUE(doorkit::ReadExitInfoFile(dir / "EXITINFO.BBS", r));
    return r;
  }

  // DoorInit with args after the program name.
  int Start(std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/local/bbs/doors/keyfray");
    doorkit::SetDoorArguments(args);
    return ExitCodeOf([] { doorkit::DoorInit(); });
  }
  // A caller connected on the link, drop files in dir, 25-line screen.
  void StartCaller(std::uint16_t timeLeft = 30, std::vector<std::string> more = {}) {
    WriteDropFiles(timeLeft);
    setenv("RA", "/bbs/ra", 1);
    std::vector<std::string> args{"/D:" + dir.path()};
    args.insert(args.end(), more.begin(), more.end());
    ASSERT_EQ(Start(args), -1);
    Sent();
    link.sent.clear();
  }
};

// Trailing blanks removed.
inline std::string Trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace doorkit_test
