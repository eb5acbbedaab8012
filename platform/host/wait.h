// wait.h - waiting for input without spinning, and flushing output first.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace platform {

// Something that input can arrive on: a descriptor to poll, or (in tests) a
// script whose next input is due at a known virtual time.
class Waitable {
 public:
  virtual ~Waitable() = default;
  // True when input is already there (buffered, or ready on the descriptor).
  virtual bool HasInput() = 0;
  // Descriptor to poll for readability, or -1.
  virtual int WaitFd() const { return -1; }
  // For scripted sources: the monotonic time (us) at which the next input arrives.
  virtual std::optional<std::uint64_t> NextDueUs() const { return std::nullopt; }
  // Called when poll reports an error or hang-up on WaitFd (the source marks itself).
  virtual void OnHangUp() {}
};

// Output that is gathered and must be on its way before a program waits:
// the caller's link, the local screen's presenter.
class Flushable {
 public:
  virtual ~Flushable() = default;
  virtual void FlushOutput() = 0;
};

void RegisterFlushable(Flushable* output);
void UnregisterFlushable(Flushable* output);
// Flushes every registered output.
void FlushOutputs();

// Flushes output, then blocks until one of sources has input, or timeoutUs
// has passed (nullopt: no time-out). With a virtual clock the wait jumps to
// the earliest due scripted input or the time-out. Returns true when input is there.
bool WaitForInput(std::span<Waitable* const> sources, std::optional<std::uint64_t> timeoutUs);

}  // namespace platform
