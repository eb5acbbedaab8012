// The ends of the door: DoorDone, DoorHalt and the exit report with its codes.
#include <cerrno>

#include "doorkit/tests/door_fixture.h"

using namespace doorkit;
using namespace doorkit_test;

namespace {

class Exit : public DoorTest {};

TEST_F(Exit, RunTimeErrorsAreReportedOnTheLocalScreen) {
  struct Case { int code; std::string detail; } cases[] = {
      {201, "   Fatal Error (Range check error)"},
      {7, "   DOS Error ()"},
      {2, "   DOS Error (File not found)"},
      {101, "   I/O Error (Disk write error)"},
      {150, "   Critical Error (Disk is write-protected)"},
      {255, "   Program Halted By User ()"},
  };
  ExitReportInit();
  for (const Case& c : cases) {
    platform::LocalScreen().SetCell(40, 20, platform::Cell{'x', 0x4F});
    int code = platform::RunMain([&] { throw platform::RunError{c.code, 0x12AB34CDu}; });
    EXPECT_EQ(code, 1) << c.code;
    EXPECT_EQ(Trimmed(Row(1)), " \376 Error! Runtime error occurred!");
    EXPECT_EQ(Trimmed(Row(2)), c.detail);
    EXPECT_EQ(Trimmed(Row(3)), "   Code = #" + std::to_string(c.code) + "  Address = 12AB:34CD");
    EXPECT_EQ(platform::LocalScreen().GetCell(2, 1).attr, 0x03);
    EXPECT_EQ(platform::LocalScreen().GetCell(5, 1).attr, 0x0F);
    EXPECT_EQ(platform::LocalScreen().GetCell(4, 2).attr, 0x07);
    EXPECT_EQ(platform::LocalScreen().GetCell(40, 20), (platform::Cell{' ', 0x07}));
  }
}

TEST_F(Exit, AFileErrorNamesTheFileAndTheReason) {
  ExitReportInit();
  int code = platform::RunMain([] { platform::RaiseFileError("/bbs/keyfray/keyfray.log", EACCES, true); });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(Trimmed(Row(2)), "   DOS Error (File access denied)");
  EXPECT_EQ(Trimmed(Row(4)), "   File = /bbs/keyfray/keyfray.log: Permission denied");
}

TEST_F(Exit, TheRequestedCodeReachesTheBoard) {
  ExitReportInit();
  for (int requested : {0, 1, 2, 7, 8}) {
    EXPECT_EQ(platform::RunMain([&] { platform::ExitProgram(requested); }), requested);
  }
  EXPECT_EQ(platform::RunMain([] {}), 0);
  EXPECT_EQ(platform::RunMain([] { DoorHalt(8, "INVALID COMPORT"); }), 8);
}

TEST_F(Exit, AnErrorWithoutACategoryKeepsItsOwnReport) {
  ExitReportInit();
  platform::LocalScreen().SetCell(1, 1, platform::Cell{'k', 0x07});
  EXPECT_EQ(platform::RunMain([] { throw platform::RunError{1, 0}; }), 1);
  EXPECT_EQ(platform::LocalScreen().GetCell(1, 1).ch, 'k');
}

TEST_F(Exit, RunErrorTextsAndCategories) {
  EXPECT_EQ(RunErrorText(203), "Heap overflow error");
  EXPECT_EQ(RunErrorText(214), "Collection overflow error");
  EXPECT_EQ(RunErrorText(7), "");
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
  EXPECT_EQ(WrittenBack().bytes, expected.bytes);
}

TEST_F(Exit, DoneInTestModeLeavesTheRecordAlone) {
  WriteDropFiles(30);
  testing_support::ScopedCwd cwd(dir.path());
  ASSERT_EQ(Start({"!"}), -1);
  const std::string before = dir.Read("EXITINFO.BBS");
  DoorDone();
  EXPECT_EQ(dir.Read("EXITINFO.BBS"), before);
  EXPECT_EQ(link.deactivations, 0);
}

}  // namespace
