// song.h - the readers' embedded song: an HSC-Tracker module built at build
// time by tools/hscsong from song.txt beside this header.
#pragma once

#include <cstdint>
#include <span>

namespace infoview {

// The module bytes (15411), valid for the life of the program.
std::span<const std::uint8_t> EmbeddedSong();

}  // namespace infoview

// Callers outside the infoview namespace may name it without the prefix.
using infoview::EmbeddedSong;
