// dropfiles.cpp - the drop files of the session: EXITINFO.BBS (RemoteAccess or
// QuickBBS) with DORINFOx.DEF, DOOR32.SYS and DOOR.SYS, and the choice among them.
#include "doorkit/dropfiles.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <vector>

#include "common/dostext.h"
#include "common/le.h"
#include "common/shortstring.h"
#include "doorkit/doorkit.h"
#include "doorkit/halt.h"
#include "doorkit/session.h"
#include "platform/host/files.h"

namespace doorkit {
namespace {

// QuickBBS 2.90 EXITINFO.BBS: the fields that differ from RemoteAccess.
namespace quickbbs {
constexpr std::size_t kSecurityLevel = 373;  // 16-bit unsigned
constexpr std::size_t kElapsed = 387;        // minutes used today, signed 16 bits
constexpr std::size_t kTimeLimit = 435;      // minutes allowed, signed 16 bits
}  // namespace quickbbs

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::vector<std::string> Lines(std::string text) {
  common::DosTextReader reader(std::move(text));
  std::vector<std::string> lines;
  while (!reader.Eof()) lines.push_back(reader.ReadLine());
  return lines;
}

// A number at the start of a line ("33600", " 45", "-1"); fallback when there is none.
long LeadingNumber(std::string_view text, long fallback) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end == text.data()) return fallback;
  return value;
}

std::uint16_t Clamp16(long value) { return static_cast<std::uint16_t>(std::clamp<long>(value, 0, 65535)); }

// Minutes are kept below the 16-bit field's wrap: the session watch reads a
// count above 32000 as a wrapped (used-up) one.
int ClampMinutes(long value) { return static_cast<int>(std::clamp<long>(value, 0, 32000)); }

std::string Trim(std::string s) {
  s.erase(s.find_last_not_of(" \t") + 1);
  s.erase(0, std::min(s.find_first_not_of(" \t"), s.size()));
  return s;
}

std::string Line(const std::vector<std::string>& lines, std::size_t number) {
  return number >= 1 && number <= lines.size() ? Trim(lines[number - 1]) : std::string();
}

