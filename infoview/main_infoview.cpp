// main_infoview.cpp - infoview: the reader with its own keyboard handler.
#include "infoview/reader.h"
#include "platform/process.h"
#include "platform/vga.h"

int main() {
  return platform::RunMain([] {
    platform::VgaStartForProgram("infoview");
    struct Close {
      ~Close() { platform::VgaShutdown(); }
    } close;
    infoview::RunReader(infoview::Build::kInfoview, infoview::EmbeddedData());
    platform::ExitProgram(0);
  });
}
