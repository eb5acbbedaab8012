// main.cpp - keyfray, the typing duel door.
#include "doorkit/doorkit.h"
#include "game/game.h"
#include "platform/host/process.h"

int main(int argc, char** argv) {
  return platform::RunMain([&] {
    doorkit::SetDoorArguments(argc, argv);
    game::KeyfrayStart();
    // Only once the session and its link are known: "keyfray ?" then prints
    // its usage where the sysop can read it, and a local run ("!") takes the
    // terminal even when DOOR_LINK names the caller's side.
    doorkit::StartLocalTerminal();
    game::KeyfrayMenu();
  });
}
