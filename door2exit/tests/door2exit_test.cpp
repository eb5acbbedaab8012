// door2exit: the number rule, the record it writes, and the program on disk.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "common/le.h"
#include "door2exit/door2exit.h"
#include "testing/temp_dir.h"

using namespace door2exit;
using testing_support::TempDir;

TEST(DoorSysNumber, WholeLineMustBeTheNumber) {
  struct Case {
    const char* line;
    std::int32_t value;
  } cases[] = {
      {"57600", 57600},
      {"  38400", 38400},
      {"38400 ", 0},
      {"+12", 12},
      {"-12", -12},
      {"$1F", 31},
      {"$ff", 255},
      {"-$10", -16},
      {"$", 0},
      {"-", 0},
      {"", 0},
      {"12a", 0},
      {"abc", 0},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", 0},
      {"99999999999999999999", 0},
      {"\t7", 7},
      {"1 2", 0},
  };
  for (auto c : cases) EXPECT_EQ(DoorSysNumber(c.line), c.value) << '"' << c.line << '"';
}

namespace {
std::string DoorSys(int lineCount, std::map<int, std::string> values) {
  std::string text;
  for (int n = 1; n <= lineCount; ++n) text += (values.contains(n) ? values[n] : "x" + std::to_string(n)) + "\r\n";
  return text;
}
std::span<const std::uint8_t> Bytes(const doorkit::ExitInfoRecord& r) { return r.bytes; }
}  // namespace

TEST(ConvertDoorSys, FieldsAsTheDoorReadsThem) {
  struct Case {
    int lineCount;
    std::map<int, std::string> values;
    std::uint16_t baud, security, minutesUsed;
    std::string name, location;
  } cases[] = {
      {52,
       {{2, "38400"}, {10, "Jane Caller"}, {11, "Springfield"}, {15, "100"}, {19, "60"}},
       38400,
       100,
       939,
       "Jane Caller",
       "Springfield"},
      {52, {{2, "115200"}, {15, "$20"}, {19, "1000"}}, 49664, 32, 65535, "x10", "x11"},
      {52,
       {{2, "38400 "}, {10, std::string(40, 'N')}, {11, std::string(30, 'L')}, {19, "-1"}},
       0,
       0,
       1000,
       std::string(35, 'N'),
       std::string(25, 'L')},
      {12, {{2, "2400"}}, 2400, 0, 999, "x10", "x11"},
  };
  for (const auto& c : cases) {
    auto record = ConvertDoorSys(ParseDoorSys(DoorSys(c.lineCount, c.values)));
    EXPECT_EQ(record.baudRate(), c.baud);
    EXPECT_EQ(record.securityLevel(), c.security);
    EXPECT_EQ(record.minutesUsed(), c.minutesUsed);
    EXPECT_EQ(record.timeLeft(), 999);
    EXPECT_EQ(record.userName(), c.name);
    EXPECT_EQ(record.userLocation(), c.location);
    // Every byte outside the six fields is zero, and so is the rest of each string field.
    auto b = Bytes(record);
    for (std::size_t i = 0; i < doorkit::kExitInfoSize; ++i) {
      bool inField = i < 2 || (i >= 241 && i < 241 + 1 + c.name.size()) ||
                     (i >= 277 && i < 277 + 1 + c.location.size()) || i == 691 || i == 692 || i == 721 || i == 722 ||
                     i == 1293 || i == 1294;
      if (!inField) {
        ASSERT_EQ(b[i], 0) << "offset " << i;
      }
    }
  }
}

namespace {
// Runs door2exit in dir with args; its output goes to out.txt in dir.
int RunIn(const std::string& dir, const std::string& args = "") {
  std::string cmd = "cd '" + dir + "' && " DOOR2EXIT_BINARY " " + args + " </dev/null >out.txt 2>&1";
  int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
}  // namespace

TEST(Door2ExitProgram, MissingDoorSysWritesNothing) {
  TempDir dir;
  EXPECT_EQ(RunIn(dir.path()), 0);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"out.txt"}));
  EXPECT_EQ(dir.Read("out.txt"), "");
}

TEST(Door2ExitProgram, RunningTwiceLeavesOneRecordWhateverTheLetterCase) {
  struct Case {
    std::string doorSys, existing, expectedOut;
  } cases[] = {
      {"door.sys", "", "exitinfo.bbs"},
      {"DOOR.SYS", "", "exitinfo.bbs"},
      {"Door.Sys", "EXITINFO.BBS", "EXITINFO.BBS"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write(c.doorSys, DoorSys(52, {{10, "Sam"}, {19, "45"}}));
    if (!c.existing.empty()) dir.Write(c.existing, std::string(5000, 'z'));
    EXPECT_EQ(RunIn(dir.path()), 0);
    EXPECT_EQ(RunIn(dir.path()), 0);
    std::string out = dir.Read(c.expectedOut);
    ASSERT_EQ(out.size(), doorkit::kExitInfoSize) << c.doorSys;
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{c.doorSys, c.expectedOut, "out.txt"}));
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(out.data()), out.size());
    EXPECT_EQ(common::GetU16(bytes, 721), 954);
    EXPECT_EQ(out.substr(241, 4), "\x03Sam");
  }
}

TEST(Door2ExitProgram, ADirectoryOnTheCommandLineIsWhereItWorks) {
  TempDir dir;
  std::filesystem::create_directories(dir / "node1");
  dir.Write("node1/DOOR.SYS", DoorSys(52, {{10, "Sam"}, {19, "45"}}));
  dir.Write("door.sys", DoorSys(52, {{10, "Not me"}}));
  EXPECT_EQ(RunIn(dir.path(), "node1"), 0);
  EXPECT_EQ(Names(dir / "node1"), (std::vector<std::string>{"DOOR.SYS", "exitinfo.bbs"}));
  EXPECT_EQ(dir.Read("node1/exitinfo.bbs").substr(241, 4), "\x03Sam");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"door.sys", "node1", "out.txt"})) << "nothing written here";
  EXPECT_EQ(dir.Read("out.txt"), "");
  // Absolute, and a directory without DOOR.SYS: nothing happens.
  EXPECT_EQ(RunIn(dir.path(), "'" + dir / "node1" + "'"), 0);
  std::filesystem::create_directories(dir / "node2");
  EXPECT_EQ(RunIn(dir.path(), "node2"), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir / "node2"));
}

TEST(Door2ExitProgram, HelpNamesTheProgram) {
  TempDir dir;
  dir.Write("door.sys", DoorSys(52, {}));
  EXPECT_EQ(RunIn(dir.path(), "--help"), 0);
  EXPECT_EQ(dir.Read("out.txt"), kHelp);
  EXPECT_EQ(dir.Read("out.txt").rfind("usage: door2exit [DIR]\n", 0), 0u);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"door.sys", "out.txt"})) << "help converts nothing";
}
