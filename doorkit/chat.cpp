// chat.cpp - the sysop's split-screen chat with the caller.
#include "doorkit/doorkit.h"

namespace doorkit {

// The chat comes with the game; until then F2 and Alt-C only save and
// redraw the screen around this call.
void SysopChat() {}

}  // namespace doorkit
