// data.cpp - the embedded screen image, font, bottom lines and song.
#include "infoview/reader.h"

#include <cstddef>

namespace bbspack_data {
extern const std::uint8_t kInfoviewImage[];
extern const std::size_t kInfoviewImageSize;
extern const std::uint8_t kInfoviewFont[];
extern const std::size_t kInfoviewFontSize;
extern const std::uint8_t kInfoviewTitle[];
extern const std::size_t kInfoviewTitleSize;
extern const std::uint8_t kInfoview2BottomLine[];
extern const std::size_t kInfoview2BottomLineSize;
extern const std::uint8_t kInfoviewSong[];
extern const std::size_t kInfoviewSongSize;
}  // namespace bbspack_data

namespace infoview {

ReaderData EmbeddedData() {
  using namespace bbspack_data;
  return {{kInfoviewImage, kInfoviewImageSize},
          {kInfoviewFont, kInfoviewFontSize},
          {kInfoviewTitle, kInfoviewTitleSize},
          {kInfoview2BottomLine, kInfoview2BottomLineSize},
          {kInfoviewSong, kInfoviewSongSize}};
}

}  // namespace infoview
