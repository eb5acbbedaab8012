// dropfiles.h - the BBS drop files the door reads: EXITINFO.BBS (the caller's
// record, RemoteAccess or QuickBBS layout, written back at the end) with
// DORINFOx.DEF (the serial port), and DOOR32.SYS or DOOR.SYS (read only).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace doorkit {

// "DORINFO" + node in decimal + ".DEF".
std::string DorinfoFileName(int node);
// The names a board may give node's DORINFO file, in the order they are
// tried: decimal, the hexadecimal name of Synchronet (node 10: DORINFOA.DEF),
// then DORINFO1.DEF (Mystic, and boards with one name for every node).
std::vector<std::string> DorinfoFileNames(int node);

struct DorinfoPort {
  bool localMode = false;
  int comPort = 0;
};
// Line 4 of a DORINFO file: "COM0" local, "COM1".."COM9" ports 0..8,
// anything else (or missing) COM1. nullopt when the file cannot be opened.
std::optional<DorinfoPort> ReadDorinfoFile(const std::string& path);

// The kinds of drop file the door starts from, known by the file's name.
enum class DropKind { None, ExitInfo, QuickBbs, Dorinfo, Door32, DoorSys, Guest };
// The kind a file name (any letter case, any directory) stands for: DOOR32.SYS,
// DOOR.SYS, DORINFO*.DEF, EXITINFO.BBS; None for any other name.
DropKind DropKindOfName(std::string_view path);

// EXITINFO.BBS sizes: RemoteAccess 2.x and QuickBBS 2.90 (what Synchronet writes).
inline constexpr std::size_t kQuickBbsExitInfoSize = 903;

// The caller's facts from a text drop file.
struct CallerFacts {
  std::string name;  // real name, else the alias
  std::string location;
  std::uint16_t baudRate = 0;
  std::uint16_t securityLevel = 0;
  int minutesLeft = 0;
  int node = 0;          // 0: the file gives none
  int emulation = 1;     // 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 max graphics
  int commType = 0;      // DOOR32.SYS: 0 local, 1 serial, 2 telnet
  long commHandle = -1;  // DOOR32.SYS line 2
};
// DOOR32.SYS (11 lines). nullopt when it has fewer than 9 lines.
std::optional<CallerFacts> ParseDoor32Sys(std::string text);
// DOOR.SYS (52 lines, or the short forms of 20 and more). nullopt when it has fewer than 19.
std::optional<CallerFacts> ParseDoorSys(std::string text);
// A DORINFOx.DEF read for the caller (lines 7-12), when no EXITINFO.BBS is beside it.
std::optional<CallerFacts> ParseDorinfoCaller(std::string text);

// Session-level operations on Door():
// ReadDorinfo: the DORINFO file of the node (DorinfoFileNames, or the one /F:
// names) sets localMode and comPort; DoorHalt(7, "ERROR READING DORINFO<node>.DEF")
// when none can be opened.
void ReadDorinfo();
// ReadExitInfo: EXITINFO.BBS into exitInfo, in either layout; DoorHalt(7,
// "EXITINFO.BBS NOT FOUND!") when it cannot be opened, exit code 7 with a
// message naming the size for a file of neither size.
void ReadExitInfo();
// WriteExitInfo: unless testMode, and only with a non-empty userName and a
// start from EXITINFO.BBS, replaces it with the record in the layout it was
// read in, time fields never wrapped. Failures are ignored.
void WriteExitInfo();
// The start-up from the drop files (DoorInit): /F: or the first drop file
// found, read into Door(); ends the program through DoorHalt when none will do.
void ReadDropFiles();

// The drop-file path of a file name: dropPath + name.
std::string DropFilePath(const std::string& name);
// The directory drop files are looked up in, for messages ("." for the current one).
std::string DropDirectoryForMessages();

}  // namespace doorkit
