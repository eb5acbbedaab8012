// The song pinned to the register: every OPL write the music engine sends
// the chip, from the load through one pass, the wrap, a fade and the stop,
// against the golden log in platform/pc/tests/music_song_registers.log.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "infoview/data/song/song.h"
#include "platform/pc/music_opl_log.h"

using namespace platform;

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(SongRegisters, MatchTheGoldenLog) {
  std::ifstream in(SONG_REGISTER_LOG, std::ios::binary);
  ASSERT_TRUE(in) << "cannot read " << SONG_REGISTER_LOG;
  std::stringstream golden;
  golden << in.rdbuf();
  const std::vector<std::string> want = Lines(golden.str());
  const std::vector<std::string> got = Lines(SongRegisterLog(infoview::EmbeddedSong()));
  // The first line that differs says where the song (or the engine) changed.
  for (std::size_t i = 0; i < std::min(want.size(), got.size()); ++i) {
    ASSERT_EQ(got[i], want[i]) << "line " << i + 1 << " differs; after a deliberate change, "
                               << "regenerate: scripts/regenerate_song_log.sh";
  }
  ASSERT_EQ(got.size(), want.size()) << "the log has another length";
}

TEST(SongRegisters, TheLogRecordsEachStepsWritesInOrder) {
  OplRegisterLog log;
  log.Step("load");
  log.init();
  log.write(0x20, 0x61);
  log.Step("tick 1");
  log.Step("tick 2");  // a step without writes leaves no line
  log.write(0xB0, 0x32);
  log.write(0x1A0, 0x1FF);  // register and value are bytes
  log.Step("");
  EXPECT_EQ(log.Text(), "load init\nload 20=61\ntick 2 B0=32 A0=FF\n");
}

}  // namespace
