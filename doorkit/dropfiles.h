// dropfiles.h - the BBS drop files the door reads: DORINFO<node>.DEF (for the
// serial port) and EXITINFO.BBS (the caller's record, written back at the end).
#pragma once

#include <optional>
#include <string>

namespace doorkit {

// "DORINFO" + node in decimal + ".DEF".
std::string DorinfoFileName(int node);

struct DorinfoPort {
  bool localMode = false;
  int comPort = 0;
};
// Line 4 of a DORINFO file: "COM0" local, "COM1".."COM9" ports 0..8,
// anything else (or missing) COM1. nullopt when the file cannot be opened.
std::optional<DorinfoPort> ReadDorinfoFile(const std::string& path);

// Session-level operations on Door():
// ReadDorinfo: dropPath + DORINFO<node>.DEF sets localMode and comPort;
// DoorHalt(7, "ERROR READING DORINFO<node>.DEF") when it cannot be opened.
void ReadDorinfo();
// ReadExitInfo: dropPath + EXITINFO.BBS into exitInfo;
// DoorHalt(7, "EXITINFO.BBS NOT FOUND!") when it cannot be opened.
void ReadExitInfo();
// WriteExitInfo: unless testMode, and only with a non-empty userName,
// replaces dropPath + EXITINFO.BBS with the record. Failures are ignored.
void WriteExitInfo();

// The drop-file path of a file name: dropPath + name.
std::string DropFilePath(const std::string& name);

}  // namespace doorkit
