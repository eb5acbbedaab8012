// versus_round_test.cpp - calling the sysop, the two lanes and the result.
#include "game/tests/game_fixture.h"
#include "testing/case_name.h"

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
  int passes;  // cells of the progress bar drawn
};

class SysopAnswer : public VersusTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(SysopAnswer, OnlyBeforeTheLastPass) {
  const AnswerCase& c = GetParam();
  StartCaller();
  keys.AddText("s", NowUs() + c.keyAtMs * kMs);
  const int beepsBefore = platform::LocalScreen().beeps();
  game::WaitForSysop();
  EXPECT_EQ(Game().sysopJoined, c.joined);
  EXPECT_TRUE(keys.empty());                                           // the key was read either way
  EXPECT_EQ(platform::LocalScreen().beeps() - beepsBefore, c.passes);  // one page tone a pass
  // The bar: one full cell, 11 on 3, per pass from column 1; the percentage box at 52.
  EXPECT_EQ(Row(2).substr(0, static_cast<std::size_t>(c.passes) + 1),
            std::string(static_cast<std::size_t>(c.passes), '\333') + " ");
  EXPECT_EQ(platform::LocalScreen().GetCell(c.passes, 2).attr, 0x3B);
  std::string percent = std::to_string(2 * c.passes) + "%";
  percent.resize(4, ' ');
  EXPECT_EQ(Row(2).substr(51, 10), "\304[\036" + percent + "\037]\304");
  const std::string message = c.joined ? "Sysop joined!" : Game().excuseText.str();
  EXPECT_EQ(Row(3).substr(0, message.size() + 6), "\304[\036" + message + "\037]\304");
}

// Pass i runs from (i - 1) x 650 ms: a key inside pass 50 is too late.
INSTANTIATE_TEST_SUITE_P(KeyTimes, SysopAnswer,
                         ::testing::Values(AnswerCase{10, true, 1}, AnswerCase{48 * kPassMs + 1, true, 49},
                                           AnswerCase{49 * kPassMs + 1, false, 50},
                                           AnswerCase{50 * kPassMs - 1, false, 50}));

TEST_F(VersusTest, CallerKeysDoNotAnswerThePage) {
  StartCaller();
  link.AddInput("x");
  keys.AddText("s", 60'000 * kMs);
  game::WaitForSysop();
  EXPECT_FALSE(Game().sysopJoined);
  EXPECT_FALSE(keys.empty());  // the caller's key continued
}

struct FinishCase {
  const char* name;
  bool sysop;        // whose keys: the sysop's (lane 1) or the caller's (lane 2)
  int previewRow;    // the lane's preview row, cleared when its word is done
  int clearedWidth;  // cells of line drawn over the preview, from column 40
};

class LaneFinish : public VersusTest, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(LaneFinish, OnlyTheFinishedLaneGetsANewWord) {
  const FinishCase& c = GetParam();
  Words("dog\r\n");
  StartCaller();
  game::LoadWordList("KEYFRAY.DAT");
  Game().lanes[1].word = "dog";
  Game().lanes[2].word = "dog";
  // After the first step: the word typed, then Esc (itself a miss).
  if (c.sysop) keys.AddText("dog\033", 1 * kMs);
  else link.AddInput("dog\033", 1 * kMs);
  game::RunDuel();
  const game::Lane& done = Game().lanes[c.sysop ? 1 : 2];
  const game::Lane& kept = Game().lanes[c.sysop ? 2 : 1];
  EXPECT_TRUE(Game().roundOver);
  EXPECT_EQ(done.column, 77);  // a new word at its start column
  EXPECT_EQ(done.word.str(), "DOG");
  EXPECT_EQ(kept.column, 76);  // kept its place, one step on
  EXPECT_EQ(kept.word.str(), "DOG");
  EXPECT_EQ(Row(kept.row).substr(76, 3), "DOG");  // drawn at 77 by the step, not yet moved
  EXPECT_GE(Game().lanes[1].row, 4);
  EXPECT_LE(Game().lanes[1].row, 11);
  EXPECT_GE(Game().lanes[2].row, 15);
  EXPECT_LE(Game().lanes[2].row, 22);
  EXPECT_EQ(c.sysop ? Game().sysopHits : Game().callerHits, 3);
  EXPECT_EQ(c.sysop ? Game().sysopMisses : Game().callerMisses, 1);
  EXPECT_EQ(c.sysop ? Game().callerHits + Game().callerMisses : Game().sysopHits + Game().sysopMisses, 0);
  // The preview row is drawn over in dark grey from column 40, so many cells and no more.
  const std::string sent = Sent();
  const std::string clear =
      "\033[1;30m\033[40m\033[" + std::to_string(c.previewRow) + ";40H" + game::Repeat('\304', c.clearedWidth);
  const std::size_t at = sent.find(clear);
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(sent[at + clear.size()], '\304');
}

INSTANTIATE_TEST_SUITE_P(Lanes, LaneFinish,
                         ::testing::Values(FinishCase{"Sysop", true, 3, 41}, FinishCase{"Caller", false, 14, 39}),
                         testing_support::CaseName());

TEST_F(VersusTest, AStepIsTwoDelaysAtTheSpeedOfTheBetterScore) {
  Words("dog\r\n");
  StartCaller();
  game::LoadWordList("KEYFRAY.DAT");
  Game().callerHits = 62;  // score 31: 230 ms from the first step on
  Game().lanes[1].word = "dog";
  Game().lanes[2].word = "dog";
  const std::uint64_t start = NowUs();
  game::RunDuel();
  // Both start at column 77; the top word drawn at column 1 ends the round after that step.
  EXPECT_TRUE(Game().roundOver);
  EXPECT_EQ(NowUs() - start, 77u * 2u * 230u * kMs);
  EXPECT_EQ(Row(Game().lanes[1].row).substr(0, 4), "DOG ");
  EXPECT_EQ(Game().lanes[2].column, 1);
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
  EXPECT_EQ(dir.Read("keyfray.log"),
            "-[ keyfray vs sysop player game ]--------\r\n"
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

TEST_F(VersusTest, FieldFrameWithBothNameplatesAndScoreBoxes) {
  StartCaller();
  game::DrawDuelField();
  const std::string bar = "\260\261\262" + game::Repeat('\333', 73) + "\262\261\260";
  const std::string scoreRow = "\304[\036SCORE:     \036]" + game::Repeat('\304', 63) + " ";
  EXPECT_EQ(Row(1), game::Repeat('\304', 79) + " ");
  EXPECT_EQ(Row(2), bar.substr(0, 4) + game::kDuelTitle + bar.substr(44) + " ");
  EXPECT_EQ(Row(3), "\304[\037Sysop\037]" + game::Repeat('\304', 69) + " ");
  EXPECT_EQ(Row(12), scoreRow);
  EXPECT_EQ(Row(13), bar + " ");
  EXPECT_EQ(Row(14), "\304[\037Jane Caller\037]" + game::Repeat('\304', 63) + " ");
  EXPECT_EQ(Row(24), scoreRow);
}

TEST_F(VersusTest, LocalModeNamesTheCallersLaneSysop) {
  StartLocal();
  game::DrawDuelField();
  EXPECT_EQ(Door().userName().str(), "Sysop");
  EXPECT_EQ(Row(14).substr(0, 11), "\304[\037Sysop\037]\304");
}

}  // namespace
}  // namespace game_test
