// Start-up: command line, drop files, environment and the link, as one table.
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "doorkit/tests/door_fixture.h"

using namespace doorkit;
using namespace doorkit_test;

namespace {

// Starts the door with many command lines, drop files and environment settings, then checks either
// the exit code and the message on the local screen or the session that results. Start gives -1
// when start-up succeeded and the exit code otherwise. The session, the environment and the link
// outlive a single start, so the table tests reset the session and set up the rest before each
// case, and read Door() only afterwards. The first fixture covers options, board variables and
// messages; the second builds drop files in several formats and checks which one is chosen.
class Startup : public DoorTest {};

// The defaults describe a plain start on node 1 with a board variable and a driver, so a case
// names only what differs from that. When exitCode is not -1, only the exit code and haltText are
// compared.
struct StartCase {
  std::vector<std::string> args{};  // "$D" is replaced by the drop directory
  bool bbsVariable = true;
  bool driverPresent = true;
  int exitCode = -1;       // -1: DoorInit returned
  std::string haltText{};  // the line DoorHalt shows
  int node = 1;
  bool testMode = false, localMode = false, timerOff = false, portGiven = false;
  // Counted from zero: COM3 in a drop file gives 2 and /P:2 gives 1. It stays 0 for a local start,
  // so localMode has to be checked along with it.
  int comPort = 0;
  std::string userName = "Jane Caller";
};

TEST_F(Startup, CommandLineCases) {
  // Drop files for nodes 1, 3 and 12 in the scratch directory, which is also
  // the current directory (no /D: means the current directory).
  WriteDropFiles();
  // The fourth line names the port. COM3 differs from the default, so a comPort of 2 shows that
  // node 3 read its own file.
  dir.Write("DORINFO3.DEF", "A\r\nB\r\nC\r\nCOM3\r\n");
  // COM0 means a local session, so node 12 must start in local mode without /P:0. The lower-case
  // name also checks that letter case does not matter.
  dir.Write("dorinfo12.def", "A\r\nB\r\nC\r\nCOM0\r\n");
  testing_support::ScopedCwd cwd(dir.path());
  // Some rows fix precedence. "!" alone gives the test mode, which needs neither board nor driver,
  // but after "3" it has no effect. A bad port is reported before a bad node, and a missing driver
  // before a missing board; /P:0 needs no driver, so there the board check is the one that fails.
  const StartCase cases[] = {
      {.args = {}},
      {.args = {"3"}, .node = 3, .comPort = 2},
      {.args = {"  3"}, .node = 3, .comPort = 2},
      {.args = {"/N:300"}, .exitCode = 8, .haltText = "INVALID NODE NUMBER!"},
      {.args = {"-N=12"}, .node = 12, .localMode = true},
      {.args = {"!"},
       .bbsVariable = false,
       .driverPresent = false,
       .testMode = true,
       .localMode = true,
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
      {.args = {},
       .bbsVariable = false,
       .driverPresent = false,
       .exitCode = 8,
       .haltText = "FOSSIL driver not detected"},
      {.args = {"/P:0"},
       .bbsVariable = false,
       .driverPresent = false,
       .exitCode = 2,
       .haltText = "No BBS system detected"},
      {.args = {}, .bbsVariable = false, .exitCode = 2, .haltText = "No BBS system detected"},
  };
  for (const StartCase& c : cases) {
    std::string label;
    std::vector<std::string> args;
    for (std::string a : c.args) {
      // Replaces the two characters of "$D" where they stand, so the path can follow "/D" directly
      // or after a colon.
      if (auto at = a.find("$D"); at != std::string::npos) a.replace(at, 2, dir.path());
      // The label holds the expanded arguments. It names the case in a failure and is used again
      // below to pick out the cases that begin with /D.
      label += a + " ";
      args.push_back(a);
    }
    SCOPED_TRACE("arguments: " + label);
    ResetDoorSession();
    // Removed first, so that a case without the board variable does not inherit it from the case
    // before.
    unsetenv("RA");
    if (c.bbsVariable) setenv("RA", "/bbs/ra", 1);
    link.driverPresent = c.driverPresent;
    // The counter belongs to the link, which is kept between cases; without this the count of
    // activations below would add up.
    link.activations = 0;
    int code = Start(args);
    EXPECT_EQ(code, c.exitCode);
    // A halted start leaves its message on row 1 and no finished session, so the field checks are
    // skipped.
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
    // A local session must leave the link alone, and a remote one must activate it exactly once.
    EXPECT_EQ(link.activations, c.localMode ? 0 : 1);
    EXPECT_TRUE(s.doorReady);
    EXPECT_EQ(s.screenLines, 25);
    // The test mode makes up its own user with 20 minutes and none used. Other starts must have
    // found the board, with a slash added to the path from RA.
    if (c.testMode) {
      EXPECT_EQ(s.timeLeft(), 20);
      EXPECT_EQ(s.minutesUsed(), 0);
      EXPECT_EQ(s.userLocation(), "SomeWhere");
    } else {
      EXPECT_EQ(s.bbsType, 1);
      EXPECT_EQ(s.bbsPath, "/bbs/ra/");
    }
    // Three spellings reach this point: without a colon, with a trailing slash and with a trailing
    // backslash. Each must end up as the same path with one slash.
    if (label.rfind("/D", 0) == 0) {
      EXPECT_EQ(s.dropPath, dir.path() + "/");
    }
  }
}

TEST_F(Startup, HelpShowsTheUsageScreenAndEndsWithZero) {
  struct Case {
    const char* help;
    int rows;
  } cases[] = {{"?", 25}, {"-?", 25}, {"/?", 50}};
  for (const Case& c : cases) {
    const char* help = c.help;
    ResetDoorSession();
    // The mode has to be set before the start, because the usage text depends on the number of
    // rows.
    platform::LocalScreen().SetMode(c.rows);
    EXPECT_EQ(Start({help}), 0);
    std::string screen;
    // Rows are joined with line ends so that the searches below can match whole lines and, for
    // /24, the order of neighbouring lines.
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
    // The usage is for whoever typed the command, so nothing may go to a caller.
    EXPECT_TRUE(link.sent.empty());
    // The logo fills the first ten rows.
    EXPECT_NE(Trimmed(Row(3)), "");
    // The mask keeps the foreground colour only; 8 is dark grey.
    EXPECT_EQ(platform::LocalScreen().GetCell(1, 12).attr & 0x0F, 8);
  }
}

TEST_F(Startup, BoardVariablesLaterOnesWin) {
  WriteDropFiles();
  setenv("RA", "/bbs/ra", 1);
  // RA is still set here, so type 2 shows that PROBOARD overrides it; IMPACT then overrides both.
  // The path already ends in a slash and must not get a second one.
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
    // The 25 lines are a 24-row window for the door plus the status bar on row 25. Rows 26 to 50
    // are left alone.
    EXPECT_EQ(Door().screenLines, 25);
    EXPECT_EQ(platform::LocalScreen().windowBottom(), 24);
    // A marker below the window: if the clear or the scrolling reached past row 24, it would be
    // erased or moved.
    platform::LocalScreen().SetCell(1, 30, platform::Cell{'#', 0x07});
    DoorClrScr();
    DoorWrite(std::string(30, '\n'));  // scrolls the window only
    EXPECT_EQ(platform::LocalScreen().GetCell(1, 30).ch, '#');
    EXPECT_EQ(platform::LocalScreen().GetCell(1, 25).ch, 219);  // the bar on row 25
  }
  // Without the option the door takes the full height, and the ANSI side must agree on 50 rows.
  ResetDoorSession();
  platform::LocalScreen().SetMode(50);
  ASSERT_EQ(Start({"/D:" + dir.path()}), -1);
  EXPECT_EQ(Door().screenLines, 50);
  EXPECT_EQ(Ansi().rows, 50);
}

TEST_F(Startup, LinkDescriptionComesFromTheOptionThenTheEnvironmentThenThePort) {
  // The sources are added from the weakest to the strongest, each while the earlier ones are still
  // set, so every step shows one overriding the other. Port 1, counted from zero, is ttyS1.
  Door().comPort = 1;
  EXPECT_EQ(DoorLinkDescription(), "tty:/dev/ttyS1");
  setenv("DOOR_LINK", "stdio,telnet", 1);
  EXPECT_EQ(DoorLinkDescription(), "stdio,telnet");
  Door().linkDescription = "fd:5";
  EXPECT_EQ(DoorLinkDescription(), "fd:5");
}

TEST_F(Startup, MessagesAndTheUsageNameTheProgram) {
  // Unset, the program's name is the file name it was started by.
  SetDoorProgramName("");
  SetDoorArguments({"/usr/local/bbs/doors/mydoor.bin"});
  EXPECT_EQ(DoorProgramName(), "mydoor.bin");
  // With no arguments at all there is no file name to take, so a fixed name is used.
  SetDoorArguments(std::vector<std::string>{});
  EXPECT_EQ(DoorProgramName(), "door");

  // Set, the kit's messages on standard error begin with it.
  SetDoorProgramName("mydoor");
  WriteDropFiles();
  setenv("RA", "/bbs/ra", 1);
  // Takes away the test's link, so the start has to open one from /L:. "com9" is not a description
  // it can open, which gives exit code 8 and the message to check.
  SetDoorLink(nullptr);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Start({"/D:" + dir.path(), "/L:com9"}), 8);
  const std::string log = ::testing::internal::GetCapturedStderr();
  // Searching backwards from position 0 can match only at the very start, so this tests a prefix.
  EXPECT_EQ(log.rfind("mydoor: link \"com9\": ", 0), 0u) << log;

