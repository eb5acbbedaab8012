// vga_launch.h - how the pack's VGA programs (infoview, infoview2, intro3d)
// open the VGA model, as their environment asks:
//   BBSPACK_VGA_DUMP=DIR   headless, paced as the window is, every changed
//                          frame written to DIR as frame-NNNNNN.png (the
//                          frame number); DIR is made if need be.
//   BBSPACK_VGA_KEYS="MS:HEX,..."  with the dump: scan codes typed at MS
//                          milliseconds (default: Esc at 6000).
//   BBSPACK_VGA_LOG=FILE   one line per frame shown (platform::VgaFrameLogLine).
// Otherwise a window. Without a display (none named, or one that no server
// answers) the program says so in one line, with how to run it, and ends with
// exit code 1; so does a dump directory it cannot write or a key script it
// cannot read.
#pragma once

#include <optional>
#include <string>

#include "platform/pc/vga.h"

namespace vgaprogram {

// The VGA session of a program's run: opened as above, closed on every way
// out of the scope (an exit by platform::ExitProgram included).
class VgaLaunch {
 public:
  explicit VgaLaunch(const std::string& programName);
  // A frame dump that lost frames (a full disk, a removed directory) says
  // so in one line on the way out.
  ~VgaLaunch();
  VgaLaunch(const VgaLaunch&) = delete;
  VgaLaunch& operator=(const VgaLaunch&) = delete;

 private:
  std::string programName_;
  bool dumping_ = false;
  std::optional<platform::VgaSession> session_;
};

}  // namespace vgaprogram
