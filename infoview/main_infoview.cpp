// main_infoview.cpp - infoview: the reader with its own keyboard handler.
#include "infoview/reader.h"
#include "platform/host/process.h"
#include "vgaprogram/vga_launch.h"

int main() {
  return platform::RunMain([] {
    vgaprogram::VgaLaunch vga("infoview");
    infoview::RunReader(infoview::Build::kInfoview, infoview::EmbeddedData());
    platform::ExitProgram(0);
  });
}