  // The usage shows the name it was started by, else the program's own.
  ResetDoorSession();
  // With no arguments, the usage has to fall back on the name set above.
  SetDoorArguments(std::vector<std::string>{});
  EXPECT_EQ(ExitCodeOf([] { ShowUsage(); }), 0);
  std::string screen;
  for (int row = 1; row <= platform::LocalScreen().rows(); ++row) screen += Trimmed(Row(row)) + "\n";
  EXPECT_NE(screen.find("  \376 Usage   : mydoor [options]\n"), std::string::npos) << screen;
  // The name is shared by the whole program; left set, it would show up in later tests.
  SetDoorProgramName("");
}

TEST_F(Startup, OptionPresentIgnoresCaseAndOneLeadingMark) {
  // One mark is taken off each argument: "-t" matches "T", while "--x" becomes "-x" and so does
  // not match "x". The first entry is the program's own name and is not an option.
  SetDoorArguments({"keyfray", "3", "-t", "/Foo", "--x"});
  EXPECT_TRUE(OptionPresent("T"));
  EXPECT_TRUE(OptionPresent("foo"));
  EXPECT_TRUE(OptionPresent("3"));
  EXPECT_TRUE(OptionPresent("-x"));
  EXPECT_FALSE(OptionPresent("x"));
  EXPECT_FALSE(OptionPresent("keyfray"));
}

}  // namespace

