// fake_music.cpp - the recording music kit of the reader's tests.
#include "infoview/tests/fake_music.h"

#include <algorithm>

#include "platform/host/clock.h"
#include "platform/host/music.h"

namespace fake_music {
// Implements the platform's music calls without sound: each appends to this shared log, which
// tests compare as a whole, so Reset must run before a scenario.
std::vector<std::string> gCalls;
std::array<std::uint8_t, 10> gLevels{};
std::uint64_t gLevelsAtUs = 0;

void Reset() {
  gCalls.clear();
  gLevels.fill(255);
}
}  // namespace fake_music

namespace platform {

void MusicSetOptions(bool polled, bool secondFlag) {
  fake_music::gCalls.push_back("options " + std::to_string(polled) + " " + std::to_string(secondFlag));
}
void MusicStart(std::span<const std::uint8_t> song) {
  fake_music::gCalls.push_back("start " + std::to_string(song.size()));
}
void MusicGetLevels(std::uint8_t* block) {
  // Stamped on entry, so a test can tell whether the caller waited for the retrace before asking.
  fake_music::gLevelsAtUs = GetClock().MonotonicUs();
  std::fill_n(block, kMusicStatusBytes, std::uint8_t{0x5A});  // the kit's other status bytes
  // Channels count from 1; the byte at kMusicLevelOffset itself keeps the 0x5A filler.
  for (int i = 1; i <= 9; ++i) block[kMusicLevelOffset + i] = fake_music::gLevels[i];
  // Back-to-back reads collapse into one entry, keeping the log independent of how many passes the
  // key loop makes.
  if (fake_music::gCalls.empty() || fake_music::gCalls.back() != "levels") fake_music::gCalls.push_back("levels");
}
void MusicFadeOut() { fake_music::gCalls.push_back("fade"); }
void MusicStop() { fake_music::gCalls.push_back("stop"); }
void MusicTick() { fake_music::gCalls.push_back("tick"); }

}  // namespace platform
