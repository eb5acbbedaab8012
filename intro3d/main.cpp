// intro3d - the pack's 3D intro: the turning "B.B.S." logo in mode 13h until
// a key is pressed, then a fade to black. BBSPACK_UNPACED=1 draws as fast as
// the machine can instead of one frame per display frame.
#include "intro3d/intro.h"
#include "intro3d/vga_device.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/vga.h"

namespace {

// Closes the window on every way out, the buffer message's exit included.
struct VgaSession {
  VgaSession() { platform::VgaStartForProgram("intro3d"); }
  ~VgaSession() { platform::VgaShutdown(); }
  VgaSession(const VgaSession&) = delete;
  VgaSession& operator=(const VgaSession&) = delete;
};

}  // namespace

int main() {
  return platform::RunMain([] {
    VgaSession vga;
    intro3d::VgaIntroDevice device;
    intro3d::IntroOptions options;
    options.paced = platform::GetEnv("BBSPACK_UNPACED").value_or("") != "1";
    intro3d::RunIntro(device, options);
    platform::ExitProgram(0);
  });
}