namespace {

using doorkit_test::DoorTest;

// Builds drop files as text for the cases below. The values differ from format to format, so the
// name, node, time and security level a session ends up with show which file was read.
class DropStart : public DoorTest {
 protected:
  // A DOOR32.SYS as boards write it (LF line ends, as Synchronet's native doors get).
  static std::string Door32(int comm, long handle, int node = 2, const char* realName = "Joe Real") {
    // The tests read back the real name, then the handle that replaces it when empty, the security
    // level 55, the 42 minutes and, last, the node. The first two lines choose the link: 0 gives
    // stdio, 2 with a handle gives that descriptor with telnet.
    return std::to_string(comm) + "\n" + std::to_string(handle) + "\n38400\nTest Board 1.0\n7\n" + realName +
           "\nJoeHandle\n55\n42\n1\n" + std::to_string(node) + "\n";
  }
  static std::string DoorSys() {
    std::string text;
    const char* lines[] = {"COM1:", "19200", "8", "4", "19200", "Y", "Y",        "Y",    "Y",  "Ann Smith",
                           "Oslo",  "",      "",  "",  "30",    "1", "01/01/26", "2640", "44", "GR"};
    for (const char* l : lines) text += std::string(l) + "\r\n";
    return text;
  }
  // A QuickBBS record of Synchronet: name, 60 minutes allowed, 5 used today.
  static std::string QuickBbs() {
    std::string r(kQuickBbsExitInfoSize, '\0');
    // A length byte followed by the name. The literal is split because the B of "BOB" is a hex
    // digit and would be taken into \x03. Replacing four bytes with four keeps the record's size.
    r.replace(241, 4,
              "\x03"
              "BOB");
    r[373] = 20;
    // Minutes used today and, on the next line, minutes allowed: the caller gets 60 - 5 = 55. The
    // byte set before these is the security level.
    r[387] = 5;
    r[435] = 60;
    return r;
  }
};

TEST_F(DropStart, TheDropFileChosenAndWhatItGives) {
  // A real open socket for the cases that pass a handle. Its number is not known beforehand, so
  // the expected link is built from it.
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> args;
    DropKind kind;
    std::string name;
    int node, timeLeft, security;
    std::string link;
    // Set only for the RemoteAccess record, the one kind here that needs a board variable.
    bool boardVariable = false;
  } cases[] = {
      {"DOOR32.SYS on stdio", {{"DOOR32.SYS", Door32(0, 0)}}, {}, DropKind::Door32, "Joe Real", 2, 42, 55, "stdio"},
      {"DOOR32.SYS with a socket",
       {{"door32.sys", Door32(2, pair[1])}},
       {},
       DropKind::Door32,
       "Joe Real",
       2,
       42,
       55,
       "fd:" + std::to_string(pair[1]) + ",telnet"},
      {"DOOR32.SYS socket -1 (ENiGMA on a pty)",
       {{"DOOR32.SYS", Door32(2, -1)}},
       {},
       DropKind::Door32,
       "Joe Real",
       2,
       42,
       55,
       "stdio"},
      {"DOOR32.SYS alias only",
       {{"DOOR32.SYS", Door32(0, 0, 2, "")}},
       {},
       DropKind::Door32,
       "JoeHandle",
       2,
       42,
       55,
       "stdio"},
      {"the node on the command line wins",
       {{"DOOR32.SYS", Door32(0, 0)}},
       {"/N:9"},
       DropKind::Door32,
       "Joe Real",
       9,
       42,
       55,
       "stdio"},
      {"/L: wins over the drop file",
       {{"DOOR32.SYS", Door32(2, pair[1])}},
       {"/L:fd:3"},
       DropKind::Door32,
       "Joe Real",
       2,
       42,
       55,
       "fd:3"},
      {"DOOR.SYS", {{"DOOR.SYS", DoorSys()}}, {}, DropKind::DoorSys, "Ann Smith", 4, 44, 30, "stdio"},
      {"DOOR32.SYS before DOOR.SYS",
       {{"DOOR.SYS", DoorSys()}, {"DOOR32.SYS", Door32(0, 0)}},
       {},
       DropKind::Door32,
       "Joe Real",
       2,
       42,
       55,
       "stdio"},
      {"/F: names the file",
       {{"DOOR.SYS", DoorSys()}, {"DOOR32.SYS", Door32(0, 0)}},
       {"/F:$D/door.sys"},
       DropKind::DoorSys,
       "Ann Smith",
       4,
       44,
       30,
       "stdio"},
      {"/F: a bare name in /D:",
       {{"DOOR.SYS", DoorSys()}, {"DOOR32.SYS", Door32(0, 0)}},
       {"/F:DOOR.SYS"},
       DropKind::DoorSys,
       "Ann Smith",
       4,
       44,
       30,
       "stdio"},
      {"EXITINFO.BBS first",
       {{"DOOR32.SYS", Door32(0, 0)}, {"DORINFO1.DEF", "B\r\nS\r\nO\r\nCOM1\r\n"}, {"EXITINFO.BBS", ""}},
       {},
       DropKind::ExitInfo,
       "Jane Caller",
       1,
       30,
       100,
       "tty:/dev/ttyS0",
       true},
      {"Synchronet node 10: DORINFOA.DEF and QuickBBS",
       {{"DORINFOA.DEF", "B\r\nS\r\nO\r\nCOM0\r\n"}, {"EXITINFO.BBS", QuickBbs()}},
       {"/N:10"},
       DropKind::QuickBbs,
       "BOB",
       10,
       55,
       20,
       "tty:/dev/ttyS0"},
      {"/F: DORINFOA.DEF",
       {{"dorinfoa.def", "B\r\nS\r\nO\r\nCOM2\r\n"}, {"EXITINFO.BBS", QuickBbs()}},
       {"/F:$D/DORINFOA.DEF", "/N:10"},
       DropKind::QuickBbs,
       "BOB",
       10,
       55,
       20,
       "tty:/dev/ttyS1"},
      {"/F: a DORINFO file alone (Mystic)",
       {{"DORINFO1.DEF",
         "MY BBS\r\nS\r\nO\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nJOE\r\nCALLER\r\nDALLAS\r\n1\r\n60\r\n45\r\n"}},
       {"/F:$D/DORINFO1.DEF"},
       DropKind::Dorinfo,
       "JOE CALLER",
       1,
       45,
       60,
       "tty:/dev/ttyS0"},
      {"/GUEST", {}, {"/GUEST"}, DropKind::Guest, "", 1, 30, 0, "stdio"},
      {"/GUEST:10 on node 3", {}, {"/N:3", "/guest:10"}, DropKind::Guest, "", 3, 10, 0, "stdio"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ResetDoorSession();
    // A file left from the case before could be chosen ahead of this case's own, so the directory
    // is emptied first.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove(e.path());
    for (const auto& [name, text] : c.files) {
      // An empty text stands for a RemoteAccess record, which the fixture writes in its binary
      // form with 30 minutes for Jane Caller.
      if (name == "EXITINFO.BBS" && text.empty())
        ASSERT_TRUE(WriteExitInfoFile(dir / "EXITINFO.BBS", Record("Jane Caller", 30)));
      else dir.Write(name, text);
    }
    unsetenv("RA");
    if (c.boardVariable) setenv("RA", "/bbs/ra", 1);
    // Each case gets the scratch directory through /D:, so a bare name after /F: is looked up
    // there.
    std::vector<std::string> args{"/D:" + dir.path()};
    for (std::string a : c.args) {
      if (auto at = a.find("$D"); at != std::string::npos) a.replace(at, 2, dir.path());
      args.push_back(a);
    }
    // Stops the test on a failed start, since the checks that follow read a finished session.
    ASSERT_EQ(Start(args), -1);
    const DoorSession& s = Door();
    EXPECT_EQ(s.dropKind, c.kind);
    EXPECT_EQ(s.userName(), c.name);
    EXPECT_EQ(s.nodeNumber, c.node);
    EXPECT_EQ(s.timeLeft(), c.timeLeft);
    EXPECT_EQ(s.securityLevel(), c.security);
    EXPECT_EQ(DoorLinkDescription(), c.link);
    // Only an EXITINFO.BBS is written back; the text drop files stay as the board wrote them.
    Door().setUserName("Played");
    DoorDone();
    for (const auto& [name, text] : c.files) {
      if (!text.empty() && name != "EXITINFO.BBS") {
        EXPECT_EQ(dir.Read(name), text) << name;
      }
    }
    // These kinds come without a record of their own, and ending the door must not create one.
    if (c.kind == DropKind::Door32 || c.kind == DropKind::DoorSys || c.kind == DropKind::Guest ||
        c.kind == DropKind::Dorinfo) {
      EXPECT_FALSE(dir.Exists("EXITINFO.BBS"));
    }
  }
  ::close(pair[0]);
  ::close(pair[1]);
}

TEST_F(DropStart, OptionsAndTheirMistakes) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string firstLine, secondLine;
  } cases[] = {
      {{"/GUEST", "-h"}, 0, "", ""},
      {{"--help"}, 0, "", ""},
      {{"--version"}, 0, "", ""},
      {{"/GUEST:0"}, 8, "INVALID GUEST TIME", "use /GUEST:1 to /GUEST:1440 (minutes)"},
      {{"/GUEST", "/I:x"}, 8, "INVALID INACTIVITY LIMIT", "use /I:0 (none) to /I:1440 (minutes)"},
      {{"/D:/nonexistent/node3", "/N:3", "/P:1"},
       7,
       "EXITINFO.BBS NOT FOUND!",
       "looked in /nonexistent/node3 for EXITINFO.BBS, DOOR32.SYS, DOOR.SYS; or use /F: or /GUEST"},
      {{"/D:/nonexistent/node3", "/N:3"},
       7,
       "ERROR READING DORINFO3.DEF",
       "looked in /nonexistent/node3 for EXITINFO.BBS, DOOR32.SYS, DOOR.SYS, DORINFO3.DEF, DORINFO1.DEF; or use /P:, "
       "/L:, /F: or /GUEST"},
      {{"/F:/nonexistent/DOOR32.SYS"},
       7,
       "ERROR READING DOOR32.SYS",
       "looked for /nonexistent/DOOR32.SYS; or use /GUEST"},
      {{"/F:/tmp/CHAIN.TXT"},
       7,
       "UNKNOWN DROP FILE CHAIN.TXT",
       "/F: takes DOOR32.SYS, DOOR.SYS, DORINFOx.DEF or EXITINFO.BBS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    ResetDoorSession();
    EXPECT_EQ(Start(c.args), c.exitCode);
    // Help and version have no halt message, so the exit code is all that is compared.
    if (c.firstLine.empty()) continue;
    EXPECT_EQ(Trimmed(Row(1)), " \376 " + c.firstLine);
    // The rows are joined before trimming, so a blank that falls at the wrap is kept.
    EXPECT_EQ(Trimmed(Row(2) + Row(3)), "   " + c.secondLine);  // it may wrap onto row 3
  }
  // /H: no local screen; -H too; /I: sets the limit.
  ResetDoorSession();
  ASSERT_EQ(Start({"/GUEST", "/H", "/I:7"}), -1);
  EXPECT_TRUE(Door().headless);
  EXPECT_EQ(Door().idleMinutes, 7);
  // With /H there must be no local terminal even when one is asked for directly.
  EXPECT_FALSE(StartLocalTerminal());
}

TEST_F(DropStart, TheBoardCheckBelongsToTheRemoteAccessRecordOnly) {
  unsetenv("RA");
  WriteDropFiles();
  // The drop files are complete, so the missing board variable alone causes exit code 2, with a
  // hint on row 2.
  EXPECT_EQ(Start({"/D:" + dir.path()}), 2);
  EXPECT_EQ(Trimmed(Row(2)), "   set RA, PB, PROBOARD or IMPACT (for example RA=/bbs)");
  ResetDoorSession();
  // The RemoteAccess record would be chosen first, so it has to go. With DOOR32.SYS in its place
  // the same environment starts normally.
  std::filesystem::remove(dir / "EXITINFO.BBS");
  dir.Write("DOOR32.SYS", Door32(0, 0));
  EXPECT_EQ(Start({"/D:" + dir.path()}), -1);
}

}  // namespace
