// The ends of the door: DoorDone, DoorHalt and the exit report with its codes.
#include <cerrno>

#include "doorkit/tests/door_fixture.h"
#include "platform/host/files.h"

using namespace doorkit;
using namespace doorkit_test;

namespace {

// Covers the ways a door ends. Errors, exits and halts run inside RunMain or ExitCodeOf, which
// hand back the exit code so that the local screen can be checked afterwards; the report tests
// call ExitReportInit first. The DoorDone tests start a session from drop files and compare the
// record before and after. Two plain tests check the text left on the sysop's terminal and the
// choice of shell.
class Exit : public DoorTest {};

TEST_F(Exit, RunTimeErrorsAreReportedOnTheLocalScreen) {
  // The rows cover the DOS, I/O, critical and fatal categories and the halt by the user. A code
  // without a text of its own, such as 7, leaves the parentheses empty.
  struct Case {
    int code;
    std::string detail;
  } cases[] = {
      {201, "   Fatal Error (Range check error)"},
      {7, "   DOS Error ()"},
      {2, "   DOS Error (File not found)"},
      {101, "   I/O Error (Disk write error)"},
      {150, "   Critical Error (Disk is write-protected)"},
      {255, "   Program Halted By User ()"},
  };
  ExitReportInit();
  for (const Case& c : cases) {
    // A coloured cell far from the report's lines shows whether the report clears the screen
    // first.
    platform::LocalScreen().SetCell(40, 20, platform::Cell{'x', 0x4F});
    // The address is shown as two 16-bit halves: 0x12AB34CD becomes 12AB:34CD.
    int code = platform::RunMain([&] { throw platform::RunError{c.code, 0x12AB34CDu}; });
    // The program ends with 1 whatever the error was; the error's own number appears on row 3.
    EXPECT_EQ(code, 1) << c.code;
    EXPECT_EQ(Trimmed(Row(1)), " \376 Error! Runtime error occurred!");
    EXPECT_EQ(Trimmed(Row(2)), c.detail);
    EXPECT_EQ(Trimmed(Row(3)), "   Code = #" + std::to_string(c.code) + "  Address = 12AB:34CD");
    // The marker in column 2 has its own colour, the heading after it is bright, and the detail
    // lines are in plain 0x07.
    EXPECT_EQ(platform::LocalScreen().GetCell(2, 1).attr, 0x03);
    EXPECT_EQ(platform::LocalScreen().GetCell(5, 1).attr, 0x0F);
    EXPECT_EQ(platform::LocalScreen().GetCell(4, 2).attr, 0x07);
    EXPECT_EQ(platform::LocalScreen().GetCell(40, 20), (platform::Cell{' ', 0x07}));
  }
}

TEST_F(Exit, AFileErrorNamesTheFileAndTheReason) {
  ExitReportInit();
  // The errno value appears twice: as a DOS error text on row 2, and in the system's own words
  // after the file name on row 4.
  int code = platform::RunMain([] { platform::RaiseFileError("/bbs/keyfray/keyfray.log", EACCES, true); });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(Trimmed(Row(2)), "   DOS Error (File access denied)");
  EXPECT_EQ(Trimmed(Row(4)), "   File = /bbs/keyfray/keyfray.log: Permission denied");
}

TEST_F(Exit, TheRequestedCodeReachesTheBoard) {
  ExitReportInit();
  // A requested code passes through unchanged, while a run-time error comes out as 1.
  for (int requested : {0, 1, 2, 7, 8}) {
    EXPECT_EQ(platform::RunMain([&] { platform::ExitProgram(requested); }), requested);
  }
  EXPECT_EQ(platform::RunMain([] {}), 0);
  EXPECT_EQ(platform::RunMain([] { DoorHalt(8, "INVALID COMPORT"); }), 8);
}

TEST_F(Exit, AnErrorWithoutACategoryKeepsItsOwnReport) {
  ExitReportInit();
  // Code 1 belongs to no category, so the door's report must neither clear the screen nor write to
  // it. The mark in the first cell shows that.
  platform::LocalScreen().SetCell(1, 1, platform::Cell{'k', 0x07});
  EXPECT_EQ(platform::RunMain([] { throw platform::RunError{1, 0}; }), 1);
  EXPECT_EQ(platform::LocalScreen().GetCell(1, 1).ch, 'k');
}

TEST_F(Exit, RunErrorTextsAndCategories) {
  EXPECT_EQ(RunErrorText(203), "Heap overflow error");
  EXPECT_EQ(RunErrorText(214), "Collection overflow error");
  EXPECT_EQ(RunErrorText(7), "");
  // 99, 149, 199 and 254 are the last codes of their categories; 1 and 256 lie outside them.
  EXPECT_EQ(RunErrorCategory(99), "DOS Error");
  EXPECT_EQ(RunErrorCategory(149), "I/O Error");
  EXPECT_EQ(RunErrorCategory(199), "Critical Error");
  EXPECT_EQ(RunErrorCategory(254), "Fatal Error");
  EXPECT_EQ(RunErrorCategory(1), "");
  EXPECT_EQ(RunErrorCategory(256), "");
}

TEST_F(Exit, HaltClearsTheWholeScreenAndShowsItsLine) {
  platform::LocalScreen().SetMode(50);
  platform::LocalScreen().Fill(1, 1, 80, 50, platform::Cell{'#', 0x1E});
  // The window ends at row 24 while the screen has 50 rows. The halt has to clear past the window,
  // which the cells in rows 30 and 50 check.
  platform::LocalScreen().SetWindow(1, 1, 80, 24);
  EXPECT_EQ(ExitCodeOf([] { DoorHalt(2, "No BBS system detected"); }), 2);
  EXPECT_EQ(Trimmed(Row(1)), " \376 No BBS system detected");
  EXPECT_EQ(platform::LocalScreen().GetCell(2, 1).attr, 0x03);
  EXPECT_EQ(platform::LocalScreen().GetCell(4, 1).attr, 0x0F);
  EXPECT_EQ(platform::LocalScreen().GetCell(80, 50), (platform::Cell{' ', 0x07}));
  EXPECT_EQ(platform::LocalScreen().GetCell(1, 30), (platform::Cell{' ', 0x07}));
}

TEST_F(Exit, DoneWritesTheRecordBackAndClearsTheStatusRow) {
  StartCaller(30);
  // 61 seconds count as one minute: the time left goes from 30 to 29 and the minutes used from 10
  // to 11.
  clock.Advance(61 * kSecond);
  SessionWatch();
  DoorDone();
  EXPECT_EQ(platform::LocalScreen().GetCell(1, 25), (platform::Cell{' ', 0x07}));
  EXPECT_EQ(link.deactivations, 1);
  ExitInfoRecord back = WrittenBack();
  EXPECT_EQ(back.timeLeft(), 29);
  EXPECT_EQ(back.minutesUsed(), 11);
  // Every other byte as it was read.
  ExitInfoRecord expected = Record("Jane Caller", 29);
  expected.setMinutesUsed(11);
  EXPECT_EQ(back.bytes, expected.bytes);
  DoorDone();  // again, as around the shell
  // The clock has not moved since the first call, so the second must not charge another minute.
  EXPECT_EQ(WrittenBack().bytes, expected.bytes);
}

TEST_F(Exit, DoneInTestModeLeavesTheRecordAlone) {
  WriteDropFiles(30);
  // The door is started without a /D: path, so the drop files have to be in the current directory.
  testing_support::ScopedCwd cwd(dir.path());
  ASSERT_EQ(Start({"!"}), -1);
  const std::string before = dir.Read("EXITINFO.BBS");
  DoorDone();
  EXPECT_EQ(dir.Read("EXITINFO.BBS"), before);
  EXPECT_EQ(link.deactivations, 0);
}

// What stays on the sysop's terminal after the door lets go of it.
TEST(ExitScreen, IsTheLastBlockOfNonBlankRows) {
  platform::TextScreen s;
  auto put = [&](int row, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i)
      s.SetCell(static_cast<int>(i) + 1, row, platform::Cell{static_cast<std::uint8_t>(text[i]), 7});
  };
  EXPECT_EQ(FinalScreenText(s, kExitScreenRows), "");
  put(2, "menu");
  put(20, "Runtime error 204");
  put(21, "at 0000:1234 \xB0");
  // Blank rows separate the menu in row 2 from the block at the bottom, so it is left out. Byte
  // 0xB0 comes out as the UTF-8 form of the same shade character.
  EXPECT_EQ(FinalScreenText(s, kExitScreenRows), "Runtime error 204\nat 0000:1234 \xE2\x96\x91\n");
  // The limit counts from the bottom, so one row keeps the last line.
  EXPECT_EQ(FinalScreenText(s, 1), "at 0000:1234 \xE2\x96\x91\n");
  EXPECT_EQ(FinalScreenText(s, 0), "");
}

TEST(ShellProgram, IsComspecThenShellThenBinSh) {
  // nullptr stands for an unset variable and "" for one set to nothing; either way the next choice
  // is taken.
  struct Case {
    const char* comspec;
    const char* shell;
    const char* program;
  } cases[] = {
      {"/bbs/bin/dosshell", "/bin/bash", "/bbs/bin/dosshell"},
      {"", "/bin/bash", "/bin/bash"},
      {nullptr, "/bin/zsh", "/bin/zsh"},
      {nullptr, "", "/bin/sh"},
      {nullptr, nullptr, "/bin/sh"},
  };
  // The environment belongs to the whole test process, so SHELL is put back at the end.
  const std::optional<std::string> savedShell = platform::GetEnv("SHELL");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    if (c.comspec) setenv("COMSPEC", c.comspec, 1);
    else unsetenv("COMSPEC");
    if (c.shell) setenv("SHELL", c.shell, 1);
    else unsetenv("SHELL");
    EXPECT_EQ(ShellProgram(), c.program);
  }
  unsetenv("COMSPEC");
  if (savedShell) setenv("SHELL", savedShell->c_str(), 1);
  else unsetenv("SHELL");
}

}  // namespace
