// un-dck - unpacks an uploaded .dck page archive and enters it into the page index.

#include <iostream>
#include <string>
#include <vector>

#include "dck/console.h"
#include "dck/unpacker.h"
#include "platform/host/process.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return platform::RunMain([&args] {
    dck::Console console(std::cin, std::cout, dck::LocaleIsUtf8(), platform::IsTerminal(1));
    platform::ExitProgram(dck::RunUnpacker(args, console));
  });
}
