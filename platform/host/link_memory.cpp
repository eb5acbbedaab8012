// link_memory.cpp - the in-memory link used by tests.
#include "platform/host/clock.h"
#include "platform/host/link.h"

namespace platform {

// The scheduled drop takes effect lazily: the first call at or after carrierDropsAtUs_ clears
// carrier. That time is kept, so setting carrier back to true afterwards lasts only until the next
// call.
bool MemoryLink::Carrier() {
  if (carrierDropsAtUs_ && GetClock().MonotonicUs() >= *carrierDropsAtUs_) carrier = false;
  return carrier;
}

bool MemoryLink::CharWaiting() { return !input_.empty() && input_.front().atUs <= GetClock().MonotonicUs(); }

int MemoryLink::Receive() {
  if (!CharWaiting()) return -1;
  char c = input_.front().byte;
  input_.pop_front();
  return static_cast<unsigned char>(c);
}

void MemoryLink::FlushOutput() {
  if (pending_.empty()) return;
  // Bytes gathered when the carrier is gone are discarded, but the flush is still counted.
  if (Carrier()) sent += pending_;
  pending_.clear();
  ++flushes;
}

void MemoryLink::SetDtr(bool on) {
  FlushOutput();
  dtrChanges.push_back(on);
  if (!on && dropCarrierOnDtr) carrier = false;
}

std::optional<std::uint64_t> MemoryLink::NextDueUs() const {
  std::optional<std::uint64_t> due;
  if (!input_.empty()) due = input_.front().atUs;
  // Once carrier is false its drop is no longer an upcoming event, so only queued input can be
  // due.
  if (carrierDropsAtUs_ && carrier) due = due ? std::min(*due, *carrierDropsAtUs_) : *carrierDropsAtUs_;
  return due;
}

void MemoryLink::AddInput(std::string_view bytes, std::uint64_t atUs) {
  // Bytes are appended, not sorted by time, and CharWaiting looks only at the front: a byte added
  // with an earlier time still waits behind those queued before it.
  for (char c : bytes) input_.push_back({c, atUs});
}

}  // namespace platform
