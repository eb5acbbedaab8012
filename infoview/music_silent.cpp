// music_silent.cpp - the music kit's calls doing nothing, linked only into a
// build that has no music kit: the reader then runs silent, its bars idle.
#include <algorithm>

#include "platform/music.h"

namespace platform {

void MusicSetOptions(bool, bool) {}
void MusicStart(std::span<const std::uint8_t>) {}
void MusicGetLevels(std::uint8_t* block) {
  std::fill_n(block, kMusicStatusBytes, std::uint8_t{0});
  std::fill_n(block + kMusicLevelOffset + 1, 9, std::uint8_t{255});  // every channel idle
}
void MusicFadeOut() {}
void MusicStop() {}
void MusicTick() {}

}  // namespace platform
