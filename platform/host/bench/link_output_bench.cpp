// link_output_bench.cpp - how the link's output path performs over a socket
// pair: write calls for a full screen redraw sent byte by byte, and sustained
// throughput of ANSI text, plain and with the telnet/utf8 flags.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/host/link.h"
#include "platform/host/link_fd.h"

namespace {

// A full 80x24 redraw as a door sends it: a cursor move per row, a colour
// change every few characters, box lines and text.
std::string ScreenRedraw() {
  static const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::string s = "\x1b[0m\x1b[2J";
  unsigned seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int row = 1; row <= 24; ++row) {
    s += "\x1b[" + std::to_string(row) + ";1H";
    int col = 0;
    while (col < 80) {
      int fg = static_cast<int>(next() % 16), bg = static_cast<int>(next() % 8);
      char colour[24];
      std::snprintf(colour, sizeof colour, "\x1b[%d;3%d;4%dm", fg >= 8 ? 1 : 0, kAnsi[fg % 8], kAnsi[bg]);
      s += colour;
      int run = 2 + static_cast<int>(next() % 4);
      for (int i = 0; i < run && col < 80; ++i, ++col) {
        unsigned pick = next() % 4;
        s.push_back(pick == 0 ? '\xC4' : pick == 1 ? '\xDB' : static_cast<char>('A' + next() % 26));
      }
    }
  }
  return s;
}

// A socket pair whose far end a thread drains, like a caller's terminal.
class DrainedSocket {
 public:
  explicit DrainedSocket(const std::string& flags) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_) != 0) std::abort();
    reader_ = std::thread([this] {
      char buf[65536];
      for (;;) {
        ssize_t n = ::read(fds_[1], buf, sizeof buf);
        if (n <= 0) break;
        received_ += static_cast<std::uint64_t>(n);
      }
    });
    std::string error;
    link_ = platform::OpenLink("fd:" + std::to_string(fds_[0]) + flags, &error);
    if (!link_ || !link_->Activate()) std::abort();
  }
  ~DrainedSocket() {
    link_.reset();
    ::shutdown(fds_[0], SHUT_RDWR);
    reader_.join();
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  platform::Link& link() { return *link_; }
  std::uint64_t writeCalls() const { return dynamic_cast<const platform::FdLink&>(*link_).WriteCalls(); }

 private:
  int fds_[2];
  std::thread reader_;
  std::atomic<std::uint64_t> received_{0};
  std::unique_ptr<platform::Link> link_;
};

const char* FlagsFor(std::int64_t arg) {
  switch (arg) {
    case 1: return ",telnet";
    case 2: return ",utf8";
    case 3: return ",telnet,utf8";
    default: return "";
  }
}

void BM_ScreenRedrawByteByByte(benchmark::State& state) {
  const std::string screen = ScreenRedraw();
  DrainedSocket socket(FlagsFor(state.range(0)));
  platform::Link& link = socket.link();
  const std::uint64_t writesBefore = socket.writeCalls();
  for (auto _ : state) {
    // As the door's output channel sends: a carrier query before every byte.
    for (char c : screen)
      if (link.Carrier()) link.Send(static_cast<std::uint8_t>(c));
    link.FlushOutput();
  }
  const double screens = static_cast<double>(state.iterations());
  state.counters["screen_bytes"] = static_cast<double>(screen.size());
  state.counters["writes_per_screen"] = static_cast<double>(socket.writeCalls() - writesBefore) / screens;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(screen.size()));
}
BENCHMARK(BM_ScreenRedrawByteByByte)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

void BM_AnsiTextThroughput(benchmark::State& state) {
  std::string text;
  while (text.size() < 1 << 20) text += ScreenRedraw();
  DrainedSocket socket(FlagsFor(state.range(0)));
  platform::Link& link = socket.link();
  const std::uint64_t writesBefore = socket.writeCalls();
  for (auto _ : state) {
    for (char c : text)
      if (link.Carrier()) link.Send(static_cast<std::uint8_t>(c));
    link.FlushOutput();
  }
  state.counters["writes_per_MiB"] = static_cast<double>(socket.writeCalls() - writesBefore) /
                                     static_cast<double>(state.iterations()) /
                                     (static_cast<double>(text.size()) / (1 << 20));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_AnsiTextThroughput)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

}  // namespace
