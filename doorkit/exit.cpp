// exit.cpp - the orderly end (DoorDone) and the exit hook that reports
// run-time errors on the local screen.
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/cp437.h"
#include "doorkit/doorkit.h"
#include "platform/host/terminal.h"
#include "platform/host/wait.h"
#include "platform/pc/textscreen.h"

namespace doorkit {
namespace {

platform::ExitHook gPreviousHook;

struct ErrorText {
  int code;
  std::string_view text;
};

constexpr ErrorText kRunErrorTexts[] = {
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Invalid file handle"},
    {8, "Insufficient memory"},
    {12, "Invalid file access code"},
    {15, "Invalid drive number"},
    {16, "Cannot remove current directory"},
    {17, "Cannot rename across drives"},
    {100, "Disk read error"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {150, "Disk is write-protected"},
    {151, "Unknown unit"},
    {152, "Drive not ready"},
    {153, "Unknown command"},
    {154, "CRC error in data"},
    {155, "Bad drive request structure length"},
    {156, "Disk seek error"},
    {157, "Unknown media type"},
    {158, "Sector not found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero"},
    {201, "Range check error"},
    {202, "Stack overflow error"},
    {203, "Heap overflow error"},
    {204, "Invalid pointer operation"},
    {205, "Floating-point overflow"},
    {206, "Floating-point underflow"},
    {207, "Invalid floating-point operation"},
    {208, "Overlay manager not installed"},
    {209, "Overlay file read error"},
    {210, "Object not initialized"},
    {211, "Call to abstract method"},
    {212, "Stream register error"},
    {213, "Collection index out of range"},
    {214, "Collection overflow error"},
};

// The exit report of a fatal signal, prepared at start-up (the handler may
// only write it): UTF-8 lines for run-time errors 200 and 204, the address
// left as "XXXX:XXXX" at its end.
struct PreparedReport {
  int code = 0;
  char text[256] = {};
  std::size_t length = 0;
};
PreparedReport gSignalReports[2];

void PrepareSignalReports() {
  for (std::size_t i = 0; i < 2; ++i) {
    const int code = i == 0 ? 200 : 204;
    // Each line in UTF-8, then the line-end mark (the conversion would turn
    // a control byte into its glyph).
    std::string text;
    for (const std::string& line :
         {std::string(" \376 Error! Runtime error occurred!"),
          "   " + std::string(RunErrorCategory(code)) + " (" + std::string(RunErrorText(code)) + ")",
          "   Code = #" + std::to_string(code) + "  Address = XXXX:XXXX"})
      text += common::Cp437ToUtf8(line) + '\x01';
    PreparedReport& r = gSignalReports[i];
    r.code = code;
    r.length = std::min(text.size(), sizeof r.text);
    std::memcpy(r.text, text.data(), r.length);
  }
}

void WriteAllRaw(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

// Writes the report on fd, each \x01 a line end: LF, or CR LF on a terminal
// that does not add the CR itself (raw mode).
void WriteSignalReport(int fd, const char* text, std::size_t length) {
  termios t;
  const bool terminal = ::tcgetattr(fd, &t) == 0 && !((t.c_oflag & OPOST) && (t.c_oflag & ONLCR));
  std::size_t start = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] != '\x01') continue;
    WriteAllRaw(fd, text + start, i - start);
    WriteAllRaw(fd, terminal ? "\r\n" : "\n", terminal ? 2 : 1);
    start = i + 1;
  }
}

// From the signal handler: only async-signal-safe calls.
int ReportFatalSignal(int code, std::uint32_t address) {
  const PreparedReport& prepared = gSignalReports[code == 200 ? 0 : 1];
  char text[sizeof prepared.text];
  std::memcpy(text, prepared.text, prepared.length);
  static const char kHex[] = "0123456789ABCDEF";
  // "XXXX:XXXX" ends the last line, just before its line end.
  char* at = text + prepared.length - 1 - 9;
  for (int d = 0; d < 4; ++d) at[d] = kHex[(address >> (28 - 4 * d)) & 0xF];
  for (int d = 0; d < 4; ++d) at[5 + d] = kHex[(address >> (12 - 4 * d)) & 0xF];
  const int terminal = platform::RestoreTerminalForSignal();
  if (terminal >= 0) WriteSignalReport(terminal, text, prepared.length);
  termios t;
  // Standard error too when it is not that terminal (the board's log).
  if (terminal < 0 || ::tcgetattr(2, &t) != 0) WriteSignalReport(2, text, prepared.length);
  return 1;
}

void LocalLine(int color, std::string_view text, std::string& logText) {
  platform::TextScreen& screen = platform::LocalScreen();
  screen.TextColor(color);
  screen.WriteGlyphs(text);
  logText += text;
}

}  // namespace

