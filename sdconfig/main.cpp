// sdconfig - edits the SiteDeck door's sitedeck.cfg in a full-screen form.
#include "platform/host/process.h"
#include "sdconfig/sdconfig.h"

int main() {
  return platform::RunMain([] { platform::ExitProgram(sdconfig::SdconfigMain()); });
}