std::string DirectoryOfPath(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FileNameOfPath(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

void Halt(int code, const std::string& text, const std::string& hint) { DoorHalt(code, text, hint); }

// The facts of a text drop file into the session's record.
void UseCallerFacts(const CallerFacts& facts, DropKind kind) {
  DoorSession& s = Door();
  s.exitInfo = ExitInfoRecord{};
  s.setUserName(facts.name.substr(0, exitinfo::kUserNameMax));
  s.setUserLocation(facts.location.substr(0, exitinfo::kUserLocationMax));
  s.exitInfo.setBaudRate(facts.baudRate);
  s.exitInfo.setSecurityLevel(facts.securityLevel);
  s.setTimeLeft(static_cast<std::uint16_t>(ClampMinutes(facts.minutesLeft)));
  s.setMinutesUsed(0);
  s.emulation = facts.emulation;
  if (!s.nodeGiven && facts.node >= 1 && facts.node <= 255) s.nodeNumber = static_cast<std::int16_t>(facts.node);
  s.dropKind = kind;
  // The board's pseudo-terminal is the caller's unless a handle names another
  // link; a socket on standard input speaks telnet.
  s.localMode = false;
  s.portGiven = true;
  s.defaultLink = platform::IsSocketDescriptor(0) ? "stdio,telnet" : "stdio";
}

// DOOR32.SYS comm type 2: the handle is the caller's socket when it is one here.
// ENiGMA½ has written 2 with -1 for doors on its pty: that caller is on stdio.
void UseDoor32Link(const CallerFacts& facts) {
  DoorSession& s = Door();
  if (facts.commType != 2) return;
  if (facts.commHandle >= 0 && facts.commHandle <= 65535 &&
      platform::IsSocketDescriptor(static_cast<int>(facts.commHandle))) {
    s.dropLink = "fd:" + std::to_string(facts.commHandle) + ",telnet";
    return;
  }
  std::fprintf(
      stderr, "%s: DOOR32.SYS names socket %ld, which is not an open socket here: the caller is taken to be on stdio\n",
      DoorProgramName().c_str(), facts.commHandle);
}

// Reads an EXITINFO.BBS file of either size into the session.
void ReadExitInfoAt(const std::string& path) {
  DoorSession& s = Door();
  auto data = platform::ReadFile(path);
  if (!data) Halt(7, "EXITINFO.BBS NOT FOUND!", "looked for " + path + "; or use /F: or /GUEST");
  s.exitInfoPath = platform::ResolvePath(path);
  if (data->size() == kExitInfoSize) {
    std::copy_n(data->begin(), kExitInfoSize, s.exitInfo.bytes.begin());
    s.dropKind = DropKind::ExitInfo;
    return;
  }
  if (data->size() == kQuickBbsExitInfoSize) {
    // QuickBBS shares the speed, name and location with RemoteAccess; the
    // security level and time fields sit elsewhere. The record is carried
    // through whole and written back in its own layout.
    s.quickBbsRecord.assign(data->begin(), data->end());
    s.exitInfo = ExitInfoRecord{};
    std::copy_n(data->begin(), exitinfo::kUserLocation + exitinfo::kUserLocationMax + 1, s.exitInfo.bytes.begin());
    s.exitInfo.setSecurityLevel(common::GetU16(s.quickBbsRecord, quickbbs::kSecurityLevel));
    const int limit = static_cast<std::int16_t>(common::GetU16(s.quickBbsRecord, quickbbs::kTimeLimit));
    const int elapsed = static_cast<std::int16_t>(common::GetU16(s.quickBbsRecord, quickbbs::kElapsed));
    s.setTimeLeft(static_cast<std::uint16_t>(ClampMinutes(limit - std::max(elapsed, 0))));
    s.setMinutesUsed(0);
    s.dropKind = DropKind::QuickBbs;
    return;
  }
  Halt(7, FileNameOfPath(s.exitInfoPath) + " is " + std::to_string(data->size()) + " bytes, not a caller record",
       "accepted: " + std::to_string(kExitInfoSize) + " bytes (RemoteAccess) or " +
           std::to_string(kQuickBbsExitInfoSize) + " bytes (QuickBBS, as Synchronet writes it)");
}

bool Exists(const std::string& path) { return platform::FindFile(path).ok(); }

std::size_t SizeOf(const std::string& path) {
  auto data = platform::ReadFile(path);
  return data ? data->size() : 0;
}

void StartFromDorinfoFile(const std::string& path) {
  DoorSession& s = Door();
  auto port = ReadDorinfoFile(path);
  if (!port) Halt(7, "ERROR READING " + FileNameOfPath(path), "looked for " + path + "; or use /F: or /GUEST");
  if (!s.portGiven) {
    s.localMode = port->localMode;
    s.comPort = static_cast<std::int16_t>(port->comPort);
  }
  const std::string exitInfo = DirectoryOfPath(path) + "EXITINFO.BBS";
  if (Exists(exitInfo)) {
    ReadExitInfoAt(exitInfo);
    return;
  }
  // A DORINFO file alone (Mystic writes no EXITINFO.BBS): the caller from its lines.
  auto facts = ParseDorinfoCaller(*platform::ReadFile(path));
  if (!facts) Halt(7, "ERROR READING " + FileNameOfPath(path), "it has no caller's lines (7 to 12)");
  const bool local = s.localMode;
  const std::int16_t com = s.comPort;
  const bool portGiven = s.portGiven;
  UseCallerFacts(*facts, DropKind::Dorinfo);
  s.localMode = local;
  s.comPort = com;
  s.portGiven = portGiven;
  s.defaultLink.clear();  // the port of line 4, as for an EXITINFO.BBS start
}

void StartFromTextFile(const std::string& path, DropKind kind) {
  auto data = platform::ReadFile(path);
  const std::string name = FileNameOfPath(path);
  if (!data) Halt(7, "ERROR READING " + Upper(name), "looked for " + path + "; or use /GUEST");
  auto facts = kind == DropKind::Door32 ? ParseDoor32Sys(*data) : ParseDoorSys(*data);
  if (!facts)
    Halt(7, "ERROR READING " + Upper(name),
         kind == DropKind::Door32 ? "DOOR32.SYS needs at least 9 lines" : "DOOR.SYS needs at least 19 lines");
  UseCallerFacts(*facts, kind);
  if (kind == DropKind::Door32) UseDoor32Link(*facts);
}

}  // namespace

std::string DorinfoFileName(int node) { return "DORINFO" + std::to_string(node) + ".DEF"; }

std::vector<std::string> DorinfoFileNames(int node) {
  std::vector<std::string> names{DorinfoFileName(node)};
  char hex[16];
  std::snprintf(hex, sizeof hex, "DORINFO%X.DEF", static_cast<unsigned>(node));
  if (names.back() != hex) names.emplace_back(hex);
  if (node != 1) names.push_back(DorinfoFileName(1));
  return names;
}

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

DropKind DropKindOfName(std::string_view path) {
  const std::string name = Upper(FileNameOfPath(std::string(path)));
  if (name == "DOOR32.SYS") return DropKind::Door32;
  if (name == "DOOR.SYS") return DropKind::DoorSys;
  if (name == "EXITINFO.BBS") return DropKind::ExitInfo;
  if (name.size() > 11 && name.compare(0, 7, "DORINFO") == 0 && name.compare(name.size() - 4, 4, ".DEF") == 0)
    return DropKind::Dorinfo;
  return DropKind::None;
}

std::optional<CallerFacts> ParseDoor32Sys(std::string text) {
  const std::vector<std::string> lines = Lines(std::move(text));
  if (lines.size() < 9) return std::nullopt;
  CallerFacts f;
  f.commType = static_cast<int>(LeadingNumber(Line(lines, 1), 0));
  f.commHandle = LeadingNumber(Line(lines, 2), -1);
  f.baudRate = Clamp16(LeadingNumber(Line(lines, 3), 0));
  f.name = Line(lines, 6);
  if (f.name.empty()) f.name = Line(lines, 7);
  f.securityLevel = Clamp16(LeadingNumber(Line(lines, 8), 0));
  f.minutesLeft = ClampMinutes(LeadingNumber(Line(lines, 9), 0));
  f.emulation = static_cast<int>(LeadingNumber(Line(lines, 10), 1));
  f.node = static_cast<int>(LeadingNumber(Line(lines, 11), 0));
  return f;
}

std::optional<CallerFacts> ParseDoorSys(std::string text) {
  const std::vector<std::string> lines = Lines(std::move(text));
  if (lines.size() < 19) return std::nullopt;
  CallerFacts f;
  f.baudRate = Clamp16(LeadingNumber(Line(lines, 2), 0));
  f.node = static_cast<int>(LeadingNumber(Line(lines, 4), 0));
  f.name = Line(lines, 10);
  if (f.name.empty()) f.name = Line(lines, 36);
  f.location = Line(lines, 11);
  f.securityLevel = Clamp16(LeadingNumber(Line(lines, 15), 0));
  long minutes = LeadingNumber(Line(lines, 19), -1);
  if (minutes < 0) minutes = LeadingNumber(Line(lines, 18), 0) / 60;
  f.minutesLeft = ClampMinutes(minutes);
  const std::string graphics = Upper(Line(lines, 20));
  f.emulation = graphics == "GR" || graphics.empty() ? 1 : 0;
  return f;
}

std::optional<CallerFacts> ParseDorinfoCaller(std::string text) {
  const std::vector<std::string> lines = Lines(std::move(text));
  if (lines.size() < 12) return std::nullopt;
  CallerFacts f;
  f.name = Trim(Line(lines, 7) + " " + Line(lines, 8));
  f.location = Line(lines, 9);
  f.emulation = static_cast<int>(LeadingNumber(Line(lines, 10), 1));
  f.securityLevel = Clamp16(LeadingNumber(Line(lines, 11), 0));
  f.minutesLeft = ClampMinutes(LeadingNumber(Line(lines, 12), 0));
  return f;
}

std::string DropFilePath(const std::string& name) { return Door().dropPath.str() + name; }

std::string DropDirectoryForMessages() {
  std::string dir = Door().dropPath.str();
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (!dir.empty()) return dir;
  const std::string current = platform::CurrentDirectory();
  return current.empty() ? "the current directory" : current;
}

void ReadDorinfo() {
  DoorSession& s = Door();
  const std::vector<std::string> names = DorinfoFileNames(s.nodeNumber);
  for (const std::string& name : names) {
    if (auto port = ReadDorinfoFile(DropFilePath(name))) {
      s.localMode = port->localMode;
      s.comPort = static_cast<std::int16_t>(port->comPort);
      return;
    }
  }
  // With no drop file at all, the hint names every file that would do.
  const std::string others = Exists(DropFilePath("EXITINFO.BBS")) ? "" : "EXITINFO.BBS, DOOR32.SYS, DOOR.SYS, ";
  Halt(7, "ERROR READING " + names.front(),
       "looked in " + DropDirectoryForMessages() + " for " + others + Joined(names) +
           "; or use /P:, /L:, /F: or /GUEST");
}

void ReadExitInfo() {
  const std::string path = DropFilePath("EXITINFO.BBS");
  if (!Exists(path))
    Halt(7, "EXITINFO.BBS NOT FOUND!",
         "looked in " + DropDirectoryForMessages() + " for EXITINFO.BBS, DOOR32.SYS, DOOR.SYS; or use /F: or /GUEST");
  ReadExitInfoAt(path);
}

void ReadDropFiles() {
  DoorSession& s = Door();
  if (!s.dropFileGiven.empty()) {
    // A bare file name is looked up in the drop directory (/D:).
    const std::string path =
        s.dropFileGiven.find('/') == std::string::npos ? DropFilePath(s.dropFileGiven) : s.dropFileGiven;
    switch (DropKindOfName(path)) {
      case DropKind::Door32: StartFromTextFile(path, DropKind::Door32); return;
      case DropKind::DoorSys: StartFromTextFile(path, DropKind::DoorSys); return;
      case DropKind::Dorinfo: StartFromDorinfoFile(path); return;
      case DropKind::ExitInfo:
        if (s.comPort == 0 && !s.portGiven) {
          // The DORINFO file beside it gives the port.
          const std::string dir = DirectoryOfPath(path);
          bool found = false;
          for (const std::string& name : DorinfoFileNames(s.nodeNumber)) {
            if (auto port = ReadDorinfoFile(dir + name)) {
              s.localMode = port->localMode;
              s.comPort = static_cast<std::int16_t>(port->comPort);
              found = true;
              break;
            }
          }
          if (!found)
            Halt(7, "ERROR READING " + DorinfoFileName(s.nodeNumber),
                 "looked in " + (dir.empty() ? std::string(".") : dir) + " for " +
                     Joined(DorinfoFileNames(s.nodeNumber)) + "; or use /P: or /L:");
        }
        ReadExitInfoAt(path);
        return;
      default:
        Halt(7, "UNKNOWN DROP FILE " + FileNameOfPath(path),
             "/F: takes DOOR32.SYS, DOOR.SYS, DORINFOx.DEF or EXITINFO.BBS");
    }
  }
  // The first drop file found: an EXITINFO.BBS (the board wrote it for this
  // door: the one start-up that writes back), then DOOR32.SYS, then DOOR.SYS.
  const std::string exitInfo = DropFilePath("EXITINFO.BBS");
  const std::size_t exitInfoSize = Exists(exitInfo) ? SizeOf(exitInfo) : 0;
  const bool exitInfoUsable = exitInfoSize == kExitInfoSize || exitInfoSize == kQuickBbsExitInfoSize;
  if (!exitInfoUsable) {
    if (Exists(DropFilePath("DOOR32.SYS"))) return StartFromTextFile(DropFilePath("DOOR32.SYS"), DropKind::Door32);
    if (Exists(DropFilePath("DOOR.SYS"))) return StartFromTextFile(DropFilePath("DOOR.SYS"), DropKind::DoorSys);
  }
  if (s.comPort == 0 && !s.portGiven) ReadDorinfo();
  ReadExitInfo();
}

void WriteExitInfo() {
  const DoorSession& s = Door();
  if (s.testMode || s.userName().empty()) return;
  if (s.dropKind != DropKind::ExitInfo && s.dropKind != DropKind::QuickBbs) return;  // boards read no other file back
  const std::string path = s.exitInfoPath.empty() ? DropFilePath("EXITINFO.BBS") : s.exitInfoPath;
  // A count past the 16-bit wrap (time used up, or given back below zero) is stored as none.
  auto unwrapped = [](std::uint16_t v) { return static_cast<std::uint16_t>(v > 32000 ? 0 : v); };
  if (s.dropKind == DropKind::QuickBbs) {
    std::vector<std::uint8_t> record = s.quickBbsRecord;
    std::copy_n(s.exitInfo.bytes.begin() + exitinfo::kUserName, exitinfo::kUserNameMax + 1,
                record.begin() + exitinfo::kUserName);
    // The minutes spent here are charged to the minutes used today.
    const int elapsed = static_cast<std::int16_t>(common::GetU16(record, quickbbs::kElapsed));
    const int spent = static_cast<std::int16_t>(s.minutesUsed());
    common::PutU16(record, quickbbs::kElapsed, static_cast<std::uint16_t>(std::clamp(elapsed + spent, 0, 32767)));
    // A failed write-back is not reported: the board keeps the record it wrote.
    (void)platform::WriteFileAtomic(path, common::AsText(record));
    return;
  }
  ExitInfoRecord record = s.exitInfo;
  record.setTimeLeft(unwrapped(record.timeLeft()));
  record.setMinutesUsed(unwrapped(record.minutesUsed()));
  (void)WriteExitInfoFile(path, record);  // a failed write-back is not reported
}

}  // namespace doorkit
