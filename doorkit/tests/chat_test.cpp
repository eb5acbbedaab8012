// The sysop's chat: both sides typing, word wrap, wipes, and the screen around it.
#include "doorkit/tests/door_fixture.h"

using namespace doorkit;
using namespace doorkit_test;

namespace {

// Runs the sysop's chat against scripted typing from both sides and checks the screen it leaves. A
// test stores the clock in start, queues the caller's bytes on link and the sysop's keys on keys
// at offsets from it, and lets the chat run until the sysop's Esc ends it. The sysop's text is
// expected from row 3 down and the caller's from row 14 down.
class Chat : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    StartCaller(30);
  }
  // Counts from start, so start has to be set from the clock first. At(10) is start plus 10 * 1000
  // microseconds.
  std::uint64_t At(int ms) { return start + static_cast<std::uint64_t>(ms) * kMs; }
  std::uint64_t start = 0;
};

TEST_F(Chat, FrameAndBothSidesTyping) {
  start = clock.MonotonicUs();
  // 85 letters without a blank leave nothing to wrap at: 79 fill row 14 and the other 6 go on in
  // row 15.
  link.AddInput(std::string(85, 'a'), At(10));
  keys.AddText("hi sysop\rline two", At(20));
  keys.AddText("\033", At(30));
  SysopChat();
  EXPECT_FALSE(Door().chatActive);
  EXPECT_NE(Row(1).find("vtcdoor internal chatter v1.1"), std::string::npos);
  // npos here means that columns 1 to 79 hold nothing but the line character 0xC4.
  EXPECT_EQ(Row(2).substr(0, 79).find_first_not_of('\304'), std::string::npos);
  EXPECT_EQ(Row(13).substr(2, 11), "[\036 sysop \036]");
  EXPECT_EQ(Row(24).substr(2, 17), "[\036 Jane Caller \036]");
  EXPECT_EQ(Trimmed(Row(3)), "hi sysop");
  EXPECT_EQ(Trimmed(Row(4)), "line two");
  EXPECT_EQ(Trimmed(Row(14)), std::string(79, 'a'));  // no blank: the line stays whole
  EXPECT_EQ(Trimmed(Row(15)), std::string(6, 'a'));
  // The caller sees the same.
  platform::TextScreen caller(25);
  // Replaying the sent bytes into a second screen checks what a terminal makes of them, cursor
  // moves included.
  caller.SetWindow(1, 1, 80, 24);
  AnsiInterpreter terminal(&caller);
  terminal.Write(Sent());
  EXPECT_EQ(Trimmed(caller.RowText(3)), "hi sysop");
  EXPECT_EQ(Trimmed(caller.RowText(15)), std::string(6, 'a'));
}

TEST_F(Chat, TheLastWordMovesToTheNextLine) {
  start = clock.MonotonicUs();
  std::string words;
  // Fifteen words with their blanks take 75 columns and the sixteenth ends in column 79, so the
  // blank after it no longer fits. The sixteenth word is then expected in row 15, ahead of "end".
  for (int i = 0; i < 16; ++i) words += "word ";
  link.AddInput(words + "end", At(10));
  keys.AddText("\033", At(20));
  SysopChat();
  std::string first;
  for (int i = 0; i < 15; ++i) first += (i ? " word" : "word");
  EXPECT_EQ(Trimmed(Row(14)), first);
  EXPECT_EQ(Trimmed(Row(15)), "word end");
}

TEST_F(Chat, CtrlWFromTheCallerWipesOnlyTheCallersRows) {
  start = clock.MonotonicUs();
  keys.AddText("sysop text", At(10));
  link.AddInput("caller text", At(20));
  // Octal 027 is 0x17, Ctrl-W; Esc is octal 033.
  link.AddInput("\027", At(30));
  link.AddInput("new", At(40));
  keys.AddText("\033", At(50));
  SysopChat();
  EXPECT_EQ(Trimmed(Row(3)), "sysop text");
  EXPECT_EQ(Trimmed(Row(14)), "new");
  for (int row = 15; row <= 23; ++row) EXPECT_EQ(Trimmed(Row(row)), "") << row;
}

TEST_F(Chat, BackspaceAndScrolling) {
  start = clock.MonotonicUs();
  for (int i = 1; i <= 11; ++i) keys.AddText("line " + std::to_string(i) + "\r", At(10));
  keys.AddText("x\b\b", At(20));  // erases x, then goes back to the end of "line 11"
  keys.AddText("\033", At(30));
  SysopChat();
  // Eleven Enters scroll twice: lines 1 and 2 are gone, line 10 is empty.
  EXPECT_EQ(Trimmed(Row(3)), "line 3");
  EXPECT_EQ(Trimmed(Row(11)), "line 11");
  EXPECT_EQ(Trimmed(Row(12)), "");
}

TEST_F(Chat, F2OpensTheChatAndGivesTheScreenBack) {
  DoorGotoXY(5, 10);
  DoorWrite("the game");
  start = clock.MonotonicUs();
  keys.AddExtended(platform::scan::kF2, At(10));
  keys.AddText("hello\033", At(20));
  // The whole chat runs inside this one call, which takes "hello" and the Esc; the 0 tells the
  // game that no key is left for it.
  EXPECT_EQ(DoorReadKey(), 0);
  EXPECT_FALSE(Door().chatActive);
  EXPECT_EQ(Row(10).substr(4, 8), "the game");
  EXPECT_EQ(Row(1).find("vtcdoor"), std::string::npos);
  EXPECT_NE(Sent().find("hello"), std::string::npos) << ::testing::PrintToString(Sent());
}

TEST_F(Chat, ANoticeDuringTheChatBringsTheChatBack) {
  ResetDoorSession();
  // Replaces the 30-minute caller of SetUp, so that a single charged minute brings the time down
  // to the 2 minutes of the notice.
  StartCaller(3);
  SessionWatch();
  platform::TimeOfDay now = clock.Now();
  // The chat has to last past the next full minute of the clock. At second 20 this gives 40, and
  // the Esc comes after 45 seconds.
  const int toMinute = 60 - now.second;
  start = clock.MonotonicUs();
  keys.AddText("before", At(10));
  keys.AddText("\033", At(toMinute * 1000 + 5000));
  SysopChat();
  EXPECT_NE(Sent().find("You only have 2 minutes left"), std::string::npos);
  EXPECT_EQ(Trimmed(Row(3)), "before");
  EXPECT_NE(Row(1).find("vtcdoor internal chatter"), std::string::npos);
}

}  // namespace
