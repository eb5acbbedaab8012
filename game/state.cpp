// state.cpp - the game's state record, where its files are, and small text helpers.
#include "bbspack_version.h"
#include "doorkit/session.h"
#include "game/game.h"
#include "platform/host/files.h"

namespace game {

namespace {
GameState gState;

std::string WithSeparator(std::string directory) {
  // The empty test must come first, since back() needs at least one character. An empty directory
  // would turn into the root, so StateDirectory checks the configured values before passing them
  // here.
  if (directory.empty() || directory.back() != platform::kPathSeparator) directory += platform::kPathSeparator;
  return directory;
}

// A system install has its shared data directory below the programs' bin/.
std::optional<std::string> SystemDataDirectory() {
  std::string shared = ProgramDirectory() + std::string(bbspack::kBbspackDataBelowBin);
  // A directory that cannot be listed counts as no system install, and the callers fall back to
  // the program's own directory.
  if (!platform::ListDirectory(shared)) return std::nullopt;
  return WithSeparator(shared);
}
}  // namespace

GameState& Game() { return gState; }

void ResetGameState() { gState = GameState{}; }

std::string ProgramDirectory() { return platform::ProgramDirectory(); }

std::string SharedDataDirectory() { return SystemDataDirectory().value_or(ProgramDirectory()); }

// The first source that is set wins: the session's directory, KEYFRAY_STATE, the system state
// directory, then the program's directory.
std::string StateDirectory() {
  const std::string& given = doorkit::Door().stateDirectory;
  if (!given.empty()) return WithSeparator(given);
  if (auto env = platform::GetEnv("KEYFRAY_STATE"); env && !env->empty()) return WithSeparator(*env);
  if (SystemDataDirectory()) return WithSeparator(std::string(bbspack::kBbspackStateDir));
  return ProgramDirectory();
}

// A file in the state directory hides a shipped one of the same name. When neither exists the
// state path is returned, so a table or log written for the first time is created there.
std::string GameFile(std::string_view name) {
  std::string state = StateDirectory() + std::string(name);
  if (auto found = platform::FindFile(state)) return *found;
  if (auto shipped = platform::FindFile(SharedDataDirectory() + std::string(name))) return *shipped;
  return state;
}

// Folds the same letters as UpperKey, which lets RunWord compare a typed key with the word's first
// letter.
ShortString UpperCase(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return ShortString(s);
}

// Without the test a negative n would become a huge size in the cast.
std::string Repeat(char c, int n) { return n > 0 ? std::string(static_cast<std::size_t>(n), c) : std::string(); }

}  // namespace game
