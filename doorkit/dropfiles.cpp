// dropfiles.cpp - DORINFO<node>.DEF and EXITINFO.BBS for the session.
#include "doorkit/dropfiles.h"

#include "common/dostext.h"
#include "doorkit/halt.h"
#include "doorkit/session.h"
#include "platform/files.h"

namespace doorkit {

std::string DorinfoFileName(int node) { return "DORINFO" + std::to_string(node) + ".DEF"; }

std::optional<DorinfoPort> ReadDorinfoFile(const std::string& path) {
  auto data = platform::ReadFile(path);
  if (!data) return std::nullopt;
  common::DosTextReader reader(std::move(*data));
  std::string line4;
  for (int i = 1; i <= 4 && !reader.Eof(); ++i) {
    std::string line = reader.ReadLine();
    if (i == 4) line4 = line;
  }
  DorinfoPort port;
  // Compared as a whole line, letter case significant: "com2" or "COM2 " is COM1.
  if (line4 == "COM0") {
    port.localMode = true;
  } else if (line4.size() == 4 && line4.compare(0, 3, "COM") == 0 && line4[3] >= '1' && line4[3] <= '9') {
    port.comPort = line4[3] - '1';
  }
  return port;
}

std::string DropFilePath(const std::string& name) { return Door().dropPath.str() + name; }

void ReadDorinfo() {
  DoorSession& s = Door();
  std::string name = DorinfoFileName(s.nodeNumber);
  auto port = ReadDorinfoFile(DropFilePath(name));
  if (!port) DoorHalt(7, "ERROR READING " + name);
  s.localMode = port->localMode;
  s.comPort = static_cast<std::int16_t>(port->comPort);
}

void ReadExitInfo() {
  DoorSession& s = Door();
  if (!ReadExitInfoFile(DropFilePath("EXITINFO.BBS"), s.exitInfo)) DoorHalt(7, "EXITINFO.BBS NOT FOUND!");
}

void WriteExitInfo() {
  const DoorSession& s = Door();
  if (s.testMode || s.userName().empty()) return;
  WriteExitInfoFile(DropFilePath("EXITINFO.BBS"), s.exitInfo);  // a failed write-back is not reported
}

}  // namespace doorkit
