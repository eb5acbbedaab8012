// data.cpp - the readers' embedded data: the screen image, title and bottom
// line (from the sources beside this file), the song (song/), and the VGA
// model's standard font, which is the font the readers show.
#include <cstddef>

#include "infoview/data/song/song.h"
#include "infoview/reader.h"
#include "platform/pc/vga.h"

namespace bbspack_data {
extern const std::uint8_t kInfoviewImage[];
extern const std::size_t kInfoviewImageSize;
extern const std::uint8_t kInfoviewTitle[];
extern const std::size_t kInfoviewTitleSize;
extern const std::uint8_t kInfoview2BottomLine[];
extern const std::size_t kInfoview2BottomLineSize;
}  // namespace bbspack_data

namespace infoview {

ReaderData EmbeddedData() {
  using namespace bbspack_data;
  return {{kInfoviewImage, kInfoviewImageSize},
          platform::StandardFont(),
          {kInfoviewTitle, kInfoviewTitleSize},
          {kInfoview2BottomLine, kInfoview2BottomLineSize},
          EmbeddedSong()};
}

}  // namespace infoview
