// versus_round_test.cpp - calling the sysop, the two lanes and the result.
#include "game/tests/game_fixture.h"

namespace game_test {
namespace {

using namespace doorkit;
using game::Game;

// One pass of the page: the 250 ms tone and eight 50 ms shades.
constexpr std::uint64_t kPassMs = 650;

class VersusTest : public GameTest {};

struct AnswerCase {
  std::uint64_t keyAtMs;  // the sysop's key, after the page started
  bool joined;
};

class SysopAnswer : public VersusTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(SysopAnswer, OnlyBeforeTheLastPass) {
  const AnswerCase& c = GetParam();
  StartCaller();
  keys.AddText("s", NowUs() + c.keyAtMs * kMs);
  const int beepsBefore = platform::LocalScreen().beeps();
  game::WaitForSysop();
  EXPECT_EQ(Game().sysopJoined, c.joined);
  EXPECT_TRUE(keys.empty());  // the key was read either way
  if (c.joined) {
    EXPECT_NE(Sent().find("Sysop joined!"), std::string::npos);
  } else {
    EXPECT_EQ(platform::LocalScreen().beeps() - beepsBefore, 50);  // one page tone a pass
    EXPECT_NE(Sent().find("\033[2;55H100%"), std::string::npos);
    EXPECT_NE(Sent().find("\033[3;4H" + Game().excuseText.str()), std::string::npos);
  }
}

// Pass i runs from (i - 1) x 650 ms: a key inside pass 50 is too late.
INSTANTIATE_TEST_SUITE_P(KeyTimes, SysopAnswer,
                         ::testing::Values(AnswerCase{10, true}, AnswerCase{48 * kPassMs + 1, true},
                                           AnswerCase{49 * kPassMs + 1, false}, AnswerCase{50 * kPassMs - 1, false}));

TEST_F(VersusTest, CallerKeysDoNotAnswerThePage) {
  StartCaller();
  link.AddInput("x");
  keys.AddText("s", 60'000 * kMs);
  game::WaitForSysop();
  EXPECT_FALSE(Game().sysopJoined);
  EXPECT_FALSE(keys.empty());  // the caller's key continued
}

TEST_F(VersusTest, OnlyTheFinishedLaneGetsANewWord) {
  Words("dog\r\n");
  StartCaller();
  game::LoadWordList("KEYFRAY.DAT");
  Game().lanes[1].word = "dog";
  Game().lanes[2].word = "dog";
  keys.AddText("dog\033", 1 * kMs);  // after the first step
  game::RunDuel();
  const game::Lane& top = Game().lanes[1];
  const game::Lane& bottom = Game().lanes[2];
  EXPECT_TRUE(Game().roundOver);
  EXPECT_EQ(top.column, 77);      // a new word at its start column
  EXPECT_EQ(top.word.str(), "DOG");
  EXPECT_EQ(bottom.column, 76);   // kept its place, one step on
  EXPECT_EQ(bottom.word.str(), "DOG");
  EXPECT_GE(top.row, 4);
  EXPECT_LE(top.row, 11);
  EXPECT_GE(bottom.row, 15);
  EXPECT_LE(bottom.row, 22);
  EXPECT_EQ(Row(bottom.row).substr(76, 3), "DOG");
  EXPECT_EQ(Game().sysopHits, 3);
  EXPECT_EQ(Game().sysopMisses, 1);  // the Esc
}

TEST_F(VersusTest, BothFinishedInOnePassLaneTwoWaitsForTheNextKeyPass) {
  Words("dog\r\n");
  StartCaller();
  game::LoadWordList("KEYFRAY.DAT");
  Game().lanes[1].word = "dog";
  Game().lanes[2].word = "dog";
  keys.AddText("dog", 1 * kMs);
  link.AddInput("dog", 1 * kMs);
  keys.AddText("\033", 600 * kMs);  // after one more step
  game::RunDuel();
  EXPECT_EQ(Game().callerHits, 3);
  EXPECT_EQ(Game().sysopHits, 3);
  EXPECT_EQ(Game().lanes[1].word.str(), "DOG");
  EXPECT_EQ(Game().lanes[1].column, 76);
  EXPECT_TRUE(Game().lanes[2].word.empty());  // no new word yet
  EXPECT_EQ(Game().lanes[2].column, 75);
}

struct PreviewCase {
  std::uint16_t sysopHits, callerHits;
  bool previews;
};

class DuelPreview : public VersusTest, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(DuelPreview, BothLanesOnceEitherScoreReachesTwoHundred) {
  const PreviewCase& c = GetParam();
  Words("dog\r\n");
  StartCaller();
  game::LoadWordList("KEYFRAY.DAT");
  Game().sysopHits = c.sysopHits;
  Game().callerHits = c.callerHits;
  Game().lanes[1].word = "dog";
  Game().lanes[2].word = "cat";
  keys.AddText("\033");
  game::RunDuel();
  const std::string sent = Sent();
  EXPECT_EQ(sent.find("\033[3;42HDOG") != std::string::npos, c.previews);
  EXPECT_EQ(sent.find("\033[14;42HCAT") != std::string::npos, c.previews);
}

INSTANTIATE_TEST_SUITE_P(Scores, DuelPreview,
                         ::testing::Values(PreviewCase{0, 399, false}, PreviewCase{0, 400, true},
                                           PreviewCase{400, 0, true}));

TEST_F(VersusTest, FullRoundIsStoredByTheCallersScoreAndLogged) {
  Words("dog\r\n");
  StartCaller();
  keys.AddText("s");  // the sysop answers at once
  // The duel: the sysop types one word with a typo, the caller two words; Esc from the caller.
  keys.AddText("dxog", 2000 * kMs);
  link.AddInput("dogdog", 2000 * kMs);
  link.AddInput("\033", 2100 * kMs);
  link.AddInput("\r", 100'000 * kMs);
  ASSERT_EQ(ExitCodeOf([] { game::PlayVersus(); }), -1);
  EXPECT_EQ(Game().sysopScore, 1);   // (3 - 1) div 2
  EXPECT_EQ(Game().callerScore, 3);  // 6 div 2
  std::string data = dir.Read("sysop.dat");
  ASSERT_EQ(data.size(), 1120u);
  EXPECT_EQ(game::DecodeDuelEntry(data.substr(19 * 56)), (game::DuelEntry{"Jane Caller", 3, "Sysop", 1}));
  EXPECT_EQ(dir.Read("keyfray.log"), "-[ keyfray vs sysop player game ]--------\r\n"
                                     "   Sysop scored 1 points\r\n"
                                     "   Jane Caller scored 3 points\r\n"
                                     "-[ keyfray vs sysop player game ]--------\r\n" +
                                         std::string(41, ' ') + "\r\n");
  std::string sent = Sent();
  EXPECT_NE(sent.find("\033[7;34HSCORE: 1"), std::string::npos);
  EXPECT_NE(sent.find("\033[17;34HSCORE: 3"), std::string::npos);
}

TEST_F(VersusTest, AbsentSysopStoresNothing) {
  StartCaller();
  link.AddInput("x", 40'000 * kMs);
  ASSERT_EQ(ExitCodeOf([] { game::PlayVersus(); }), -1);
  EXPECT_FALSE(dir.Exists("sysop.dat"));
  EXPECT_FALSE(dir.Exists("keyfray.log"));
}

TEST_F(VersusTest, LocalModeNamesTheCallersLaneSysop) {
  StartLocal();
  game::DrawDuelField();
  EXPECT_EQ(Door().userName().str(), "Sysop");
  EXPECT_EQ(Row(14).substr(0, 11), "\304[\037Sysop\037]\304");
}

}  // namespace
}  // namespace game_test
