// wait.cpp - poll()-based waiting, virtual-time jumps, output flushing.
#include "platform/host/wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/host/clock.h"

namespace platform {
namespace {
// Never destroyed: outputs held in static objects (a door's link) unregister
// from their destructors at exit, in whatever order those run.
std::vector<Flushable*>& Outputs() {
  static auto* const outputs = new std::vector<Flushable*>;
  return *outputs;
}
}  // namespace

void RegisterFlushable(Flushable* output) {
  auto& v = Outputs();
  if (std::find(v.begin(), v.end(), output) == v.end()) v.push_back(output);
}

void UnregisterFlushable(Flushable* output) {
  auto& v = Outputs();
  v.erase(std::remove(v.begin(), v.end(), output), v.end());
}

void FlushOutputs() {
  for (Flushable* f : Outputs()) f->FlushOutput();
}

void SleepMs(std::uint32_t ms) {
  FlushOutputs();
  GetClock().SleepUs(std::uint64_t{ms} * 1000);
}

bool WaitForInput(std::span<Waitable* const> sources, std::optional<std::uint64_t> timeoutUs) {
  FlushOutputs();
  Clock& clock = GetClock();
  const std::uint64_t start = clock.MonotonicUs();
  const std::optional<std::uint64_t> deadline =
      timeoutUs ? std::optional<std::uint64_t>(start + *timeoutUs) : std::nullopt;
  for (;;) {
    for (Waitable* s : sources)
      if (s->HasInput()) return true;
    std::uint64_t now = clock.MonotonicUs();
    if (deadline && now >= *deadline) return false;

    std::optional<std::uint64_t> wakeAt = deadline;
    for (Waitable* s : sources)
      if (auto due = s->NextDueUs()) wakeAt = wakeAt ? std::min(*wakeAt, *due) : *due;

    if (clock.IsVirtual()) {
      // Nothing real can arrive while time stands still: jump to the next event.
      if (!wakeAt) return false;  // a script with nothing left would wait forever
      clock.SleepUntilUs(std::max(*wakeAt, now));
      continue;
    }

    std::vector<pollfd> fds;
    std::vector<Waitable*> owners;
    for (Waitable* s : sources) {
      if (s->WaitFd() >= 0) {
        fds.push_back({s->WaitFd(), POLLIN, 0});
        owners.push_back(s);
      }
    }
    int timeoutMs = -1;
    if (wakeAt) timeoutMs = static_cast<int>((*wakeAt > now ? *wakeAt - now : 0) / 1000 + 1);
    int n = ::poll(fds.data(), fds.size(), timeoutMs);
    if (n < 0 && errno != EINTR) return false;
    for (std::size_t i = 0; n > 0 && i < fds.size(); ++i)
      if (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) owners[i]->OnHangUp();
    if (n > 0) {
      // Let the sources read what arrived; a hang-up counts as input so the
      // caller looks and finds the carrier gone.
      for (const pollfd& fd : fds)
        if (fd.revents) return true;
    }
  }
}

}  // namespace platform
