// speed_test.cpp - step delays of both rounds over their score thresholds, and the excuses.
#include <gtest/gtest.h>

#include <map>

#include "game/game.h"
#include "platform/host/clock.h"
#include "platform/host/random.h"

namespace game {
namespace {

// Checks the functions that set the game's pace and pick its excuses. The two delay tests run
// tables of scores through SoloDelayFor and DuelDelayFor, which get the delay in force as an
// argument and return the next one, so those cases need no game state. The excuse test does need
// it: PickExcuse leaves its choice in Game().excuseText, so the state is reset and a virtual clock
// installed before the picks are counted. The last test pins the title lengths.
struct SoloCase {
  std::uint16_t score, current, expected;
};

// Thresholds are exclusive: 50 still gives 450 and 51 gives 425. Once a threshold is passed the
// current delay no longer matters, so 26 turns 333 into 450.
TEST(SoloSpeed, DelayOfTheHighestThresholdPassed) {
  const SoloCase cases[] = {
      {0, 450, 450},
      {25, 333, 333},
      {26, 333, 450},
      {50, 450, 450},
      {51, 450, 425},
      {76, 0, 400},
      {101, 0, 375},
      {126, 0, 350},
      {151, 0, 325},
      {161, 0, 300},
      {171, 0, 275},
      {181, 0, 250},
      {191, 0, 225},
      {200, 0, 225},
      {201, 0, 200},
      {211, 0, 190},
      {221, 0, 180},
      {231, 0, 170},
      {241, 0, 160},
      {251, 0, 150},
      {261, 0, 140},
      {271, 0, 130},
      {281, 0, 120},
      {291, 0, 110},
      {325, 0, 110},
      {326, 0, 100},
      {351, 0, 90},
      {376, 0, 80},
      {401, 0, 70},
      {426, 0, 60},
      {451, 0, 50},
      {476, 0, 40},
      {501, 0, 30},
      {551, 0, 20},
      {601, 0, 10},
      {700, 0, 10},
      {701, 0, 5},
      {65535, 0, 5},
      // Falling back to 25 or less keeps the speed reached.
      {10, 200, 200},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SoloDelayFor(c.score, c.current), c.expected) << "score " << c.score;
  }
}

struct DuelCase {
  std::uint16_t sysop, caller, current, expected;
};

// Either player's score can reach a row, and the furthest row reached decides: 10 against 400
// gives 10 ms through the caller alone. With both at 20 or less the current delay is kept.
TEST(DuelSpeed, LastHoldingRowWins) {
  const DuelCase cases[] = {
      {0, 0, 240, 240},
      {20, 20, 77, 77},
      {21, 0, 77, 240},
      {0, 21, 77, 240},
      {0, 31, 0, 230},
      {55, 0, 0, 210},
      {0, 101, 0, 160},
      {171, 0, 0, 90},
      // The odd row: the caller needs more than 185 for 80 ms, the sysop only more than 180.
      {180, 181, 0, 90},
      {0, 185, 0, 90},
      {181, 0, 0, 80},
      {0, 186, 0, 80},
      {0, 191, 0, 70},
      {201, 0, 0, 60},
      {0, 226, 0, 50},
      {251, 0, 0, 40},
      {0, 276, 0, 30},
      {301, 0, 0, 20},
      {0, 351, 0, 10},
      {10, 400, 0, 10},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DuelDelayFor(c.sysop, c.caller, c.current), c.expected) << c.sysop << " / " << c.caller;
  }
  // Walks the whole gap in the odd row. Passing 240 as the current delay shows that the 90 comes
  // from the table.
  for (std::uint16_t caller = 181; caller <= 185; ++caller) EXPECT_EQ(DuelDelayFor(180, caller, 240), 90);
}

TEST(Excuses, TableAndDrawing) {
  const char* const expected[] = {
      "Sorry, sysop is not here or does not want to type right now",
      "He's busy with his girlfriend right now...",
      "Fuck them, i'm NOT coming!",
      "I don't wanna play with YOU",
      "He's playing pool fool!  (R.J. Malvick)",
      "He's playing russian roulette right now!",
      nullptr,  // our own crude refusal: 24 characters
      "Return to zork dork",
      "He's JUST beamed up by vedrix",
      "He's spying hard ... ",
  };
  for (int r = 1; r <= 10; ++r) {
    // Message 7 has no text here, so only its length is checked below.
    if (expected[r - 1]) {
      EXPECT_EQ(ExcuseMessage(r), expected[r - 1]) << r;
    }
  }
  EXPECT_EQ(ExcuseMessage(7).size(), 24u);
  EXPECT_TRUE(ExcuseMessage(0).empty());
  EXPECT_TRUE(ExcuseMessage(11).empty());

  // Re-seeded from the time of day on every pick: over many times of day
  // message 1 comes up about twice as often as each other one.
  ResetGameState();
  platform::VirtualClock clock;
  platform::ScopedClock useClock(clock);
  std::map<std::string, int> counts;
  const int picks = 22000;
  for (int i = 0; i < picks; ++i) {
    // The step cycles through 13 sizes, from 10,000 to 94,000, so that successive seeds are not
    // evenly spaced.
    clock.Advance(10'000 + 7'000 * static_cast<std::uint64_t>(i % 13));
    PickExcuse();
    ++counts[Game().excuseText.str()];
  }
  // Checked before the lookups below, because operator[] would add a missing message to the map.
  ASSERT_EQ(counts.size(), 10u);
  // 22000 picks give about 4000 for message 1 and 2000 for message 5. The tolerance of about 733
  // keeps the two ranges apart.
  EXPECT_NEAR(counts[std::string(ExcuseMessage(1))], picks * 2.0 / 11, picks / 30.0);
  EXPECT_NEAR(counts[std::string(ExcuseMessage(5))], picks / 11.0, picks / 30.0);
}

TEST(Titles, FieldTitlesHaveTheirWidths) {
  // The duel title is drawn over the title bar from column 5, so its 40 characters end at column
  // 44.
  EXPECT_EQ(std::string_view(kSoloTitle).size(), 41u);
  EXPECT_EQ(std::string_view(kDuelTitle).size(), 40u);
}

}  // namespace
}  // namespace game
