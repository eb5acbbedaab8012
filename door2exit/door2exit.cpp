// door2exit.cpp - DOOR.SYS to EXITINFO.BBS.
#include "door2exit/door2exit.h"

#include <limits>

#include "common/dosnumber.h"
#include "common/dostext.h"
#include "platform/host/files.h"

namespace door2exit {

// Text that does not parse and a value outside the signed 32-bit range both come back as 0, so
// callers cannot tell either from a real zero.
std::int32_t DoorSysNumber(std::string_view line) {
  using Limits = std::numeric_limits<std::int32_t>;
  const auto number = common::ParseDosNumber(line, {.hexDigits = true, .tabsAreBlanks = true});
  if (!number) return 0;
  return static_cast<std::int32_t>(number->InRange(Limits::min(), Limits::max()).value_or(0));
}

DoorSysLines ParseDoorSys(std::string text) {
  DoorSysLines lines;
  common::DosTextReader reader(std::move(text));
  // Counting from 1 makes lines[10] the tenth line of the file; index 0 is not filled, and a short
  // file ends the loop early.
  for (int n = 1; n <= kDoorSysLines && !reader.Eof(); ++n) lines[static_cast<std::size_t>(n)] = reader.ReadLine();
  return lines;
}

doorkit::ExitInfoRecord ConvertDoorSys(const DoorSysLines& lines) {
  // Keeps the low 16 bits instead of clamping: 115200 becomes 49664 and -1 becomes 65535.
  auto low16 = [](std::int32_t v) { return static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) & 0xFFFF); };
  doorkit::ExitInfoRecord record;
  record.setUserName(lines[10]);
  record.setUserLocation(lines[11]);
  record.setSecurityLevel(low16(DoorSysNumber(lines[15])));
  record.setBaudRate(low16(DoorSysNumber(lines[2])));
  record.setTimeLeft(999);
  record.setMinutesUsed(low16(999 - DoorSysNumber(lines[19])));
  return record;
}

void RunDoor2Exit(const std::string& directory) {
  auto text = platform::ReadFile(platform::JoinPath(directory, "door.sys"));
  // Returning here leaves an existing exitinfo.bbs untouched.
  if (!text) return;
  doorkit::ExitInfoRecord record = ConvertDoorSys(ParseDoorSys(std::move(*text)));
  // The converter reports nothing: a board that finds no record falls back on its own.
  (void)doorkit::WriteExitInfoFile(platform::JoinPath(directory, "exitinfo.bbs"), record);
}

}  // namespace door2exit
