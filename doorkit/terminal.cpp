// terminal.cpp - the sysop's terminal: the local screen and keyboard on the
// controlling terminal, when the door has one.
#include "doorkit/doorkit.h"

namespace doorkit {

bool StartLocalTerminal() {
  // The terminal presenter and key decoder join here; until then the door
  // runs with the screen buffer alone, as on a board that starts it detached.
  return false;
}

}  // namespace doorkit
