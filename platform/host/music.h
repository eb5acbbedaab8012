// music.h - the AdLib music player kit: plays one HSC-Tracker song at about
// 18.2 ticks a second and keeps a level byte per channel for level bars.
#pragma once

#include <cstdint>
#include <span>

namespace platform {

// The kit's status block as MusicGetLevels copies it: 40 bytes; byte 17 + i
// is the level of channel i (1..9): 255 idle, else 0..15 falling one per tick.
inline constexpr int kMusicStatusBytes = 40;
inline constexpr int kMusicLevelOffset = 17;

// polled = false: the kit ticks by itself (timer-driven, the default);
// true leaves the ticks to MusicTick. The second flag is kept and unused.
void MusicSetOptions(bool polled, bool secondFlag);
// Stops any song, resets the chip, starts song (an HSC module in memory,
// which must stay valid while it plays) from its first order entry.
void MusicStart(std::span<const std::uint8_t> song);
// Copies the current status block (kMusicStatusBytes bytes) into block.
void MusicGetLevels(std::uint8_t* block);
// All channels fade to silence over 63 ticks; playback continues meanwhile.
void MusicFadeOut();
// Stops the song: the chip falls silent and the levels stop changing.
void MusicStop();
// One playback tick by hand (polled mode and tests).
void MusicTick();
// Playback ticks since the song started (about 18.2 a second).
std::uint64_t MusicTickCount();

// Without a sound device, or while a virtual clock is installed, the song
// plays silently: its ticks follow the clock (counted in samples of a
// 44.1 kHz stream), so the levels move exactly as they would with sound.

}  // namespace platform
