// The output channel: the exact bytes the caller gets, the wipe styles and files.
#include <functional>
#include <regex>

#include "doorkit/tests/door_fixture.h"
#include "platform/host/random.h"

using namespace doorkit;
using namespace doorkit_test;

namespace {

// Checks the bytes that the drawing calls send to the caller, the pauses between them and what
// they leave on the local screen. SetUp starts a caller first, so each test here begins with a
// running session. Where earlier bytes would get in the way, a test clears link.sent before the
// call and then compares Sent(). The clock belongs to the test, which lets the wipe tests measure
// delays exactly.
class Output : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    StartCaller();
  }
};

TEST_F(Output, OperationsSendTheirExactBytes) {
  // Colours go in by PC number and come out by ANSI number: 1 is sent as 34 and 6 as 33. From 8 up
  // the text colour adds bold and the background adds blink, so background 9 is blink plus 44.
  // Text colours 16 and -1 send nothing.
  struct Case {
    const char* name;
    std::function<void()> op;
    std::string bytes;
  } cases[] = {
      {"TextColor 0", [] { DoorTextColor(0); }, "\033[0;30m"},
      {"TextColor 1", [] { DoorTextColor(1); }, "\033[0;34m"},
      {"TextColor 6", [] { DoorTextColor(6); }, "\033[0;33m"},
      {"TextColor 8", [] { DoorTextColor(8); }, "\033[1;30m"},
      {"TextColor 14", [] { DoorTextColor(14); }, "\033[1;33m"},
      {"TextColor 16", [] { DoorTextColor(16); }, ""},
      {"TextColor -1", [] { DoorTextColor(-1); }, ""},
      {"TextBackground 1", [] { DoorTextBackground(1); }, "\033[44m"},
      {"TextBackground 4", [] { DoorTextBackground(4); }, "\033[41m"},
      {"TextBackground 9", [] { DoorTextBackground(9); }, "\033[5m\033[44m"},
      {"TextBackground 16", [] { DoorTextBackground(16); }, "\033[5m"},
      {"ColorPair 14 1", [] { DoorColorPair(14, 1); }, "\033[1;33;44m"},
      {"ColorPair 3 4", [] { DoorColorPair(3, 4); }, "\033[0;36;41m"},
      {"GotoXY 5 12", [] { DoorGotoXY(5, 12); }, "\033[12;5H"},
      {"GotoXY 80 24", [] { DoorGotoXY(80, 24); }, "\033[24;80H"},
      {"ClrEol", [] { DoorClrEol(); }, "\033[K"},
      {"WriteLn empty", [] { DoorWriteLn(""); }, "\n\r"},
      {"WriteLn text", [] { DoorWriteLn("hi"); }, "hi\n\r"},
      {"ClrScr", [] { DoorClrScr(); }, "\033[0;37m\033[40m\033[2J"},
      {"Write 0xFF", [] { DoorWrite("\377"); }, "\377"},
  };
  for (const Case& c : cases) {
    link.sent.clear();
    c.op();
    EXPECT_EQ(Sent(), c.bytes) << c.name;
  }
}

TEST_F(Output, SeparatorsAreShadedRules) {
  for (std::string_view line : SeparatorLines()) {
    EXPECT_GE(line.size(), 220u);
    EXPECT_LE(line.size(), 250u);
    // Each colour sequence is 7 bytes, so with 79 rule characters the size limits allow 21 to 24
    // sequences: 79 + 21 * 7 = 226 and 79 + 24 * 7 = 247.
    std::string rest(line);
    for (const char* seq : {"\033[1;30m", "\033[0;37m"})
      for (auto at = rest.find(seq); at != std::string::npos; at = rest.find(seq)) rest.erase(at, 7);
    EXPECT_EQ(rest, std::string(79, '\304'));
  }
  link.sent.clear();
  DoorSeparator();
  std::string sent = Sent();
  EXPECT_TRUE(sent == SeparatorLines()[0] || sent == SeparatorLines()[1] || sent == SeparatorLines()[2]);
}

// The rows a wipe clears, in order, from the caller's bytes.
std::vector<int> WipedRows(const std::string& bytes) {
  std::vector<int> rows;
  // Matches only a move to column 1 followed at once by an erase to the end of the line; the
  // captured group is the row.
  std::regex step("\033\\[(\\d+);1H\033\\[K");
  for (std::sregex_iterator it(bytes.begin(), bytes.end(), step), end; it != end; ++it)
    rows.push_back(std::stoi((*it)[1]));
  return rows;
}

