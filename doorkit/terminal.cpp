// terminal.cpp - the sysop's terminal: the local screen and keyboard on the
// controlling terminal, when the door has one the caller is not using.
#include <fcntl.h>
#include <unistd.h>

#include "doorkit/doorkit.h"
#include "platform/link.h"
#include "platform/terminal.h"

namespace doorkit {

bool StartLocalTerminal() {
  if (platform::LocalTerminalAttached()) return true;
  // A board that runs the door on a pseudo-terminal makes it the controlling
  // terminal and hands it to the caller ("stdio"): the local screen stays off it.
  if (platform::Link* link = DoorLink(); link && !Door().localMode) {
    int fd = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
      const bool callers = link->UsesTerminalOf(fd);
      ::close(fd);
      if (callers) return false;
    }
  }
  return platform::AttachLocalTerminal();
}

bool StandardErrorIsTerminal() { return ::isatty(2) == 1; }

}  // namespace doorkit
