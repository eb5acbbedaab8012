// shell.cpp - the sysop's shell on the local terminal, with the caller's link
// let go meanwhile and EXITINFO.BBS written, as for any program the board runs.
#include <string>
#include <vector>

#include "doorkit/doorkit.h"
#include "platform/host/files.h"
#include "platform/host/terminal.h"
#include "platform/pc/textscreen.h"

namespace doorkit {

std::string ShellProgram() {
  for (const char* name : {"COMSPEC", "SHELL"})
    if (auto value = platform::GetEnv(name); value && !value->empty()) return *value;
  return "/bin/sh";
}

void DoorShell(std::string_view command) {
  const std::string directory = platform::CurrentDirectory();
  DoorClrScr();
  std::vector<std::string> args;
  if (!command.empty()) {
    args = {"-c", std::string(command)};
  } else {
    constexpr std::string_view kHold = "Please hold on while formatting some hard drives...";
    DoorGotoXY(40 - static_cast<int>(kHold.size()) / 2, 1);
    DoorTextColor(15);
    DoorWrite(kHold);
    DoorGotoXY(1, 2);
    DoorTextColor(8);
    DoorSeparator();
    platform::LocalScreen().TextColor(7);
    StatusBarClear();
    DoorDelay(20);
  }
  DoorDone();
  platform::RunOnTerminal(ShellProgram(), args);  // its result is not reported
  DoorOpenPort();
  // Not reported: the shell ran as a child, so the door's own directory is
  // unchanged unless something removed it meanwhile.
  (void)platform::ChangeDirectory(directory);
}

}  // namespace doorkit
