// data.cpp - the embedded screen image, font, bottom lines and song.
#include "infoview/reader.h"

#include <cstddef>

#if INFOVIEW_HAS_SONG
#include "infoview/data/song/song.h"
#endif

namespace bbspack_data {
// Hands the reader its compiled-in image, font, title, bottom line and song as pointer and length
// pairs. The lengths are separate symbols because an extern array declared without a bound carries
// no size. The song comes from EmbeddedSong or from the local array, depending on
// INFOVIEW_HAS_SONG.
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
#if INFOVIEW_HAS_SONG
  std::span<const std::uint8_t> song = infoview::EmbeddedSong();
#else
  std::span<const std::uint8_t> song{kInfoviewSong, kInfoviewSongSize};  // none: the reader runs silent
#endif
  // ReaderData is filled by position, so these entries must stay in its member order.
  return {{kInfoviewImage, kInfoviewImageSize},
          {kInfoviewFont, kInfoviewFontSize},
          {kInfoviewTitle, kInfoviewTitleSize},
          {kInfoview2BottomLine, kInfoview2BottomLineSize},
          song};
}

}  // namespace infoview
