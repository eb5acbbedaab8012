// vga_program.cpp - how a graphics program starts the VGA model: a window,
// or with BBSPACK_VGA_DUMP a headless run that writes its frames as PNG.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/vga.h"

namespace platform {
namespace {

// "MS:HEX,MS:HEX,..." -> scan codes queued MS milliseconds from now.
bool QueueKeyScript(const std::string& script, std::uint64_t nowUs) {
  // An empty script queues nothing and succeeds, and a trailing comma is accepted. Items are
  // queued as they are parsed, so those before a malformed one stay queued when this returns
  // false.
  std::size_t pos = 0;
  while (pos < script.size()) {
    std::size_t comma = script.find(',', pos);
    std::string item = script.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    pos = comma == std::string::npos ? script.size() : comma + 1;
    std::size_t colon = item.find(':');
    if (colon == std::string::npos) return false;
    char* end = nullptr;
    unsigned long ms = std::strtoul(item.c_str(), &end, 10);
    // The number must end exactly at the colon: "12a:01" stops at the "a" and is rejected.
    if (end != item.c_str() + colon) return false;
    unsigned long code = std::strtoul(item.c_str() + colon + 1, &end, 16);
    if (*end != '\0' || code > 0xFF) return false;
    // Milliseconds become microseconds on the caller's clock: "6000:01" queues code 0x01 at nowUs
    // + 6,000,000.
    VgaQueueScanCode(nowUs + std::uint64_t{ms} * 1000, static_cast<std::uint8_t>(code));
  }
  return true;
}

// BBSPACK_VGA_LOG=FILE: one line per frame shown, for watching the timing.
void StartFrameLog(const std::string& programName) {
  auto path = GetEnv("BBSPACK_VGA_LOG");
  if (!path || path->empty()) return;
  std::FILE* log = std::fopen(path->c_str(), "w");
  if (!log) {
    std::fprintf(stderr, "%s: cannot write the frame log %s (BBSPACK_VGA_LOG)\n", programName.c_str(), path->c_str());
    ExitProgram(1);
  }
  // The hook shares ownership of the file, so the log stays open between frames and is closed when
  // the last copy of the lambda is destroyed.
  std::shared_ptr<std::FILE> file(log, std::fclose);
  VgaSetFrameHook([file](const VgaFrame& frame) {
    std::fprintf(file.get(), "%s\n", VgaFrameLogLine(frame).c_str());
  });
}

}  // namespace

// A non-empty BBSPACK_VGA_DUMP selects the headless run and returns before any window is tried;
// otherwise failing to open a window ends the program with status 1.
void VgaStartForProgram(const std::string& programName) {
  auto dump = GetEnv("BBSPACK_VGA_DUMP");
  if (dump && !dump->empty()) {
    // The result is ignored because mkdir also fails when the directory already exists; the access
    // check below decides. Only the last path component is created.
    mkdir(dump->c_str(), 0777);
    if (access(dump->c_str(), W_OK) != 0) {
      std::fprintf(stderr, "%s: cannot write frames to %s (BBSPACK_VGA_DUMP)\n", programName.c_str(), dump->c_str());
      ExitProgram(1);
    }
    HeadlessOptions options;
    options.record = false;
    options.pngDirectory = *dump;
    VgaStartHeadless(options);
    auto keys = GetEnv("BBSPACK_VGA_KEYS");
    // Without a script, code 0x01 (Esc) is queued six seconds in, since a headless run has no
    // keyboard to end it.
    if (!QueueKeyScript(keys ? *keys : "6000:01", GetClock().MonotonicUs())) {
      std::fprintf(stderr, "%s: BBSPACK_VGA_KEYS must read MS:HEX,MS:HEX,... (milliseconds, scan code)\n",
                   programName.c_str());
      ExitProgram(1);
    }
    StartFrameLog(programName);
    return;
  }
  std::string error;
  if (!VgaStartWindow(programName, error)) {
    std::fprintf(stderr,
                 "%s: no display: %s; run it in an X or Wayland session, or set BBSPACK_VGA_DUMP=DIR to "
                 "write its frames as PNG files\n",
                 programName.c_str(), error.c_str());
    ExitProgram(1);
  }
  StartFrameLog(programName);
}

}  // namespace platform
