// solo_round_test.cpp - the single player round driven through the caller's
// link with a virtual clock.
#include "game/tests/game_fixture.h"

namespace game_test {
namespace {

using namespace doorkit;
using game::Game;

class SoloTest : public GameTest {
 protected:
  // The whole round from the menu's call. The caller's keys arrive together
  // once the wipe (24 x 50 ms) is over, the Enter for the result box well
  // after them (a lone Esc settles in 0.1 s).
  void Play(const std::string& callerKeys) {
    link.AddInput(callerKeys, 2000 * kMs);
    link.AddInput("\r", 60'000 * kMs);
    ASSERT_EQ(ExitCodeOf([] { game::PlaySolo(); }), -1);
  }
  std::vector<game::ScoreEntry> Table() {
    std::string data = dir.Read(game::kSoloTableName);
    std::vector<game::ScoreEntry> out;
    for (std::size_t k = 0; k + 28 <= data.size(); k += 28) out.push_back(game::DecodeScoreEntry(data.substr(k, 28)));
    return out;
  }
};

TEST_F(SoloTest, HitsMissesAndScoreAsTyped) {
  // The table keeps 25 characters of the name, the log the whole of it.
  const std::string name = "Jane Caller of the Lakeside Board";
  Start({}, name);
  // Word "CAT" each time: c x a t | c a t | q c a t, then Esc (itself a miss).
  Play(
      "cxatCAT"
      "qcat\033");
  EXPECT_EQ(Game().soloHits, 9);
  EXPECT_EQ(Game().soloMisses, 3);
  EXPECT_EQ(Game().soloScore, 3);  // (9 - 2) div 2, before the Esc
  auto table = Table();
  ASSERT_EQ(table.size(), 20u);
  EXPECT_EQ(table[19], (game::ScoreEntry{name.substr(0, 25), 3}));
  EXPECT_NE(Sent().find("\033[12;32HSCORE: 3"), std::string::npos);
  EXPECT_EQ(dir.Read("keyfray.log"),
            "-[ keyfray single player game ]----------\r\n"
            "   " +
                name +
                " scored 3 points\r\n"
                "-[ keyfray single player game ]----------\r\n" +
                std::string(41, ' ') + "\r\n");
}

TEST_F(SoloTest, HundredFiftyWrongKeysKeepTheRoundTheNextEndsIt) {
  StartCaller();
  Play(std::string(150, 'x') + "cat" + "x");
  EXPECT_EQ(Game().soloHits, 3);  // typed after the 150th miss
  EXPECT_EQ(Game().soloMisses, 151);
  EXPECT_TRUE(Game().roundOver);
}

TEST_F(SoloTest, SpacesNeverMissAndAPhraseSkipsItsSpace) {
  Words("ab cd\r\n");
  StartCaller();
  Play(
      "  a b"
      "cd"
      "\033");
  EXPECT_EQ(Game().soloHits, 4);
  EXPECT_EQ(Game().soloMisses, 1);  // only the Esc
}

TEST_F(SoloTest, KitConsumedKeysAndCursorKeysAreMisses) {
  StartCaller();
  keys.AddExtended(platform::scan::kF5);  // the kit handles it: reads as 0
  link.AddInput(
      "\033[A"
      "\033[D"
      "c"
      "\033",
      2000 * kMs);
  link.AddInput("\r", 60'000 * kMs);
  ASSERT_EQ(ExitCodeOf([] { game::PlaySolo(); }), -1);
  EXPECT_EQ(Game().soloHits, 1);
  EXPECT_EQ(Game().soloMisses, 4);  // F5, up, left, Esc
}

struct PreviewCase {
  int letters;   // typed in a row, all hits
  int previews;  // preview boxes drawn
};

class SoloPreview : public SoloTest, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(SoloPreview, ShowsFromTheWordAfterTheScoreReachesTwoHundred) {
  // 25 letters a word; 400 hits make the score 200.
  const std::string word = "abcdefghijklmnopqrstuvwxy";
  Words(word + "\r\n");
  StartCaller();
  std::string typed;
  for (int i = 0; i < GetParam().letters; ++i) typed += word[static_cast<std::size_t>(i) % word.size()];
  Play(typed + "\033");
  const std::string sent = Sent();
  EXPECT_EQ(Count(sent, "\033[24;40H["), static_cast<std::size_t>(GetParam().previews));
  EXPECT_EQ(Count(sent, "\033[24;42HABCDEFGHIJKLMNOPQRSTUVWXY"), static_cast<std::size_t>(GetParam().previews));
  // Esc leaves the last word's box standing: "[" at 40, the arrows round the word, "]" at length + 43.
  const std::string box = "[\036" + word + "\037]";
  EXPECT_EQ(Row(24).substr(39, box.size()) == game::UpperCase(box).str(), GetParam().previews > 0);
}

// 399 hits: score 199 during the 16th word, no box; 400: the 17th word has one.
INSTANTIATE_TEST_SUITE_P(Scores, SoloPreview,
                         ::testing::Values(PreviewCase{399, 0}, PreviewCase{400, 1}, PreviewCase{425, 2}));

TEST_F(SoloTest, WordReachingColumnOneEndsTheRoundAfterThatStepsDelay) {
  StartCaller();
  game::LoadWordList("KEYFRAY.DAT");
  Game().soloDelay = 450;
  const std::uint64_t start = NowUs();
  game::RunWord("cat");
  // Start column 77, one step a column down to 1: 77 steps of 450 ms.
  EXPECT_TRUE(Game().roundOver);
  EXPECT_EQ(NowUs() - start, 77u * 450u * kMs);
  EXPECT_EQ(Row(Game().wordRow).substr(0, 4), "CAT ");
}

TEST_F(SoloTest, KeyDuringAStepIsHandledAfterItsWait) {
  StartCaller();
  game::LoadWordList("KEYFRAY.DAT");
  Game().soloDelay = 450;
  link.AddInput("cat", 100 * kMs);  // arrives inside the first step's wait
  const std::uint64_t start = NowUs();
  game::RunWord("cat");
  EXPECT_FALSE(Game().roundOver);
  EXPECT_EQ(NowUs() - start, 450u * kMs);
  EXPECT_EQ(Game().soloHits, 3);
}

TEST_F(SoloTest, RowsFourToTwentyThreeAndTheFlyIn) {
  StartCaller();
  game::LoadWordList("KEYFRAY.DAT");
  link.AddInput("cat");
  game::RunWord("cat");
  int row = Game().wordRow;
  EXPECT_GE(row, 4);
  EXPECT_LE(row, 23);
  std::string sent = Sent();
  // The fly-in: C at 79, then CA from 78, then CAT from 77, one write a letter.
  const std::string r = std::to_string(row);
  EXPECT_NE(sent.find("\033[" + r + ";79HC\033[" + r + ";78HCA\033[" + r + ";77HCAT"), std::string::npos);
}

TEST_F(SoloTest, FieldFrameAndScoreBox) {
  StartCaller();
  game::DrawSoloField();
  const std::string bar = "\260\261\262" + game::Repeat('\333', 73) + "\262\261\260";
  EXPECT_EQ(Row(1), game::Repeat('\304', 79) + " ");
  EXPECT_EQ(Row(2), bar.substr(0, 4) + game::kSoloTitle + bar.substr(45) + " ");
  EXPECT_EQ(Row(3), game::Repeat('\304', 79) + " ");
  EXPECT_EQ(Row(24), "\304[\036SCORE:     \037]" + game::Repeat('\304', 63) + " ");
  EXPECT_EQ(platform::LocalScreen().GetCell(5, 2).attr, 0x3F);
}

TEST_F(SoloTest, LocalModeStoresAndLogsTheSysop) {
  StartLocal();
  keys.AddText("c\033", 2000 * kMs);
  keys.AddText("\r", 60'000 * kMs);
  ASSERT_EQ(ExitCodeOf([] { game::PlaySolo(); }), -1);
  EXPECT_EQ(Door().userName().str(), "Sysop");
  EXPECT_EQ(Table()[19].name.str(), "Sysop");
  EXPECT_NE(dir.Read("keyfray.log").find("   Sysop scored 0 points\r\n"), std::string::npos);
  EXPECT_TRUE(link.sent.empty());
}

TEST_F(SoloTest, MissingWordListStopsWithNoDatafile) {
  std::remove((dir / "KEYFRAY.DAT").c_str());
  StartCaller();
  EXPECT_EQ(ExitCodeOf([] { game::PlaySolo(); }), 0);
  EXPECT_NE(Sent().find("no DATAFILE\n\r"), std::string::npos);
  EXPECT_GE(link.deactivations, 1);
}

}  // namespace
}  // namespace game_test
