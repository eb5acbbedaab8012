// shell.cpp - the sysop's shell on the local terminal.
#include "doorkit/doorkit.h"

namespace doorkit {

// The shell comes with the game (it needs the terminal handed to a child);
// until then F3 and Alt-J only save and redraw the screen around this call.
void DoorShell(std::string_view) {}

}  // namespace doorkit
