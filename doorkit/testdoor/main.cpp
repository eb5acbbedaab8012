// testdoor - a small door over the door kit, run as a board runs a door: it
// greets the caller, echoes keys until Enter or Q, and ends. "!" raises a
// run-time error, "*" a fault (SIGSEGV), "#" sends a 255 byte.
#include <signal.h>

#include <string>

#include "doorkit/doorkit.h"
#include "platform/host/process.h"

using namespace doorkit;

int main(int argc, char** argv) {
  return platform::RunMain([&] {
    SetDoorProgramName("testdoor");
    ExitReportInit();
    AnsiInit();
    SetDoorArguments(argc, argv);
    DoorInit();
    if (Door().localMode) Door().comPort = 3;
    DoorOpenPort();
    StartLocalTerminal();  // once the link is known: it may be on the controlling terminal

    DoorClrScr();
    DoorTextColor(14);
    DoorWrite("Hello " + Door().userName().str());
    DoorWriteLn("");
    DoorTextColor(7);
    DoorWrite("Keys:");
    for (;;) {
      std::uint8_t key = DoorReadKey();
      if (key == 0) continue;
      if (key == 13 || key == 'q' || key == 'Q') break;
      if (key == '!') platform::RaiseRunError(201);  // the exit report, end to end
      if (key == '*') ::raise(SIGSEGV);              // the report of a fatal signal
      if (key == '#') {
        DoorWrite("\377");  // a 255 byte on its way out
        continue;
      }
      if (key < 32 || key == 127) DoorWrite("<" + std::to_string(key) + ">");
      else DoorWrite(std::string(1, static_cast<char>(key)));
    }
    DoorWriteLn("");
    DoorWrite("Bye");
    DoorDone();
  });
}
