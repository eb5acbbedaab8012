// fake_music.h - a music kit for the reader's tests: records the calls and
// serves levels the test sets.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fake_music {
// "options 0 1", "start 123", "levels", "fade", "stop", "tick"
extern std::vector<std::string> gCalls;
// Levels of channels 1-9 (index 1..9) served by MusicGetLevels.
extern std::array<std::uint8_t, 10> gLevels;
// Clock time of the last MusicGetLevels.
extern std::uint64_t gLevelsAtUs;
void Reset();
}  // namespace fake_music
