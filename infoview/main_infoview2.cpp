// main_infoview2.cpp - infoview2: the reader that polls the keyboard port.
#include "infoview/reader.h"
#include "platform/process.h"
#include "platform/vga.h"

int main() {
  return platform::RunMain([] {
    platform::VgaStartForProgram("infoview2");
    struct Close {
      ~Close() { platform::VgaShutdown(); }
    } close;
    infoview::RunReader(infoview::Build::kInfoview2, infoview::EmbeddedData());
    platform::ExitProgram(0);
  });
}
