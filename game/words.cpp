// words.cpp - the word list (KEYFRAY.DAT) and the random pick of a word.
#include <cerrno>

#include "common/dostext.h"
#include "game/game.h"
#include "platform/host/files.h"
#include "platform/host/process.h"
#include "platform/host/random.h"

namespace game {

bool ReadWordList(std::string_view fileName) {
  GameState& g = Game();
  if (!g.wordSlotsObtained) {
    g.wordList = std::make_unique<WordList>();
    g.wordSlotsObtained = true;
  }
  platform::GetRandom().Randomize();
  auto data = platform::ReadFile(GameFile(fileName));
  if (!data) {
    // A list that opened but could not be read is a run-time error, not a missing list.
    if (data.error().code == EIO) platform::RaiseRunError(platform::RunErrorFromErrno(EIO, false));
    return false;
  }
  common::DosTextReader reader(std::move(*data));
  // Later loads overwrite slots from 1 up; higher slots keep what they had.
  int n = 1;
  do {
    std::string line = reader.ReadLine();
    if (line.size() > kMaxWordLength) line.resize(kMaxWordLength);
    (*g.wordList)[static_cast<std::size_t>(n)] = ShortString(line);
    ++n;
  } while (!reader.Eof() && n != kMaxWordLines + 1);
  g.wordCount = static_cast<std::uint16_t>(n - 1);
  return true;
}

ShortString PickWord() {
  GameState& g = Game();
  if (!g.wordList || g.wordCount == 0) return ShortString();
  // 0..wordCount with 0 folded onto 1: slot 1 comes up twice as often.
  std::uint32_t r = platform::GetRandom().Next(std::uint32_t{g.wordCount} + 1);
  if (r < 1) r = 1;
  return (*g.wordList)[r];
}

}  // namespace game
