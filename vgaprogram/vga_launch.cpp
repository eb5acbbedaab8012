// vga_launch.cpp - the VGA programs' start-up from their environment.
#include "vgaprogram/vga_launch.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/host/clock.h"
#include "platform/host/files.h"
#include "platform/host/process.h"

namespace vgaprogram {
namespace {

// "MS:HEX,MS:HEX,..." -> scan codes queued MS milliseconds from now.
bool QueueKeyScript(const std::string& script, std::uint64_t nowUs) {
  // Each item is queued as soon as it parses, so a bad item later in the script returns false with
  // the earlier keys already queued; the constructor ends the program then. An empty script queues
  // nothing and succeeds.
  std::size_t pos = 0;
  while (pos < script.size()) {
    std::size_t comma = script.find(',', pos);
    std::string item = script.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    // After a trailing comma pos equals the size, so "100:1C," ends here without an empty item
    // being refused.
    pos = comma == std::string::npos ? script.size() : comma + 1;
    std::size_t colon = item.find(':');
    if (colon == std::string::npos) return false;
    char* end = nullptr;
    unsigned long ms = std::strtoul(item.c_str(), &end, 10);
    // The decimal number must stop exactly at the colon: "soon:01" stops at its first letter and
    // is refused.
    if (end != item.c_str() + colon) return false;
    unsigned long code = std::strtoul(item.c_str() + colon + 1, &end, 16);
    if (*end != '\0' || code > 0xFF) return false;
    // For "100:1C" this is nowUs + 100000 with code 0x1C. Widening ms first keeps the product in
    // 64 bits where unsigned long has 32.
    platform::VgaQueueScanCode(nowUs + std::uint64_t{ms} * 1000, static_cast<std::uint8_t>(code));
  }
  return true;
}

// BBSPACK_VGA_LOG=FILE: one line per frame shown, for watching the timing.
void StartFrameLog(const std::string& programName) {
  auto path = platform::GetEnv("BBSPACK_VGA_LOG");
  if (!path || path->empty()) return;
  std::FILE* log = std::fopen(path->c_str(), "w");
  if (!log) {
    std::fprintf(stderr, "%s: cannot write the frame log %s (BBSPACK_VGA_LOG)\n", programName.c_str(), path->c_str());
    platform::ExitProgram(1);
  }
  // Copies of the hook share this one handle, and the file is closed when the last of them goes.
  std::shared_ptr<std::FILE> file(log, std::fclose);
  platform::VgaSetFrameHook([file](const platform::VgaFrame& frame) {
    std::fprintf(file.get(), "%s\n", platform::VgaFrameLogLine(frame).c_str());
  });
}

}  // namespace

VgaLaunch::VgaLaunch(const std::string& programName) : programName_(programName) {
  auto dump = platform::GetEnv("BBSPACK_VGA_DUMP");
  if (dump && !dump->empty()) {
    // The result is ignored because the directory may already exist; the access check below
    // decides. Only the last path component is made, so a missing parent fails there.
    mkdir(dump->c_str(), 0777);
    if (access(dump->c_str(), W_OK) != 0) {
      std::fprintf(stderr, "%s: cannot write frames to %s (BBSPACK_VGA_DUMP)\n", programName.c_str(), dump->c_str());
      platform::ExitProgram(1);
    }
    platform::HeadlessOptions options;
    options.record = false;
    options.pngDirectory = *dump;
    session_.emplace(options);
    dumping_ = true;
    auto keys = platform::GetEnv("BBSPACK_VGA_KEYS");
    if (!QueueKeyScript(keys ? *keys : "6000:01", platform::GetClock().MonotonicUs())) {
      std::fprintf(stderr, "%s: BBSPACK_VGA_KEYS must read MS:HEX,MS:HEX,... (milliseconds, scan code)\n",
                   programName.c_str());
      platform::ExitProgram(1);
    }
    StartFrameLog(programName);
    // Going on would replace the headless session with a window.
    return;
  }
  session_.emplace(programName);
  if (!session_->started()) {
    std::fprintf(stderr,
                 "%s: no display: %s; run it in an X or Wayland session, or set BBSPACK_VGA_DUMP=DIR to "
                 "write its frames as PNG files\n",
                 programName.c_str(), session_->error().c_str());
    platform::ExitProgram(1);
  }
  StartFrameLog(programName);
}

// This body runs before session_ is destroyed, so the failures are read with the session still
// open. An exit from within the constructor never gets here, as the object was not complete.
VgaLaunch::~VgaLaunch() {
  if (!dumping_) return;
  const platform::VgaDumpFailures lost = platform::VgaDumpFailuresSoFar();
  if (lost.count == 0) return;
  std::fprintf(stderr, "%s: %llu frames could not be written (BBSPACK_VGA_DUMP), the first %s\n", programName_.c_str(),
               static_cast<unsigned long long>(lost.count), lost.firstPath.c_str());
}

}  // namespace vgaprogram
