// door2exit.h - converts a 52-line DOOR.SYS into an EXITINFO.BBS record.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/exitinfo.h"

namespace door2exit {

inline constexpr int kDoorSysLines = 52;

// What door2exit --help prints.
inline constexpr const char* kHelp =
    "usage: door2exit [DIR]\n"
    "Converts DIR/door.sys (DIR: the current directory unless given) into the\n"
    "EXITINFO.BBS record DIR/exitinfo.bbs for doors that read only that file.\n";
using DoorSysLines = std::array<std::string, kDoorSysLines + 1>;  // 1-based; [0] unused

// The number of a DOOR.SYS line: leading blanks, an optional sign, decimal
// digits or "$" and hexadecimal digits, and nothing else on the line;
// anything else (or a value outside the signed 32-bit range) is 0.
std::int32_t DoorSysNumber(std::string_view line);

// Reads up to 52 lines of DOOR.SYS text; missing lines stay empty.
DoorSysLines ParseDoorSys(std::string text);

// The record: all zero except name, location, security, speed, minutes.
doorkit::ExitInfoRecord ConvertDoorSys(const DoorSysLines& lines);

// The program: "door.sys" in directory to "exitinfo.bbs" there. Nothing
// happens when there is no DOOR.SYS; no error is ever reported.
void RunDoor2Exit(const std::string& directory);

}  // namespace door2exit