TEST_F(Output, WipeStylesClearRowsInTheirOrder) {
  // By style: bottom to top, top to bottom, from the middle outwards, from both edges inwards.
  // Style 2 begins 12, 12, 13, 11 and ends 24, 0, so row 12 comes twice and a row 0 is expected
  // too.
  std::vector<int> expected[4];
  for (int row = 24; row >= 1; --row) expected[0].push_back(row);
  for (int row = 1; row <= 24; ++row) expected[1].push_back(row);
  for (int i = 0; i <= 12; ++i) {
    expected[2].push_back(12 + i);
    expected[2].push_back(12 - i);
  }
  for (int i = 1; i <= 12; ++i) {
    expected[3].push_back(i);
    expected[3].push_back(25 - i);
  }
  // Pauses per style, 50 ms each. Styles 2 and 3 clear two rows per pause, so they take 13 * 50 =
  // 650 ms and 600 ms against 1200 ms for the others.
  const int steps[4] = {24, 24, 13, 12};
  bool seen[4] = {};
  // The wipe seeds the random source from the time of day: find a time for
  // each style. (The clock is set freely, so no minutes are charged.)
  Door().timerOff = true;
  for (int hundredths = 0; hundredths < 100; ++hundredths) {
    clock.SetTime({13, 0, 0, static_cast<std::uint16_t>(hundredths)});
    platform::Random probe;
    probe.Randomize();
    // The probe draws first from the same seed, so its number foretells the style the wipe will
    // pick.
    const auto style = probe.Next(4);
    if (seen[style]) continue;
    seen[style] = true;
    // Set again so that the wipe seeds from the very time the probe used.
    clock.SetTime({13, 0, 0, static_cast<std::uint16_t>(hundredths)});
    link.sent.clear();
    const std::uint64_t before = clock.ElapsedUs();
    DoorWipeScreen();
    const std::string sent = Sent();
    EXPECT_EQ(WipedRows(sent), expected[style]) << "style " << style;
    EXPECT_EQ(clock.ElapsedUs() - before, static_cast<std::uint64_t>(steps[style]) * 50 * kMs) << "style " << style;
    EXPECT_TRUE(sent.ends_with("\033[0;37m\033[40m\033[2J")) << "style " << style;
  }
  for (bool s : seen) EXPECT_TRUE(s);
}

TEST_F(Output, WipeOnATallScreenClearsAtOnce) {
  // With more than the usual 25 lines there are no row steps and no pauses, just one colour reset
  // followed by the bytes of DoorClrScr.
  Door().screenLines = 50;
  const std::uint64_t before = clock.ElapsedUs();
  DoorWipeScreen();
  EXPECT_EQ(Sent(), "\033[0;37m\033[0;37m\033[40m\033[2J");
  EXPECT_EQ(clock.ElapsedUs(), before);
}

TEST_F(Output, ShowFileStopsAtCtrlZAndIsSilentWithoutAFile) {
  // The literal is split after \x1A because the "af" of "after" would otherwise be read as more
  // hex digits.
  dir.Write("screen.ans",
            "\033[1;33mHello\r\nWorld\x1A"
            "after the end");
  DoorShowFile(dir / "SCREEN.ANS");  // found in any letter case
  EXPECT_EQ(Sent(), "\033[1;33mHello\r\nWorld");
  EXPECT_EQ(Trimmed(Row(1)), "Hello");
  EXPECT_EQ(Trimmed(Row(2)), "World");
  link.sent.clear();
  DoorShowFile(dir / "missing.ans");
  EXPECT_EQ(Sent(), "");
}

TEST_F(Output, LocalModeShowsEverythingLocallyAndSendsNothing) {
  Door().localMode = true;
  DoorClrScr();
  DoorGotoXY(10, 5);
  DoorTextColor(12);
  DoorWrite("local only");
  EXPECT_EQ(Sent(), "");
  // Column 10 is index 9 in the row's text.
  EXPECT_EQ(platform::LocalScreen().RowText(5).substr(9, 10), "local only");
  EXPECT_EQ(platform::LocalScreen().GetCell(10, 5).attr, 0x0C);
}

TEST_F(Output, BytesAfterTheCarrierDropsAreKeptFromTheCallerOnly) {
  DoorEmit("one");
  EXPECT_EQ(Sent(), "one");
  link.carrier = false;
  DoorEmit("two");
  EXPECT_EQ(Sent(), "one");
  EXPECT_EQ(Trimmed(Row(1)), "onetwo");
}

TEST_F(Output, AClearedStatusRowIsRedrawnByTheNextByte) {
  ClearLocalScreen();
  EXPECT_EQ(platform::LocalScreen().GetCell(1, 25).ch, ' ');
  DoorEmit("x");
  // Clearing the local screen blanks the bar on row 25 as well; a single byte of output is enough
  // to bring it back.
  EXPECT_EQ(platform::LocalScreen().GetCell(1, 25), (platform::Cell{219, 0x33}));
}

TEST_F(Output, SendsAreGatheredAndLeaveBeforeAWait) {
  link.sendCalls = 0;
  link.flushes = 0;
  std::string screen;
  // Rows 1 to 9 take 85 bytes and rows 10 to 24 take 86, so 2055 bytes must wait for the delay and
  // leave in one flush.
  for (int row = 1; row <= 24; ++row) screen += "\033[" + std::to_string(row) + ";1H" + std::string(79, 'x');
  DoorWrite(screen);
  EXPECT_EQ(link.flushes, 0);  // nothing has gone out one byte at a time
  DoorDelay(1);
  EXPECT_EQ(link.flushes, 1);
  EXPECT_EQ(link.sent, screen);
}

}  // namespace
