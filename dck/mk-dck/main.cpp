// mk-dck - packs a web-page directory into a .dck archive for the SiteDeck door.

#include <iostream>

#include "dck/console.h"
#include "dck/packer.h"
#include "platform/host/process.h"

int main() {
  return platform::RunMain([] {
    dck::Console console(std::cin, std::cout, dck::LocaleIsUtf8(), platform::IsTerminal(0) && platform::IsTerminal(1));
    dck::RunPacker(console);
  });
}
