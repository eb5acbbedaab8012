// highscore_screen_test.cpp - the two highscore screens: header, best score
// first, empty places left out.
#include <cstring>

#include "game/tests/game_fixture.h"

namespace game_test {
namespace {

using game::Repeat;

class HighscoreScreen : public GameTest {
 protected:
  // Text on the local screen from col on.
  std::string At(int col, int row, std::size_t length) {
    return Row(row).substr(static_cast<std::size_t>(col - 1), length);
  }
  int Attr(int col, int row) { return platform::LocalScreen().GetCell(col, row).attr; }
  const std::string kBar = "\260\261\262" + Repeat('\333', 73) + "\262\261\260";
};

TEST_F(HighscoreScreen, SingleGameBestFirstWithoutEmptyPlaces) {
  // Ascending in the file: record 20 the best. Record 17 is a 0 score with a name.
  std::string file;
  for (int k = 1; k <= 16; ++k) file += game::EncodeScoreEntry({});
  file += game::EncodeScoreEntry({"Ghost", 0});
  file += game::EncodeScoreEntry({"Third", 7});
  file += game::EncodeScoreEntry({"Second", 9});
  file += game::EncodeScoreEntry({"First", 1200});
  dir.Write(game::kSoloTableName, file);
  StartCaller();
  link.AddInput("x");
  game::ShowSoloHighscores();

  EXPECT_EQ(Row(1), Repeat('\304', 79) + " ");
  EXPECT_EQ(Row(2), kBar.substr(0, 4) + "THE HiGHSCORES OF 'SINGLE GAME'" + kBar.substr(35) + " ");
  EXPECT_EQ(Row(3), "\304[\036HANDLE\037]" + Repeat('\304', 19) + "[\036SCORE\037]" + Repeat('\304', 40) + " ");
  const struct {
    int row;
    const char* name;
    const char* score;
  } lines[] = {{4, "First", "1200"}, {5, "Second", "9"}, {6, "Third", "7"}};
  for (const auto& l : lines) {
    EXPECT_EQ(At(3, l.row, 7), std::string(l.name) + Repeat(' ', 7 - static_cast<int>(std::strlen(l.name))));
    EXPECT_EQ(At(32, l.row, 5), std::string(l.score) + Repeat(' ', 5 - static_cast<int>(std::strlen(l.score))));
  }
  EXPECT_EQ(Row(7), std::string(80, ' '));
  EXPECT_EQ(Sent().find("Ghost"), std::string::npos);
  // Title 15 on 3, arrows 3 on 0, labels 7 on 0, lines 8 on 0, entries 15 on 0.
  EXPECT_EQ(Attr(5, 2), 0x3F);
  EXPECT_EQ(Attr(3, 3), 0x03);
  EXPECT_EQ(Attr(4, 3), 0x07);
  EXPECT_EQ(Attr(1, 3), 0x08);
  EXPECT_EQ(Attr(3, 4), 0x0F);
  EXPECT_EQ(Attr(32, 4), 0x0F);
}

TEST_F(HighscoreScreen, MultiplayerShowsBothScoresRankedByTheCallers) {
  std::string file;
  for (int k = 1; k <= 17; ++k) file += game::EncodeDuelEntry({});
  file += game::EncodeDuelEntry({"Nil", 0, "Sysop", 50});  // the caller's 0: an empty place
  file += game::EncodeDuelEntry({"Bob", 10, "Sysop", 900});
  file += game::EncodeDuelEntry({"Eve", 20, "Sysop", 1});
  dir.Write(game::kDuelTableName, file);
  StartCaller();
  link.AddInput("x");
  game::ShowDuelHighscores();

  EXPECT_EQ(Row(2), kBar.substr(0, 4) + "THE HiGHSCORES OF 'MULTIPLAYER GAME'" + kBar.substr(40) + " ");
  EXPECT_EQ(Row(3), "[\036HANDLE\037]" + Repeat('\304', 19) + "[\036SCORE\037]" + Repeat('\304', 5) +
                        "[\036SYSOP\037]" + Repeat('\304', 18) + "[\036SCORE\037] ");
  EXPECT_EQ(At(3, 4, 3) + At(32, 4, 2) + At(46, 4, 5) + At(73, 4, 2), "Eve20Sysop1 ");
  EXPECT_EQ(At(3, 5, 3) + At(32, 5, 2) + At(46, 5, 5) + At(73, 5, 3), "Bob10Sysop900");
  EXPECT_EQ(Row(6), std::string(80, ' '));
  EXPECT_EQ(Sent().find("Nil"), std::string::npos);
}

TEST_F(HighscoreScreen, NamesFromADamagedTableAreShownNotObeyed) {
  // Names that would clear the caller's screen, move the cursor, ring the bell.
  const std::string clear = "Ev\033[2J\033[H\r\n";
  const std::string bell = std::string("B\0\a\b\t\x0B\x0C", 7) + "\x01\x1E";
  std::string solo;
  for (int k = 1; k <= 19; ++k) solo += game::EncodeScoreEntry({});
  solo += game::EncodeScoreEntry({clear, 5});
  dir.Write(game::kSoloTableName, solo);
  std::string duel;
  for (int k = 1; k <= 19; ++k) duel += game::EncodeDuelEntry({});
  duel += game::EncodeDuelEntry({bell, 7, clear, 9});
  dir.Write(game::kDuelTableName, duel);
  StartCaller();

  link.AddInput("xx");
  game::ShowSoloHighscores();
  // Each byte the terminal would act on stands as a block; the rest of the row is untouched.
  EXPECT_EQ(At(3, 4, 11), "Ev\376[2J\376[H\376\376");
  EXPECT_EQ(At(32, 4, 1), "5");
  game::ShowDuelHighscores();
  // NUL shows blank as on a PC screen; glyph bytes such as 0x01 and 0x1E stay.
  EXPECT_EQ(At(3, 4, 10), std::string("B \376\376\376\376\376\x01\x1E "));
  EXPECT_EQ(At(46, 4, 11), "Ev\376[2J\376[H\376\376");

  const std::string sent = Sent();
  for (const std::string& obeyed : {std::string("\033[2J\033[H\r\n"), std::string("\a"), std::string(1, '\0')})
    EXPECT_EQ(sent.find(obeyed), std::string::npos);
  EXPECT_NE(sent.find("Ev\376[2J\376[H\376\376"), std::string::npos);
}

}  // namespace
}  // namespace game_test
