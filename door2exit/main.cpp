// door2exit - converts DOOR.SYS in the current directory into EXITINFO.BBS.
#include "door2exit/door2exit.h"
#include "platform/process.h"

int main() {
  platform::RunMain([] { door2exit::RunDoor2Exit("."); });
  return 0;
}
