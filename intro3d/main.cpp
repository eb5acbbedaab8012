// intro3d - the pack's 3D intro: the turning "B.B.S." logo in mode 13h until
// a key is pressed, then a fade to black. BBSPACK_UNPACED=1 draws as fast as
// the machine can instead of one frame per display frame.
#include "intro3d/intro.h"
#include "platform/host/files.h"
#include "platform/host/process.h"
#include "vgaprogram/vga_launch.h"

int main() {
  return platform::RunMain([] {
    // Closes the window on every way out, the buffer message's exit included.
    vgaprogram::VgaLaunch vga("intro3d");
    intro3d::IntroOptions options;
    options.paced = platform::GetEnv("BBSPACK_UNPACED").value_or("") != "1";
    intro3d::RunIntro(options);
    platform::ExitProgram(0);
  });
}
