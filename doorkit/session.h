// session.h - DoorSession: the facts about the caller and the link that the
// door kit gathers at start-up and keeps current.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/shortstring.h"
#include "doorkit/dropfiles.h"
#include "doorkit/exitinfo.h"

namespace doorkit {

using common::ShortString;

struct DoorSession {
  ExitInfoRecord exitInfo;  // read at start-up, written back by DoorDone

  // Views into exitInfo.
  std::uint16_t baudRate() const { return exitInfo.baudRate(); }
  ShortString userName() const { return exitInfo.userName(); }
  void setUserName(std::string_view v) { exitInfo.setUserName(v); }
  ShortString userLocation() const { return exitInfo.userLocation(); }
  void setUserLocation(std::string_view v) { exitInfo.setUserLocation(v); }
  std::uint16_t securityLevel() const { return exitInfo.securityLevel(); }
  std::uint16_t minutesUsed() const { return exitInfo.minutesUsed(); }
  void setMinutesUsed(std::uint16_t v) { exitInfo.setMinutesUsed(v); }
  std::uint16_t timeLeft() const { return exitInfo.timeLeft(); }
  void setTimeLeft(std::uint16_t v) { exitInfo.setTimeLeft(v); }

  ShortString dropPath;         // drop-file directory, empty = current; ends in the separator when set
  std::string stateDirectory;   // /S: option: where the door keeps its own files; empty = not given
  bool testMode = false;        // "!": local test, no drop files, no write-back
  std::int16_t nodeNumber = 0;  // 1..255
  bool localMode = false;       // no link: nothing goes to the caller
  std::int16_t comPort = 0;     // 0 = COM1
  bool portGiven = false;       // /P: seen, so no DORINFO file is read
  bool timerOff = false;        // T option: no time accounting
  bool carrierWatch = false;
  bool doorReady = false;
  bool sysopBusy = false;  // shell or hang-up running; session watch idle
  bool chatActive = false;
  std::uint8_t screenLines = 0;
  std::uint8_t screenColumns = 0;
  std::int16_t bbsType = 0;  // 0 none, 1 RA, 2 PB or PROBOARD, 3 IMPACT
  ShortString bbsPath;
  std::int16_t statusPage = 0;
  std::int16_t statusPageCount = 0;
  std::array<ShortString, 3> statusPages;    // 1-based; entry 2 is the key help line
  std::array<std::uint16_t, 4> lastClock{};  // hour, minute, second, hundredths
  std::int16_t lastTimeLeft = 0;
  std::array<bool, 4> sysopToggles{};
  ShortString linkDescription;  // /L: option, if given

  // Where the caller's facts came from, and what is written back at the end.
  DropKind dropKind = DropKind::None;
  std::string dropFileGiven;                 // /F: option, if given
  std::string exitInfoPath;                  // the EXITINFO.BBS read (written back to the same file)
  std::vector<std::uint8_t> quickBbsRecord;  // the QuickBBS record as read, carried through
  bool nodeGiven = false;                    // node on the command line (it wins over the drop file's)
  int emulation = 1;                         // the caller's terminal from the drop file: 0 ASCII, 1 ANSI, ...
  // The caller's link named by the drop file ("fd:N,telnet"); wins over $DOOR_LINK.
  std::string dropLink;
  // The link when nothing names one: empty for the COM port of a DORINFO start, else "stdio".
  std::string defaultLink;
  bool guest = false;  // /GUEST: no drop files, the caller gives a name
  int guestMinutes = 30;
  bool headless = false;             // /H: no local screen even with a terminal
  int idleMinutes = 5;               // /I: minutes without a key from the caller; 0 = no limit
  std::uint64_t lastActivityUs = 0;  // monotonic time of the caller's last key
  bool idleWarned = false;           // the one-minute notice has been shown
  bool timeChecked = false;          // the first watch has looked at the time left
};

// The one session of the program.
DoorSession& Door();
// Back to the all-zero state before DoorInit (tests).
void ResetDoorSession();

}  // namespace doorkit
