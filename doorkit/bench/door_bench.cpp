// door_bench.cpp - the door kit's costs on a real link over a socket pair:
// the CPU a door takes while it waits for a key, the write calls of a full
// screen redraw, and the output path's throughput with the local screen mirrored.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "doorkit/doorkit.h"
#include "platform/host/link.h"
#include "platform/host/link_fd.h"
#include "platform/host/wait.h"
#include "platform/pc/textscreen.h"
#include "testing/temp_dir.h"

namespace {

// A coloured 80x24 screen as the game draws one: a cursor move per row,
// a colour change every few characters, rules, blocks and letters.
std::string ScreenRedraw() {
  std::string s = "\033[0;37m\033[40m\033[2J";
  unsigned seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int row = 1; row <= 24; ++row) {
    s += doorkit::TextColorSequence(7) + "\033[" + std::to_string(row) + ";1H";
    for (int col = 0; col < 79;) {
      s += doorkit::ColorPairSequence(static_cast<int>(next() % 16), static_cast<int>(next() % 8));
      for (int run = 2 + static_cast<int>(next() % 5); run > 0 && col < 79; --run, ++col) {
        unsigned pick = next() % 4;
        s.push_back(pick == 0 ? '\304' : pick == 1 ? '\333' : static_cast<char>('A' + next() % 26));
      }
    }
  }
  return s;
}

// A session on a real fd: link over one end of a socket pair; a thread drains the other.
struct SocketSession {
  SocketSession() {
    int pair[2];
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
    peer = pair[0];
    std::string error;
    link = platform::OpenLink("fd:" + std::to_string(pair[1]), &error);
    if (!link) std::fprintf(stderr, "link: %s\n", error.c_str());
    doorkit::ResetDoorSession();
    doorkit::AnsiInit();
    doorkit::DoorSession& s = doorkit::Door();
    s.screenLines = 25;
    s.statusPage = 1;
    s.timerOff = true;
    s.carrierWatch = true;
    doorkit::Ansi().rows = 25;
    platform::LocalScreen().SetMode(25);
    platform::LocalScreen().SetWindow(1, 1, 80, 24);
    doorkit::SetDoorLink(link.get());
    link->Activate();
    drainer = std::thread([this] {
      char buf[65536];
      for (;;) {
        ssize_t n = ::read(peer, buf, sizeof buf);
        if (n <= 0) break;
        received += static_cast<std::uint64_t>(n);
        ++reads;
      }
    });
  }
  ~SocketSession() {
    doorkit::SetDoorLink(nullptr);
    link.reset();
    ::shutdown(peer, SHUT_RDWR);
    drainer.join();
    ::close(peer);
  }
  std::uint64_t WriteCalls() { return dynamic_cast<platform::FdLink&>(*link).WriteCalls(); }

  int peer = -1;
  std::unique_ptr<platform::Link> link;
  std::thread drainer;
  std::atomic<std::uint64_t> received{0}, reads{0};
};

// Write calls for one full-screen redraw sent through DoorWrite, then flushed.
void BM_ScreenRedrawWriteCalls(benchmark::State& state) {
  SocketSession session;
  const std::string screen = ScreenRedraw();
  std::uint64_t writes = 0, redraws = 0;
  for (auto _ : state) {
    const std::uint64_t before = session.WriteCalls();
    doorkit::DoorWrite(screen);
    platform::FlushOutputs();
    writes += session.WriteCalls() - before;
    ++redraws;
  }
  state.counters["bytes_per_redraw"] = static_cast<double>(screen.size());
  state.counters["writes_per_redraw"] = static_cast<double>(writes) / static_cast<double>(redraws);
  state.SetBytesProcessed(static_cast<std::int64_t>(screen.size() * redraws));
}
BENCHMARK(BM_ScreenRedrawWriteCalls)->Unit(benchmark::kMicrosecond);

// Sustained ANSI output: DoorWrite -> local ANSI screen + link, flushed as the link fills.
void BM_OutputThroughput(benchmark::State& state) {
  SocketSession session;
  std::string text;
  while (text.size() < 256 * 1024) text += ScreenRedraw();
  for (auto _ : state) doorkit::DoorWrite(text);
  platform::FlushOutputs();
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_OutputThroughput)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// CPU ticks (user + system) of a process, from /proc.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string skip;
  for (int i = 3; i < 14; ++i) fields >> skip;
  long utime = 0, stime = 0;
  fields >> utime >> stime;
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The test door started as a board starts it, left at its key read for 10 s.
void BM_IdleDoorAtAKeyRead(benchmark::State& state) {
  testing_support::TempDir dir;
  doorkit::ExitInfoRecord record;
  record.setUserName("Idle Caller");
  record.setTimeLeft(60);
  if (!doorkit::WriteExitInfoFile(dir / "EXITINFO.BBS", record)) {
    state.SkipWithError("cannot write EXITINFO.BBS");
    return;
  }
  for (auto _ : state) {
    int pair[2];
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::setsid();
      ::close(pair[0]);
      ::setenv("RA", "/bbs", 1);
      std::string drop = "/D:" + dir.path(), link = "/L:fd:" + std::to_string(pair[1]);
      ::execl(TESTDOOR_BINARY, "testdoor", drop.c_str(), link.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pair[1]);
    std::string got;
    char buf[4096];
    while (got.find("Keys:") == std::string::npos) {
      ssize_t n = ::read(pair[0], buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    const double cpuBefore = CpuSeconds(pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(state.range(0)));
    const double cpuAfter = CpuSeconds(pid);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::write(pair[0], "q", 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(pair[0]);
    state.counters["cpu_percent"] = 100.0 * (cpuAfter - cpuBefore) / wall;
    state.counters["exit_code"] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
}
BENCHMARK(BM_IdleDoorAtAKeyRead)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
