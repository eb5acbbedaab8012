// opllog - prints the register log of the readers' song (or of the HSC
// module given) to standard output: the text the golden file
// platform/pc/tests/music_song_registers.log holds.
//   opllog [SONG.hsc] > platform/pc/tests/music_song_registers.log
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "infoview/data/song/song.h"
#include "platform/pc/music_opl_log.h"

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: opllog [SONG.hsc]\n");
    return 2;
  }
  std::vector<std::uint8_t> file;
  std::span<const std::uint8_t> song = infoview::EmbeddedSong();
  if (argc == 2) {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "opllog: cannot read %s\n", argv[1]);
      return 1;
    }
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    song = file;
  }
  const std::string log = platform::SongRegisterLog(song);
  std::fwrite(log.data(), 1, log.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
