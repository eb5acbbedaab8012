// terminal.cpp - the sysop's terminal: the local screen and keyboard on the
// controlling terminal, when the door has one the caller is not using.

#include "doorkit/doorkit.h"
#include "platform/link.h"
#include "platform/process.h"
#include "platform/terminal.h"

namespace doorkit {

bool StartLocalTerminal() {
  if (platform::LocalTerminalAttached()) return true;
  // /H: a board in the foreground starts its doors on its own terminal,
  // where no sysop watches the door.
  if (Door().headless) return false;
  platform::TerminalOptions options;
  // A board that runs the door on a pseudo-terminal makes it the controlling
  // terminal and hands it to the caller ("stdio"): the local screen stays off it.
  if (!Door().localMode) {
    std::string error;
    if (auto link = platform::ParseLinkDescription(DoorLinkDescription(), &error)) {
      if (link->kind == platform::LinkDescription::Kind::Stdio) options.linkFd = 0;
      if (link->kind == platform::LinkDescription::Kind::Descriptor) options.linkFd = link->fd;
    }
  }
  return platform::AttachLocalTerminal(options);
}

bool StandardErrorIsTerminal() { return platform::IsTerminal(2); }

const char* StandardErrorLineEnd() { return StandardErrorIsTerminal() ? "\r\n" : "\n"; }

}  // namespace doorkit
