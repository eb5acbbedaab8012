// main_infoview2.cpp - infoview2: the reader that polls the keyboard port.
#include "infoview/reader.h"
#include "platform/host/process.h"
#include "vgaprogram/vga_launch.h"

int main() {
  return platform::RunMain([] {
    vgaprogram::VgaLaunch vga("infoview2");
    infoview::RunReader(infoview::Build::kInfoview2, infoview::EmbeddedData());
    platform::ExitProgram(0);
  });
}
