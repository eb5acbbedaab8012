// song.cpp - the readers' song: the module bytes bbspack_embed compiled in.
#include "infoview/data/song/song.h"

#include <cstddef>

namespace infoview {

extern const std::uint8_t kSong[];
extern const std::size_t kSongSize;

std::span<const std::uint8_t> EmbeddedSong() { return {kSong, kSongSize}; }

}  // namespace infoview
