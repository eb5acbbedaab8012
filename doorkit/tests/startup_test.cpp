// Start-up: command line, drop files, environment and the link, as one table.
#include "doorkit/tests/door_fixture.h"

using namespace doorkit;
using namespace doorkit_test;

namespace {

class Startup : public DoorTest {};

struct StartCase {
  std::vector<std::string> args{};  // "$D" is replaced by the drop directory
  bool bbsVariable = true;
  bool driverPresent = true;
  int exitCode = -1;              // -1: DoorInit returned
  std::string haltText = "";      // the line DoorHalt shows
  int node = 1;
  bool testMode = false, localMode = false, timerOff = false, portGiven = false;
  int comPort = 0;
  std::string userName = "Jane Caller";
};

TEST_F(Startup, CommandLineCases) {
  // Drop files for nodes 1, 3 and 12 in the scratch directory, which is also
  // the current directory (no /D: means the current directory).
  WriteDropFiles();
  dir.Write("DORINFO3.DEF", "A\r\nB\r\nC\r\nCOM3\r\n");
  dir.Write("dorinfo12.def", "A\r\nB\r\nC\r\nCOM0\r\n");
  testing_support::ScopedCwd cwd(dir.path());
  const StartCase cases[] = {
      {.args = {}},
      {.args = {"3"}, .node = 3, .comPort = 2},
      {.args = {"  3"}, .node = 3, .comPort = 2},
      {.args = {"/N:300"}, .exitCode = 8, .haltText = "INVALID NODE NUMBER!"},
      {.args = {"-N=12"}, .node = 12, .localMode = true},
      {.args = {"!"}, .bbsVariable = false, .driverPresent = false, .testMode = true, .localMode = true,
       .userName = "SysOp"},
      {.args = {"3", "!"}, .node = 3, .comPort = 2},
      {.args = {"/P:0"}, .localMode = true, .portGiven = true},
      {.args = {"5", "/P:2"}, .node = 5, .portGiven = true, .comPort = 1},
      {.args = {"/p=4"}, .portGiven = true, .comPort = 3},
      {.args = {"/L:fd:7"}, .portGiven = true},
      {.args = {"/D$D"}},
      {.args = {"/D:$D/"}},
      {.args = {"/D:$D\\"}},
      {.args = {"t"}, .timerOff = true},
      {.args = {"/t"}, .timerOff = true},
      {.args = {"-T"}, .timerOff = true},
      {.args = {"/X:junk", "/Q"}},
      // Failures, in the order they are checked.
      {.args = {"/P:5"}, .exitCode = 8, .haltText = "INVALID COMPORT"},
      {.args = {"/N:300", "/P:9"}, .exitCode = 8, .haltText = "INVALID COMPORT"},
      {.args = {"256"}, .exitCode = 8, .haltText = "INVALID NODE NUMBER!"},
      // Node 7 has no DORINFO7.DEF: DORINFO1.DEF serves every node.
      {.args = {"7"}, .node = 7},
      {.args = {"7", "/D:/nonexistent/drop"}, .exitCode = 7, .haltText = "ERROR READING DORINFO7.DEF"},
      {.args = {"/D:/nonexistent/drop"}, .exitCode = 7, .haltText = "ERROR READING DORINFO1.DEF"},
      {.args = {"/P:1", "/D:/nonexistent/drop"}, .exitCode = 7, .haltText = "EXITINFO.BBS NOT FOUND!"},
      {.args = {}, .bbsVariable = false, .driverPresent = false, .exitCode = 8,
       .haltText = "FOSSIL driver not detected"},
      {.args = {"/P:0"}, .bbsVariable = false, .driverPresent = false, .exitCode = 2,
       .haltText = "No BBS system detected"},
      {.args = {}, .bbsVariable = false, .exitCode = 2, .haltText = "No BBS system detected"},
  };
  for (const StartCase& c : cases) {
    std::string label;
    std::vector<std::string> args;
    for (std::string a : c.args) {
      if (auto at = a.find("$D"); at != std::string::npos) a.replace(at, 2, dir.path());
      label += a + " ";
      args.push_back(a);
    }
    SCOPED_TRACE("arguments: " + label);
    ResetDoorSession();
    unsetenv("RA");
    if (c.bbsVariable) setenv("RA", "/bbs/ra", 1);
    link.driverPresent = c.driverPresent;
    link.activations = 0;
    int code = Start(args);
    EXPECT_EQ(code, c.exitCode);
    if (c.exitCode != -1) {
      EXPECT_EQ(Trimmed(Row(1)), " \376 " + c.haltText);
      continue;
    }
    const DoorSession& s = Door();
    EXPECT_EQ(s.nodeNumber, c.node);
    EXPECT_EQ(s.testMode, c.testMode);
    EXPECT_EQ(s.localMode, c.localMode);
    EXPECT_EQ(s.timerOff, c.timerOff);
    EXPECT_EQ(s.portGiven, c.portGiven);
    EXPECT_EQ(s.comPort, c.comPort);
    EXPECT_EQ(s.userName(), c.userName);
    EXPECT_EQ(link.activations, c.localMode ? 0 : 1);
    EXPECT_TRUE(s.doorReady);
    EXPECT_EQ(s.screenLines, 25);
    if (c.testMode) {
      EXPECT_EQ(s.timeLeft(), 20);
      EXPECT_EQ(s.minutesUsed(), 0);
      EXPECT_EQ(s.userLocation(), "SomeWhere");
    } else {
      EXPECT_EQ(s.bbsType, 1);
      EXPECT_EQ(s.bbsPath, "/bbs/ra/");
    }
    if (label.rfind("/D", 0) == 0) {
      EXPECT_EQ(s.dropPath, dir.path() + "/");
    }
  }
}

TEST_F(Startup, HelpShowsTheUsageScreenAndEndsWithZero) {
  struct Case { const char* help; int rows; } cases[] = {{"?", 25}, {"-?", 25}, {"/?", 50}};
  for (const Case& c : cases) {
    const char* help = c.help;
    ResetDoorSession();
    platform::LocalScreen().SetMode(c.rows);
    EXPECT_EQ(Start({help}), 0);
    std::string screen;
    for (int row = 1; row <= platform::LocalScreen().rows(); ++row) screen += Trimmed(Row(row)) + "\n";
    EXPECT_NE(screen.find("  \376 Usage   : keyfray [options]\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("              keyfray !          - local testmode\n"), std::string::npos);
    EXPECT_NE(screen.find("              /T                        - don't use internal timer\n"), std::string::npos);
    // The /24 line only on screens taller than 25 rows.
    EXPECT_EQ(screen.find("              /T                        - don't use internal timer\n"
                          "              /24                       - use 24 lines window\n\n") != std::string::npos,
              c.rows > 25);
    EXPECT_EQ(screen.find("/24") != std::string::npos, c.rows > 25);
    EXPECT_NE(screen.find("  \376 For more information, please refer to the documentation."), std::string::npos);
    EXPECT_TRUE(link.sent.empty());
    // The logo fills the first ten rows.
    EXPECT_NE(Trimmed(Row(3)), "");
    EXPECT_EQ(platform::LocalScreen().GetCell(1, 12).attr & 0x0F, 8);
  }
}

TEST_F(Startup, BoardVariablesLaterOnesWin) {
  WriteDropFiles();
  setenv("RA", "/bbs/ra", 1);
  setenv("PROBOARD", "/bbs/pb/", 1);
  ASSERT_EQ(Start({"/D:" + dir.path()}), -1);
  EXPECT_EQ(Door().bbsType, 2);
  EXPECT_EQ(Door().bbsPath, "/bbs/pb/");
  setenv("IMPACT", "/bbs/im", 1);
  ResetDoorSession();
  ASSERT_EQ(Start({"/D:" + dir.path()}), -1);
  EXPECT_EQ(Door().bbsType, 3);
}

TEST_F(Startup, TwentyFourOnATallScreenUsesTheTopTwentyFiveRows) {
  WriteDropFiles();
  setenv("RA", "/bbs/ra", 1);
  for (const char* option : {"24", "/24"}) {
    ResetDoorSession();
    platform::LocalScreen().SetMode(50);
    ASSERT_EQ(Start({"/D:" + dir.path(), option}), -1);
    EXPECT_EQ(Door().screenLines, 25);
    EXPECT_EQ(platform::LocalScreen().windowBottom(), 24);
    platform::LocalScreen().SetCell(1, 30, platform::Cell{'#', 0x07});
    DoorClrScr();
    DoorWrite(std::string(30, '\n'));  // scrolls the window only
    EXPECT_EQ(platform::LocalScreen().GetCell(1, 30).ch, '#');
    EXPECT_EQ(platform::LocalScreen().GetCell(1, 25).ch, 219);  // the bar on row 25
  }
  ResetDoorSession();
  platform::LocalScreen().SetMode(50);
  ASSERT_EQ(Start({"/D:" + dir.path()}), -1);
  EXPECT_EQ(Door().screenLines, 50);
  EXPECT_EQ(Ansi().rows, 50);
}

TEST_F(Startup, LinkDescriptionComesFromTheOptionThenTheEnvironmentThenThePort) {
  Door().comPort = 1;
  EXPECT_EQ(DoorLinkDescription(), "tty:/dev/ttyS1");
  setenv("DOOR_LINK", "stdio,telnet", 1);
  EXPECT_EQ(DoorLinkDescription(), "stdio,telnet");
  Door().linkDescription = "fd:5";
  EXPECT_EQ(DoorLinkDescription(), "fd:5");
}

TEST_F(Startup, OptionPresentIgnoresCaseAndOneLeadingMark) {
  SetDoorArguments({"keyfray", "3", "-t", "/Foo", "--x"});
  EXPECT_TRUE(OptionPresent("T"));
  EXPECT_TRUE(OptionPresent("foo"));
  EXPECT_TRUE(OptionPresent("3"));
  EXPECT_TRUE(OptionPresent("-x"));
  EXPECT_FALSE(OptionPresent("x"));
  EXPECT_FALSE(OptionPresent("keyfray"));
}

}  // namespace