std::string_view RunErrorText(int code) {
  for (const ErrorText& e : kRunErrorTexts)
    if (e.code == code) return e.text;
  return {};
}

std::string_view RunErrorCategory(int code) {
  if (code == 255) return "Program Halted By User";
  if (code >= 2 && code <= 99) return "DOS Error";
  if (code >= 100 && code <= 149) return "I/O Error";
  if (code >= 150 && code <= 199) return "Critical Error";
  if (code >= 200 && code <= 254) return "Fatal Error";
  return {};
}

void DoorDone() {
  const DoorSession& s = Door();
  StatusBarClear();
  if (!s.localMode) FossilDeactivate();
  WriteExitInfo();
  platform::LocalScreen().TextColor(7);
}

int ExitReport(int requestedCode, const platform::RunError* error) {
  int code = requestedCode;
  const platform::RunError* unreported = error;
  if (error && !RunErrorCategory(error->code).empty()) {
    platform::TextScreen& screen = platform::LocalScreen();
    std::string logText;
    auto lineEnd = [&] {
      screen.CarriageReturn();
      screen.LineFeed();
      logText += StandardErrorLineEnd();
    };
    ClearLocalScreen();
    LocalLine(3, " \376 ", logText);
    LocalLine(15, "Error! Runtime error occurred!", logText);
    lineEnd();
    LocalLine(7,
              "   " + std::string(RunErrorCategory(error->code)) + " (" + std::string(RunErrorText(error->code)) + ")",
              logText);
    lineEnd();
    LocalLine(
        7, "   Code = #" + std::to_string(error->code) + "  Address = " + platform::FormatErrorAddress(error->address),
        logText);
    lineEnd();
    if (std::string file = platform::RunErrorFileText(*error); !file.empty()) {
      LocalLine(7, "   File = " + file, logText);
      lineEnd();
    }
    if (!LocalScreenShown()) {
      // The text is code page 437, the line ends are not: each goes out as itself.
      std::string out;
      std::size_t start = 0;
      const std::string_view end = StandardErrorLineEnd();
      for (std::size_t at = logText.find(end); at != std::string::npos; at = logText.find(end, start)) {
        out += common::Cp437ToUtf8(std::string_view(logText).substr(start, at - start));
        out += end;
        start = at + end.size();
      }
      out += common::Cp437ToUtf8(std::string_view(logText).substr(start));
      std::fputs(out.c_str(), stderr);
    }
    unreported = nullptr;
    code = 1;
  }
  // Every byte for the caller and the last picture of the local screen leave now.
  platform::FlushOutputs();
  if (gPreviousHook) return gPreviousHook(code, unreported);
  if (unreported) {
    std::fprintf(stderr, "Runtime error %d at %s%s", unreported->code,
                 platform::FormatErrorAddress(unreported->address).c_str(), StandardErrorLineEnd());
    return unreported->code;
  }
  return code;
}

void ExitReportInit() {
  static bool installed = false;  // once: the hook must not become its own previous hook
  if (installed) return;
  installed = true;
  gPreviousHook = platform::SetExitHook(ExitReport);
  PrepareSignalReports();
  platform::SetFatalSignalReport(ReportFatalSignal);
}

}  // namespace doorkit
