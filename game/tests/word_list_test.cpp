// word_list_test.cpp - reading KEYFRAY.DAT into the word slots and drawing words.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include "game/game.h"
#include "platform/host/clock.h"
#include "platform/host/files.h"
#include "platform/host/process.h"
#include "platform/host/random.h"
#include "testing/temp_dir.h"

namespace game {
namespace {

// Loads small word files through ReadWordList and checks the slots, the word count and the words
// PickWord draws. Each test writes KEYFRAY.DAT into its own temporary directory, which SetUp makes
// the program directory, so the list is found by its bare name. Slots and count live in the global
// game state, which is why SetUp resets it first. The last test loads the shipped list instead.
class WordListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGameState();
    platform::SetProgramDirectory(dir.path());
  }
  // Runs before the members are destroyed, so the setting is dropped while the temporary directory
  // still exists.
  void TearDown() override { platform::SetProgramDirectory(std::nullopt); }
  // Entries count from 1, so n is used as the index unshifted.
  std::string Slot(int n) { return (*Game().wordList)[static_cast<std::size_t>(n)].str(); }

  platform::VirtualClock clock;
  platform::ScopedClock useClock{clock};
  testing_support::TempDir dir;
};

TEST_F(WordListTest, OneLineListAlwaysGivesThatEntry) {
  dir.Write("KEYFRAY.DAT", "lonely\r\n");
  ASSERT_TRUE(ReadWordList("KEYFRAY.DAT"));
  EXPECT_EQ(Game().wordCount, 1);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(PickWord().str(), "lonely");
}

TEST_F(WordListTest, LongLineIsCutToItsFirstTwentyFiveCharacters) {
  // The first line has 30 characters. The five cut off must not become an entry of their own, and
  // the last line counts although it has no line end.
  dir.Write("KEYFRAY.DAT", "abcdefghijklmnopqrstuvwxyz0123\r\nsecond line with a space\r\n\r\nlast");
  ASSERT_TRUE(ReadWordList("KEYFRAY.DAT"));
  EXPECT_EQ(Game().wordCount, 4);
  EXPECT_EQ(Slot(1), "abcdefghijklmnopqrstuvwxy");
  EXPECT_EQ(Slot(2), "second line with a space");
  EXPECT_EQ(Slot(3), "");  // an empty line is an empty entry
  EXPECT_EQ(Slot(4), "last");
}

TEST_F(WordListTest, TwelveHundredLinesGiveNineHundredNinetyNineEntries) {
  std::string data;
  for (int i = 1; i <= 1200; ++i) data += "w" + std::to_string(i) + "\r\n";
  dir.Write("KEYFRAY.DAT", data);
  ASSERT_TRUE(ReadWordList("KEYFRAY.DAT"));
  EXPECT_EQ(Game().wordCount, 999);
  EXPECT_EQ(Slot(999), "w999");
  EXPECT_EQ(Slot(1000), "");
}

TEST_F(WordListTest, ShorterReloadKeepsTheHigherSlots) {
  dir.Write("KEYFRAY.DAT", "one\r\ntwo\r\nthree\r\n");
  ASSERT_TRUE(ReadWordList("KEYFRAY.DAT"));
  dir.Write("keyfray.dat", "uno\r\n");  // found case-insensitively after the first is gone
  std::remove((dir / "KEYFRAY.DAT").c_str());
  ASSERT_TRUE(ReadWordList("KEYFRAY.DAT"));
  EXPECT_EQ(Game().wordCount, 1);
  EXPECT_EQ(Slot(1), "uno");
  // A reload overwrites just the slots it has lines for, so wordCount, not an empty slot, tells
  // where the current list ends.
  EXPECT_EQ(Slot(3), "three");
}

TEST_F(WordListTest, MissingFileIsReported) {
  EXPECT_FALSE(ReadWordList("KEYFRAY.DAT"));
  // The slots are obtained even when there is no file to fill them from.
  EXPECT_TRUE(Game().wordSlotsObtained);
}

TEST_F(WordListTest, ListThatCannotBeReadIsARunTimeError) {
  // /proc/self/mem opens, but reading its first page fails with EIO.
  ASSERT_EQ(symlink("/proc/self/mem", (dir / "KEYFRAY.DAT").c_str()), 0);
  // Caught by hand because the error's code is checked as well as its type.
  try {
    ReadWordList("KEYFRAY.DAT");
    FAIL() << "no run-time error";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.code, 100);  // disk read error
  }
}

TEST_F(WordListTest, SlotOneComesUpTwiceAsOften) {
  dir.Write("KEYFRAY.DAT", "a\r\nb\r\nc\r\nd\r\n");
  ASSERT_TRUE(ReadWordList("KEYFRAY.DAT"));
  // A fixed seed makes the counts the same on every run.
  platform::GetRandom().Seed(12345);
  std::map<std::string, int> counts;
  const int draws = 50000;
  for (int i = 0; i < draws; ++i) ++counts[PickWord().str()];
  // A draw of an empty or stale slot would show up as a fifth word.
  ASSERT_EQ(counts.size(), 4u);
  // Expected shares: a 2/5, the others 1/5 each.
  EXPECT_NEAR(counts["a"], draws * 2.0 / 5, draws / 50.0);
  for (const char* w : {"b", "c", "d"}) EXPECT_NEAR(counts[w], draws / 5.0, draws / 50.0) << w;
}

TEST_F(WordListTest, ShippedListHasNineHundredNinetyNineEntriesOfAtMostTwentyFive) {
  auto data = platform::ReadFile(KEYFRAY_DAT_PATH);
  ASSERT_TRUE(data);
  platform::SetProgramDirectory(platform::DirectoryOf(KEYFRAY_DAT_PATH));
  ASSERT_TRUE(ReadWordList("KEYFRAY.DAT"));
  EXPECT_EQ(Game().wordCount, 999);
  // Counted in the raw bytes, since wordCount stops at 999 and would not show surplus lines.
  EXPECT_EQ(std::count(data->begin(), data->end(), '\n'), 999);
  EXPECT_EQ(std::count(data->begin(), data->end(), '\r'), 999);
  int phrases = 0;
  for (int i = 1; i <= 999; ++i) {
    EXPECT_FALSE(Slot(i).empty());
    EXPECT_LE(Slot(i).size(), kMaxWordLength);
    phrases += Slot(i).find(' ') != std::string::npos;
  }
  EXPECT_GT(phrases, 50);
}

}  // namespace
}  // namespace game
