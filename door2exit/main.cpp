// door2exit - converts DOOR.SYS in DIR (the current directory unless given) into EXITINFO.BBS there.
#include <cstdio>
#include <string>

#include "door2exit/door2exit.h"
#include "platform/host/process.h"

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "--help" || first == "-h") {
    std::fputs(door2exit::kHelp, stdout);
    return 0;
  }
  platform::RunMain([&first] { door2exit::RunDoor2Exit(first.empty() ? "." : first); });
  return 0;
}
