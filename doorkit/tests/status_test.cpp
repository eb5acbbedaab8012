// The status bar, and a saved screen redrawn for the caller.
#include "doorkit/tests/door_fixture.h"

using namespace doorkit;
using namespace doorkit_test;

namespace {

class Status : public DoorTest {};

TEST_F(Status, PageOneShowsTheCallerAndEndsAtColumn79) {
  struct Case {
    std::uint16_t baud;
    std::string facts;
  } cases[] = {
      {0, "sec:100  baud:local  node:1  time:30"},
      {28800, "sec:100  baud:28800  node:1  time:30"},
  };
  for (const Case& c : cases) {
    ResetDoorSession();
    WriteDropFiles(30, c.baud);
    setenv("RA", "/bbs", 1);
    ASSERT_EQ(Start({"/D:" + dir.path()}), -1);
    StatusBarDraw();
    const std::string row = Row(25);
    EXPECT_EQ(row.substr(0, 24), "\333Jane Caller of Lakeside");
    EXPECT_EQ(row.substr(79 - c.facts.size(), c.facts.size()), c.facts);
    EXPECT_EQ(row[79], ' ');
    EXPECT_EQ(platform::LocalScreen().GetCell(1, 25).attr, 0x33);
    for (int col = 2; col <= 80; ++col) EXPECT_EQ(platform::LocalScreen().GetCell(col, 25).attr, 0x3F);
    EXPECT_TRUE(link.sent.empty() || link.sent.find("Lakeside") == std::string::npos);  // never sent
  }
}

TEST_F(Status, PageTwoIsTheKeyHelp) {
  StartCaller();
  Door().statusPage = 2;
  StatusBarDraw();
  EXPECT_EQ(Trimmed(Row(25)),
            "\333"
            "1:Bar  2:Chat  3:Shell                   7:Time \030  8:Time \031  9:Exit  10:Hangup");
  StatusBarClear();
  EXPECT_EQ(platform::LocalScreen().GetCell(1, 25), (platform::Cell{' ', 0x07}));
  EXPECT_EQ(platform::LocalScreen().GetCell(80, 25), (platform::Cell{' ', 0x07}));
}

TEST_F(Status, StatusBarPutKeepsTheAttribute) {
  StartCaller();
  platform::LocalScreen().SetCell(10, 25, platform::Cell{'x', 0x4E});
  StatusBarPut(9, "ab");
  EXPECT_EQ(platform::LocalScreen().GetCell(10, 25), (platform::Cell{'b', 0x4E}));
}

// A screen with colours the redraw must get right: changes of foreground
// only, background only, both, bright and blinking cells, trailing blanks.
void PaintFixture() {
  platform::TextScreen& s = platform::LocalScreen();
  auto put = [&](int col, int row, std::string_view text, std::uint8_t attr) {
    for (char c : text) s.SetCell(col++, row, platform::Cell{static_cast<std::uint8_t>(c), attr});
  };
  put(1, 1, "Keyfray", 0x0F);
  put(9, 1, "menu", 0x07);
  put(14, 1, "blue", 0x1F);
  put(18, 1, "cyan", 0x3F);
  put(22, 1, "red!", 0x4E);
  put(26, 1, "back", 0x07);
  put(1, 3, "   ", 0x17);  // blanks with a background count
  put(5, 5, "dark", 0x08);
  put(10, 5, "flash", 0x9C);
  put(16, 5, "calm", 0x0A);  // leaving a blinking cell
  put(1, 24, std::string(79, '\304'), 0x08);
  put(80, 24, "#", 0x07);  // column 80 is not redrawn
  put(70, 12, "end", 0x5B);
  s.GotoXY(33, 7);
  s.SetTextAttr(0x1E);
}

TEST_F(Status, ARestoredScreenReachesTheCallerAsSaved) {
  StartCaller();
  PaintFixture();
  SavedScreen saved;
  ScreenSave(saved);
  platform::LocalScreen().ClrScr();
  link.sent.clear();
  ScreenRestore(saved);
  const std::string sent = Sent();

  // The Part's colour steps: one pair for a change of both, a background alone
  // when the foreground stays, a plain colour between black backgrounds.
  EXPECT_TRUE(sent.starts_with("\033[0;37m\033[40m\033[2J\033[1;1H\033[0;37m\033[1;37mKeyfray"));
  EXPECT_NE(sent.find("Keyfray\033[0;37m menu \033[1;37;44mblue\033[46mcyan\033[1;33;41mred!\033[0;37;40mback"),
            std::string::npos);
  EXPECT_NE(sent.find("\033[1;36;45mend\n\r"), std::string::npos);
  EXPECT_TRUE(sent.ends_with("\033[7;33H\033[1;33;44m"));

  // Rendered as a terminal would, the caller's screen equals the saved one.
  platform::TextScreen caller(25);
  caller.SetWindow(1, 1, 80, 24);
  AnsiInterpreter terminal(&caller);
  terminal.Write(sent);
  for (int row = 1; row <= 24; ++row) {
    for (int col = 1; col <= 79; ++col) {
      std::size_t at = static_cast<std::size_t>(((row - 1) * 80 + (col - 1)) * 2);
      platform::Cell want{saved.cells[at], saved.cells[at + 1]};
      platform::Cell got = caller.GetCell(col, row);
      if (want.ch == ' ' && (want.attr & 0x70) == 0) {
        EXPECT_EQ(got.ch, ' ') << col << "," << row;  // a blank on black, whatever its colour
        continue;
      }
      EXPECT_EQ(got, want) << col << "," << row;
    }
  }
  EXPECT_EQ(caller.WhereX(), 33);
  EXPECT_EQ(caller.WhereY(), 7);
  // The local screen is redrawn from the same bytes.
  EXPECT_EQ(platform::LocalScreen().GetCell(10, 5), (platform::Cell{'f', 0x9C}));
  EXPECT_EQ(platform::LocalScreen().GetCell(80, 24).ch, ' ');
}

TEST_F(Status, ANoticeShowsItsTextAndGivesTheScreenBack) {
  StartCaller();
  DoorGotoXY(5, 10);
  DoorWrite("the game");
  const std::uint64_t before = clock.ElapsedUs();
  DoorNotice("Hello there");
  EXPECT_EQ(clock.ElapsedUs() - before, 2 * kSecond);
  const std::string sent = Sent();
  EXPECT_NE(sent.find("\033[1;35H\033[1;37mHello there\033[2;1H\033[1;30m"), std::string::npos);
  EXPECT_EQ(Row(10).substr(4, 8), "the game");
  EXPECT_EQ(Trimmed(Row(1)), "");
  EXPECT_EQ(platform::LocalScreen().WhereX(), 13);
}

}  // namespace
