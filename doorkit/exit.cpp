// exit.cpp - the orderly end (DoorDone) and the exit hook that reports
// run-time errors on the local screen.
#include <cstdio>
#include <string>

#include "common/cp437.h"
#include "doorkit/doorkit.h"
#include "platform/textscreen.h"
#include "platform/wait.h"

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
    LocalLine(7, "   " + std::string(RunErrorCategory(error->code)) + " (" + std::string(RunErrorText(error->code)) + ")",
              logText);
    lineEnd();
    LocalLine(7, "   Code = #" + std::to_string(error->code) + "  Address = " + platform::FormatErrorAddress(error->address),
              logText);
    lineEnd();
    if (std::string file = platform::RunErrorFileText(*error); !file.empty()) {
      LocalLine(7, "   File = " + file, logText);
      lineEnd();
    }
    if (!LocalScreenShown()) std::fputs(common::Cp437ToUtf8(logText).c_str(), stderr);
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
}

}  // namespace doorkit
