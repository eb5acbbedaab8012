// session.cpp - the door's one session record.
#include "doorkit/session.h"

namespace doorkit {

DoorSession& Door() {
  static DoorSession session;
  return session;
}

void ResetDoorSession() { Door() = DoorSession{}; }

}  // namespace doorkit
