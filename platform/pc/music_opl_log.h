// music_opl_log.h - a register log of the music: an OPL "chip" that records
// every write the music engine sends it, tick by tick, as text. The song's
// log is pinned by a golden file (platform/pc/tests/music_song_registers.log),
// as AdPlug tests its players; build/tools/opllog writes it anew.
#pragma once

#include <adplug/opl.h>

#include <cstdint>
#include <span>
#include <string>

namespace platform {

// Records writes and resets; renders silence. Each line of Text() is one
// step that wrote something: its label, then "RR=VV" pairs (hex) in order.
class OplRegisterLog final : public Copl {
 public:
  void write(int reg, int val) override;
  void init() override;
  void update(short* buf, int samples) override;

  // Starts a new step: what is written from now on is listed under label.
  void Step(const std::string& label);
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  std::string label_ = "start";
  bool open_ = false;  // label_ already begun a line
};

// The song's register log: the load, every tick of one pass through the order
// list and the first tick after it wraps, a fade to silence (63 ticks and one
// more), and the stop. A header of comment lines says what it is.
std::string SongRegisterLog(std::span<const std::uint8_t> song);

}  // namespace platform
