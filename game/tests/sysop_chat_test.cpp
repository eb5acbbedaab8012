// sysop_chat_test.cpp - the sysop's chat: wrap, scroll, wipe, redraw, and a
// notice in the middle of it.
#include "game/tests/game_fixture.h"

namespace game_test {
namespace {

using namespace doorkit;

class ChatTest : public GameTest {
 protected:
  std::string Trimmed(int row) {
    std::string s = Row(row);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  // The chat with the caller's bytes and then the sysop's Esc at escAtMs.
  void Chat(const std::string& caller, const std::string& sysop = "", std::uint64_t escAtMs = 5000) {
    link.AddInput(caller);
    keys.AddText(sysop);
    keys.AddText("\033", escAtMs * kMs);
    DoorSysopChat();
  }
  void DoorSysopChat() { SysopChat(); }
  void WriteAtForTest() {
    DoorGotoXY(5, 5);
    DoorWrite("the game's screen");
  }
};

TEST_F(ChatTest, FrameAndNameplates) {
  StartCaller();
  Chat("");
  EXPECT_NE(Row(1).find("vtcdoor internal chatter v1.1"), std::string::npos);
  EXPECT_NE(Row(1).find("[ctrl-w] wipe  [ctrl-r] redraw"), std::string::npos);
  EXPECT_EQ(Trimmed(13).substr(0, 13), "\304\304[\036 sysop \036]");
  EXPECT_NE(Row(24).find("[\036 Jane Caller \036]"), std::string::npos);
  EXPECT_FALSE(Door().chatActive);
}

TEST_F(ChatTest, EightyFiveCharactersWithoutABlankWrapAtSeventyNine) {
  StartCaller();
  Chat(std::string(85, 'x'));
  EXPECT_EQ(Trimmed(14), std::string(79, 'x'));
  EXPECT_EQ(Trimmed(15), std::string(6, 'x'));
}

TEST_F(ChatTest, WordCrossingTheEdgeMovesWholeToTheNextLine) {
  StartCaller();
  Chat(std::string(75, 'a') + " hello world");
  EXPECT_EQ(Trimmed(14), std::string(75, 'a'));
  EXPECT_EQ(Trimmed(15), "hello world");
}

TEST_F(ChatTest, EnterAndScrollingPastTheTenthLine) {
  StartCaller();
  std::string typed;
  for (int i = 1; i <= 12; ++i) typed += "line" + std::to_string(i) + "\r";
  Chat(typed, "sysop here");
  // Lines 3..12 remain, the cursor on an empty last line.
  EXPECT_EQ(Trimmed(14), "line4");
  EXPECT_EQ(Trimmed(22), "line12");
  EXPECT_EQ(Trimmed(23), "");
  EXPECT_EQ(Trimmed(3), "sysop here");
}

TEST_F(ChatTest, CtrlWFromTheCallerWipesOnlyTheCallersRows) {
  StartCaller();
  link.AddInput("first\rsecond");
  link.AddInput("\027", 1000 * kMs);
  link.AddInput("again", 2000 * kMs);
  keys.AddText("sysop text");
  keys.AddText("\033", 5000 * kMs);
  SysopChat();
  EXPECT_EQ(Trimmed(3), "sysop text");
  EXPECT_EQ(Trimmed(14), "again");
  for (int row = 15; row <= 23; ++row) EXPECT_EQ(Trimmed(row), "") << row;
  EXPECT_NE(Row(13).find("sysop"), std::string::npos);  // the frame stays
}

TEST_F(ChatTest, BackspaceAndCtrlR) {
  StartCaller();
  link.AddInput("ab\rc");
  link.AddInput("\010\010x", 500 * kMs);  // back over c, then back onto line 1
  link.AddInput("\022", 1000 * kMs);      // redraw everything
  keys.AddText("\033", 5000 * kMs);
  SysopChat();
  EXPECT_EQ(Trimmed(14), "abx");  // line 1 had "ab " (blank from Enter): the blank went
  EXPECT_EQ(Trimmed(15), "");
  EXPECT_GE(Count(Sent(), "vtcdoor internal chatter"), 2u);
}

TEST_F(ChatTest, NoticeDuringTheChatBringsTheChatScreenBack) {
  StartCaller();
  Door().setTimeLeft(3);
  link.AddInput("hello sysop");
  keys.AddText("\033", 90'000 * kMs);  // the minute turns while chatting
  SysopChat();
  EXPECT_NE(Sent().find("You only have 2 minutes left"), std::string::npos);
  EXPECT_NE(Row(1).find("vtcdoor internal chatter"), std::string::npos);
  EXPECT_EQ(Trimmed(14), "hello sysop");
}

TEST_F(ChatTest, SysopKeyStartsTheChatAndTheScreenComesBack) {
  StartCaller();
  WriteAtForTest();
  keys.AddExtended(platform::scan::kF2);
  keys.AddText("hi", 100 * kMs);
  keys.AddText("\033", 200 * kMs);
  keys.AddText("k", 300 * kMs);
  EXPECT_EQ(DoorReadKey(), 0);  // handled by the kit
  EXPECT_EQ(DoorReadKey(), 'k');
  EXPECT_EQ(Trimmed(5).substr(0, 14), "    the game's");
  EXPECT_NE(Sent().find("vtcdoor internal chatter"), std::string::npos);
}

}  // namespace
}  // namespace game_test
