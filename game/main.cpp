// main.cpp - keyfray, the typing duel door.
#include "doorkit/doorkit.h"
#include "game/game.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  return platform::RunMain([&] {
    doorkit::SetDoorArguments(argc, argv);
    doorkit::StartLocalTerminal();
    game::KeyfrayMain();
  });
}
