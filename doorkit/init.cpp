// init.cpp - the door's start-up: command line, drop files, environment,
// the caller's link and the local screen's window; the usage screen.
#include <cctype>
#include <cstdio>
#include <string>

#include "bbspack_version.h"
#include "common/cp437.h"
#include "common/dosnumber.h"
#include "common/shortstring.h"
#include "doorkit/art_data.h"
#include "doorkit/doorkit.h"
#include "platform/host/clock.h"
#include "platform/host/files.h"
#include "platform/host/process.h"
#include "platform/host/signals.h"
#include "platform/pc/textscreen.h"

namespace doorkit {
namespace {

std::vector<std::string> gArguments;
std::string gProgramName;

// "1:Bar  2:Chat ..." with the up and down arrow glyphs of code page 437.
constexpr std::string_view kKeyHelp =
    "1:Bar  2:Chat  3:Shell                   7:Time \030  8:Time \031  9:Exit  10:Hangup";

// A decimal number the way the door's arguments are read: leading blanks
// skipped, an optional sign, digits to the end; anything else, or a value
// that does not fit the 16-bit field, gives 0.
int ParseNumber(std::string_view text) {
  const auto number = common::ParseDosNumber(text, {.hexDigits = false});
  return number ? static_cast<int>(number->InRange(-32768, 32767).value_or(0)) : 0;
}

// Directories given to the door end in the separator. A DOS-style trailing
// backslash ("/bbs/node1" plus a backslash, as some board configurations write it)
// becomes the separator; on Linux it would otherwise be part of the file name.
void EndWithSeparator(ShortString& path) {
  if (path.empty()) return;
  if (path[path.size() - 1] == '\\') path[path.size() - 1] = '/';
  else if (path[path.size() - 1] != '/') path += '/';
}

// The command-line arguments after the program name.
std::vector<std::string> Parameters() {
  if (gArguments.size() <= 1) return {};
  return {gArguments.begin() + 1, gArguments.end()};
}

// The file name of argv[0] ("" without one).
std::string Argv0FileName() {
  if (gArguments.empty()) return {};
  std::string name = gArguments[0];
  if (auto slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
  return name;
}

// The name the program was started by, which the usage shows: the file name
// of argv[0], else the program's own name.
std::string InvokedName() {
  std::string name = Argv0FileName();
  return name.empty() ? DoorProgramName() : name;
}

void LocalWrite(int color, std::string_view text) {
  platform::TextScreen& screen = platform::LocalScreen();
  screen.TextColor(color);
  screen.WriteGlyphs(text);
}

void LocalLineEnd() {
  platform::LocalScreen().CarriageReturn();
  platform::LocalScreen().LineFeed();
}

}  // namespace

void SetDoorArguments(std::vector<std::string> argv) { gArguments = std::move(argv); }

void SetDoorArguments(int argc, char** argv) {
  std::vector<std::string> args;
  args.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
  SetDoorArguments(std::move(args));
}

const std::vector<std::string>& DoorArguments() { return gArguments; }

void SetDoorProgramName(std::string name) { gProgramName = std::move(name); }

std::string DoorProgramName() {
  if (!gProgramName.empty()) return gProgramName;
  std::string name = Argv0FileName();
  return name.empty() ? "door" : name;
}

bool OptionPresent(std::string_view word) {
  for (const std::string& arg : Parameters()) {
    std::string_view a = arg;
    if (!a.empty() && (a.front() == '-' || a.front() == '/')) a.remove_prefix(1);
    if (common::UpperAscii(a) == common::UpperAscii(word)) return true;
  }
  return false;
}

void ShowUsage() {
  platform::TextScreen& screen = platform::LocalScreen();
  const int rows = screen.rows();
  // Without a local screen the usage is printed: it is drawn on a screen tall
  // enough for all of it.
  if (!LocalScreenShown()) screen.SetMode(50);
  screen.TextBackground(0);
  screen.ClrScr();
  screen.GotoXY(1, 1);
  AnsiWrite(art::kUsageLogo);
  LocalLineEnd();

  const std::string name = InvokedName();
  const std::string indent = "              ";
  LocalWrite(8, "  \376 ");
  LocalWrite(7, "Usage   : ");
  LocalWrite(15, name);
  LocalWrite(7, " [options]");
  LocalLineEnd();
  LocalWrite(7, indent + name + " !" + "          - local testmode");
  LocalLineEnd();
  LocalWrite(7, indent + name + " ?" + "          - help screen");
  LocalLineEnd();
  LocalLineEnd();
  LocalWrite(8, "  \376 ");
  LocalWrite(7, "Options : /P:<comport>              - specify comport");
  LocalLineEnd();
  for (std::string_view line :
       {"/N:<node>                 - specify nodenumber", "/D:<path to dropfiles>    - path to EXITINFO.BBS",
        "/L:<link>                 - caller's link: stdio, fd:N, tty:PATH",
        "                            flags ,telnet ,utf8: fd:5,telnet",
        "/F:<drop file>            - DOOR32.SYS, DOOR.SYS, DORINFOx.DEF or", "                            EXITINFO.BBS",
        "/GUEST[:<minutes>]        - no drop files, asks the name (30 min)",
        "/I:<minutes>              - end after idle minutes (5, 0 = never)",
        "/H                        - no local screen, even on a terminal",
        "/S:<state dir>            - where the tables and the log live",
        "/T                        - don't use internal timer"}) {
    LocalWrite(7, indent + std::string(line));
    LocalLineEnd();
  }
  if (rows > 25) {
    LocalWrite(7, indent + "/24                       - use 24 lines window");
    LocalLineEnd();
  }
  LocalLineEnd();
  LocalWrite(8, "  \376 ");
  LocalWrite(7, "For more information, please refer to the documentation.");
  LocalLineEnd();

  // Without a local screen (the sysop typed "DOOR --help" in a shell), the
  // screen goes to standard output: in colour on a terminal, else as text.
  if (!LocalScreenShown()) {
    const bool colour = platform::IsTerminal(1);
    std::string out;
    for (int row = 1; row < screen.cursorRow(); ++row) {
      int end = 80;
      while (end > 0 && screen.GetCell(end, row).ch == ' ' && (screen.GetCell(end, row).attr & 0x70) == 0) --end;
      int attr = -1;
      for (int col = 1; col <= end; ++col) {
        platform::Cell cell = screen.GetCell(col, row);
        if (colour && cell.attr != attr) {
          attr = cell.attr;
          out += ColorPairSequence(attr & 0x0F, (attr >> 4) & 0x07);
        }
        common::AppendUtf8(out, common::Cp437ToUnicode(cell.ch));
      }
      if (colour) out += "\033[0m";
      out += '\n';
    }
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
  }
  platform::ExitProgram(0);
}

void ShowVersion() {
  const std::string name = InvokedName();
  std::printf("%s %.*s\n", name.c_str(), static_cast<int>(bbspack::kBbspackVersion.size()),
              bbspack::kBbspackVersion.data());
  std::fflush(stdout);
  platform::ExitProgram(0);
}

void DoorInit() {
  DoorSession& s = Door();
  platform::TextScreen& screen = platform::LocalScreen();
  const std::vector<std::string> params = Parameters();

  // 1. A fresh local screen and session facts. (Ctrl-C from the sysop's
  // keyboard arrives as a key in raw mode, so there is no break to turn off.)
  screen.SetWindow(1, 1, screen.columns(), screen.rows());  // the door's window is set below
  screen.TextBackground(0);
  screen.ClrScr();
  s.carrierWatch = true;
  platform::TimeOfDay now = platform::GetClock().Now();
  s.lastClock = {now.hour, now.minute, now.second, now.hundredths};
  s.portGiven = false;
  s.dropPath.clear();
  s.stateDirectory.clear();
  s.chatActive = false;
  s.sysopBusy = false;
  s.statusPage = 1;
  DetectMultitasker();
  s.lastTimeLeft = static_cast<std::int16_t>(s.timeLeft());
  // A board hangs up a pty door with SIGHUP and shuts down with SIGTERM: the
  // session watch ends the door as on a carrier loss.
  platform::InstallHangupSignals();

  // 2-5. The first argument: help, node number or local test mode.
  const std::string first = params.empty() ? std::string() : params[0];
  if (first == "?" || first == "-?" || first == "/?") ShowUsage();
  for (const std::string& arg : params) {
    if (arg == "--help" || arg == "-h" || arg == "/?" || arg == "-?") ShowUsage();
    if (arg == "--version") ShowVersion();
  }
  s.nodeNumber = static_cast<std::int16_t>(ParseNumber(first));
  s.nodeGiven = s.nodeNumber != 0;
  s.testMode = false;
  if (first == "!") {
    s.nodeNumber = 1;
    s.testMode = true;
    s.setMinutesUsed(0);
    s.setTimeLeft(20);
  }
  if (params.empty()) s.nodeNumber = 1;

  // 6-7. Options.
  s.timerOff = OptionPresent("T");
  for (const std::string& arg : params) {
    if (arg.size() < 2 || (arg[0] != '-' && arg[0] != '/')) continue;
    const char option = static_cast<char>(std::toupper(static_cast<unsigned char>(arg[1])));
    std::string_view value = std::string_view(arg).substr(2);
    if (common::UpperAscii(std::string_view(arg).substr(1, 5)) == "GUEST") {
      // /GUEST or /GUEST:minutes: a service without drop files.
      value = std::string_view(arg).substr(6);
      if (!value.empty() && (value.front() == ':' || value.front() == '=')) value.remove_prefix(1);
      s.guest = true;
      if (!value.empty()) {
        s.guestMinutes = ParseNumber(value);
        if (s.guestMinutes < 1 || s.guestMinutes > 1440)
          DoorHalt(8, "INVALID GUEST TIME", "use /GUEST:1 to /GUEST:1440 (minutes)");
      }
      continue;
    }
    if (!value.empty() && (value.front() == ':' || value.front() == '=')) value.remove_prefix(1);
    switch (option) {
      case 'P': {
        int port = ParseNumber(value);
        if (port < 0 || port > 4) DoorHalt(8, "INVALID COMPORT", "use /P:0 (local) to /P:4, or name the link with /L:");
        s.comPort = static_cast<std::int16_t>(port - 1);
        s.localMode = false;
        s.portGiven = true;
        if (port == 0) {
          s.localMode = true;
          s.comPort = 0;
        }
        break;
      }
      case 'N':
        s.nodeNumber = static_cast<std::int16_t>(ParseNumber(value));
        s.nodeGiven = true;
        break;
      case 'F': s.dropFileGiven = std::string(value); break;
      case 'I':
        s.idleMinutes = ParseNumber(value);
        if (s.idleMinutes < 0 || s.idleMinutes > 1440 || (s.idleMinutes == 0 && value != "0"))
          DoorHalt(8, "INVALID INACTIVITY LIMIT", "use /I:0 (none) to /I:1440 (minutes)");
        break;
      case 'H':
        // "-h" alone asks for the usage (above); /H and -H: no local screen.
        if (value.empty()) s.headless = true;
        break;
      case 'D':
        s.dropPath = value;
        EndWithSeparator(s.dropPath);
        break;
      case 'S': s.stateDirectory = value; break;
      case 'L':
        // The board names the caller's link itself: no DORINFO port is needed.
        s.linkDescription = value;
        s.localMode = false;
        s.portGiven = true;
        break;
      default: break;
    }
  }

  // 8-9. Node, then the drop files.
  if (s.nodeNumber == 0) s.nodeNumber = 1;
  if (s.nodeNumber < 1 || s.nodeNumber > 255) DoorHalt(8, "INVALID NODE NUMBER!", "give a node from 1 to 255");
  if (s.testMode) {
    s.localMode = true;
    s.comPort = 0;
    s.setUserName("SysOp");
    s.setUserLocation("SomeWhere");
  } else if (s.guest) {
    // inetd, xinetd, systemd or tcpserver: the caller on stdio, no drop
    // files; the game asks the name. A socket there speaks telnet.
    s.dropKind = DropKind::Guest;
    s.exitInfo = ExitInfoRecord{};
    s.setTimeLeft(static_cast<std::uint16_t>(s.guestMinutes));
    s.setMinutesUsed(0);
    if (s.linkDescription.empty()) {
      s.localMode = false;
      s.portGiven = true;
    }
    s.defaultLink = platform::IsSocketDescriptor(0) ? "stdio,telnet" : "stdio";
  } else {
    ReadDropFiles();
  }

  // 10-11. The caller's link; the video check always passes on a terminal.
  if (!s.localMode && !FossilDetect())
    DoorHalt(8, "FOSSIL driver not detected",
             "the caller's link \"" + DoorLinkDescription() +
                 "\" cannot be used; name it with /L:stdio, /L:fd:N or /L:tty:PATH");

  // 12. The board (an EXITINFO.BBS of RemoteAccess's layout only: the other
  // start-ups name their board by their drop file).
  if (!s.testMode && s.dropKind == DropKind::ExitInfo) {
    struct Board {
      const char* variable;
      std::int16_t type;
    };
    for (Board board : {Board{"RA", 1}, Board{"PB", 2}, Board{"PROBOARD", 2}, Board{"IMPACT", 3}}) {
      auto value = platform::GetEnv(board.variable);
      if (value && !value->empty()) {
        s.bbsType = board.type;
        s.bbsPath = *value;
      }
    }
    if (s.bbsType == 0) DoorHalt(2, "No BBS system detected", "set RA, PB, PROBOARD or IMPACT (for example RA=/bbs)");
    EndWithSeparator(s.bbsPath);
  }

  // 13. Status bar pages.
  s.statusPages[2] = kKeyHelp;
  s.statusPageCount = 2;

  // 14-16. The screen: a text window above the status row.
  s.screenLines = static_cast<std::uint8_t>(screen.windowHeight());
  if (OptionPresent("24") || OptionPresent("25")) s.screenLines = 25;
  s.screenColumns = static_cast<std::uint8_t>(screen.windowWidth());
  if (s.screenColumns != 80 || s.screenLines > 50) {
    screen.SetMode(25);
    s.screenLines = 25;
    s.screenColumns = 80;
  }
  Ansi().rows = s.screenLines;
  screen.TextBackground(0);
  screen.SetWindow(1, 1, 80, s.screenLines - 1);
  s.lastActivityUs = platform::GetClock().MonotonicUs();
  s.idleWarned = false;
  s.doorReady = true;
}

void DoorOpenPort() {
  if (!Door().localMode) FossilActivate();
}

}  // namespace doorkit
