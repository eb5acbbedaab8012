// music_opl_log.cpp - the register log and the song's run through it.
#include "platform/pc/music_opl_log.h"

#include <algorithm>
#include <cstdio>

#include "platform/pc/music_engine.h"

namespace platform {

void OplRegisterLog::write(int reg, int val) {
  // The label is written with the step's first register write, so a step that writes nothing
  // leaves no line.
  if (!open_) {
    if (!text_.empty() && text_.back() != '\n') text_ += '\n';
    text_ += label_;
    open_ = true;
  }
  char pair[8];
  // The masks hold each number to two digits, so a pair such as " B0=2A" takes six characters and
  // its terminator, which fits.
  std::snprintf(pair, sizeof pair, " %02X=%02X", reg & 0xFF, val & 0xFF);
  text_ += pair;
}

void OplRegisterLog::init() {
  // A reset gets a line of its own. Writes that follow in the same step open a new line with the
  // label repeated.
  if (!text_.empty() && text_.back() != '\n') text_ += '\n';
  text_ += label_ + " init\n";
  open_ = false;
}

// samples counts stereo frames, so twice as many values are cleared.
void OplRegisterLog::update(short* buf, int samples) { std::fill_n(buf, 2 * samples, short{0}); }

void OplRegisterLog::Step(const std::string& label) {
  if (open_) text_ += '\n';
  label_ = label;
  open_ = false;
}

std::string SongRegisterLog(std::span<const std::uint8_t> song) {
  OplRegisterLog log;
  // The engine keeps a pointer to log, so log is declared first and destroyed last. The sample
  // rate does not affect the text, because Tick is called directly.
  MusicEngine engine(44100, log);
  log.Step("load");
  if (!engine.Load(song)) return "the player refused the song\n";
  std::uint8_t block[kStatusBlockBytes];
  int highestOrder = 0;
  // One pass: until the tick that plays row 0 of order entry 0 again (it
  // leaves the player at row 1), and a safety stop far past the song's end.
  for (int tick = 1; tick < 100000; ++tick) {
    log.Step("tick " + std::to_string(tick));
    engine.Tick();
    engine.CopyStatus(block);
    // The first tick also ends at order 0, row 1, so the song must have moved past order 0 before
    // this counts as a wrap. A song that never does runs to the safety stop.
    if (block[kStatusOrder] == 0 && block[kStatusRow] == 1 && highestOrder > 0) break;
    highestOrder = std::max<int>(highestOrder, block[kStatusOrder]);
  }
  log.Step("fade");
  engine.FadeOut();
  // The fade reaches step 63 on tick 63. The extra tick records what is sent once the step no
  // longer rises.
  for (int step = 1; step <= kFadeTicks + 1; ++step) {
    log.Step("fade " + std::to_string(step));
    engine.Tick();
  }
  log.Step("stop");
  engine.Stop();
  // This ends the line of the stop step before the text is read.
  log.Step("");
  return "# The readers' song (infoview/data/song/song.txt) through the music engine:\n"
         "# every OPL register write (hex REGISTER=VALUE) that reaches the chip, one line\n"
         "# per step that writes: the load (\"init\" a chip reset), \"tick N\" for one pass\n"
         "# through the order list up to the tick that wraps to its top, \"fade N\" for the\n"
         "# ticks of a fade to silence, then the stop. A tick is 1/18.2 s.\n"
         "# Regenerate after a deliberate change: scripts/regenerate_song_log.sh\n"
         "# (or build/tools/opllog > platform/pc/tests/music_song_registers.log)\n" +
         log.Text();
}

}  // namespace platform
