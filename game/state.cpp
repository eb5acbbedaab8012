// state.cpp - the game's state record and small text helpers.
#include "game/game.h"

#include "platform/files.h"

namespace game {

namespace {
GameState gState;
}

GameState& Game() { return gState; }

void ResetGameState() { gState = GameState{}; }

std::string ProgramDirectory() { return platform::ProgramDirectory(); }

std::string GameFile(std::string_view name) { return ProgramDirectory() + std::string(name); }

ShortString UpperCase(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return ShortString(s);
}

std::string Repeat(char c, int n) { return n > 0 ? std::string(static_cast<std::size_t>(n), c) : std::string(); }

}  // namespace game
