// link_fd.cpp - the caller's link over a socket, a terminal (pseudo-terminal
// or serial port) or pipes: raw mode, gathered output, nonblocking input,
// carrier watch and hang-up.
#include "platform/host/link_fd.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/host/clock.h"
#include "platform/host/signals.h"

namespace platform {
namespace {

// SIGHUP arrives when the terminal the door runs on (its controlling
// terminal) hangs up. Counted, so each link can look at its descriptors
// instead of the process dying before the door can end the session.
std::atomic<unsigned> gHangUpSignals{0};
int gHangUpWatchers = 0;
struct sigaction gPreviousHangUpAction {};

// The door's own hang-up handling hears of it too: a board's SIGHUP ends the
// door even while the pseudo-terminal stays open.
extern "C" void OnHangUpSignal(int) {
  gHangUpSignals.fetch_add(1, std::memory_order_relaxed);
  NoteHangupSignal(SIGHUP);
}

void WatchHangUpSignal() {
  if (gHangUpWatchers++ > 0) return;
  struct sigaction sa {};
  sa.sa_handler = OnHangUpSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocking poll returns and the door looks
  sigaction(SIGHUP, &sa, &gPreviousHangUpAction);
}

void UnwatchHangUpSignal() {
  if (--gHangUpWatchers > 0) return;
  sigaction(SIGHUP, &gPreviousHangUpAction, nullptr);
}

// Changing terminal modes from a background process group would stop the
// door with SIGTTOU; with the signal blocked the change simply happens.
int SetModes(int fd, const termios& modes) {
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  int rc = tcsetattr(fd, TCSANOW, &modes);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return rc;
}

// write() to a pipe whose reader has gone raises SIGPIPE. Blocked around the
// call (and a pending one taken back), so the door sees EPIPE instead.
ssize_t WriteWithoutSigpipe(int fd, const char* data, std::size_t length) {
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  ssize_t n = ::write(fd, data, length);
  int err = errno;
  if (n < 0 && err == EPIPE) {
    timespec zero{};
    while (sigtimedwait(&block, nullptr, &zero) > 0) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = err;
  return n;
}

bool SameObject(int a, int b) {
  if (a == b) return true;
  struct stat sa {
  }, sb{};
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino && (S_ISSOCK(sa.st_mode) || S_ISCHR(sa.st_mode));
}

// A drain that sees no byte leave for this long gives up.
constexpr std::uint64_t kDrainStallUs = 5'000'000;
constexpr std::uint64_t kDrainStepUs = 10'000;
constexpr std::size_t kReadChunkBytes = 4096;

}  // namespace

FdLink::FdLink(const Setup& setup) : name_(setup.name), ownsFds_(setup.ownsFds), codec_(setup.telnet, setup.utf8) {
  pending_.reserve(kOutputBufferBytes + 16);
}

std::unique_ptr<FdLink> FdLink::Create(const Setup& setup, std::string* error) {
  std::unique_ptr<FdLink> link(new FdLink(setup));
  std::string message;
  if (setup.inFd < 0 || setup.outFd < 0) {
    message = setup.name + ": no descriptor";
  } else if (SameObject(setup.inFd, setup.outFd)) {
    link->sharedEnd_ = true;
    link->OpenEnd(link->inEnd_, setup.inFd, true, true, &message);
  } else if (link->OpenEnd(link->inEnd_, setup.inFd, true, false, &message)) {
    link->OpenEnd(link->outEnd_, setup.outFd, false, true, &message);
  }
  if (!message.empty()) {
    if (error) *error = message;
    return nullptr;
  }

  End& in = link->inEnd_;
  if (in.kind == Kind::Terminal) {
    int bits = 0;
    // Pseudo-terminals have no modem lines: TIOCMGET fails there.
    link->modemLines_ = ioctl(in.fd, TIOCMGET, &bits) == 0;
    // Only the session's own terminal sends SIGHUP when it hangs up.
    if (tcgetsid(in.fd) == getsid(0)) {
      link->watchesHangUpSignal_ = true;
      link->hangUpSignalsSeen_ = gHangUpSignals.load(std::memory_order_relaxed);
      WatchHangUpSignal();
    }
  }
  return link;
}

bool FdLink::OpenEnd(End& end, int fd, bool forReading, bool forWriting, std::string* error) {
  end.fd = fd;
  if (ownsFds_) end.ownFd = &end == &inEnd_;  // opened once, closed once
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    *error = name_ + ": descriptor " + std::to_string(fd) + " is not open";
    return false;
  }
  if (S_ISSOCK(st.st_mode)) {
    end.kind = Kind::Socket;
    int listening = 0;
    socklen_t size = sizeof listening;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening) {
      *error = name_ + ": descriptor " + std::to_string(fd) + " is a listening socket, not a caller";
      return false;
    }
    // The output is gathered into bursts already; without Nagle's delay
    // each burst (a key's echo, a moved word) leaves at once.
    sockaddr_storage address{};
    socklen_t addressSize = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &addressSize) == 0 &&
        (address.ss_family == AF_INET || address.ss_family == AF_INET6)) {
      int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    // Sockets are read and written with MSG_DONTWAIT: the board's open file
    // keeps its flags.
    return true;
  }
  end.kind = isatty(fd) ? Kind::Terminal : Kind::Stream;
  if (ownsFds_ || S_ISREG(st.st_mode)) return true;  // opened nonblocking by us / never blocks

  // A descriptor of our own on the same terminal or pipe, so nonblocking I/O
  // never changes the open file the board and the DOS shell share.
  int mode = forReading && forWriting ? O_RDWR : forReading ? O_RDONLY : O_WRONLY;
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  int own = ::open(path.c_str(), mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (own >= 0) {
    end.fd = own;
    end.ownFd = true;
  } else {
    end.nonBlockWhileActive = true;
  }
  return true;
}

FdLink::~FdLink() {
  Deactivate();
  for (End* end : {&inEnd_, &outEnd_})
    if (end->ownFd && end->fd >= 0) ::close(end->fd);
  if (watchesHangUpSignal_) UnwatchHangUpSignal();
}

void FdLink::TakeEnd(End& end) {
  if (end.fd < 0) return;
  if (end.nonBlockWhileActive) {
    end.savedFlags = fcntl(end.fd, F_GETFL);
    if (end.savedFlags >= 0) fcntl(end.fd, F_SETFL, end.savedFlags | O_NONBLOCK);
  }
  if (end.kind == Kind::Terminal && tcgetattr(end.fd, &end.savedModes) == 0) {
    // Raw: every byte as it comes, no echo, no signals from the caller's
    // Ctrl-C, no flow control, no output translation. The line settings
    // (speed, parity, modem control) stay as the board set them.
    termios raw = end.savedModes;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    end.rawMode = SetModes(end.fd, raw) == 0;
  }
}

void FdLink::GiveBackEnd(End& end) {
  if (end.fd < 0) return;
  if (end.rawMode) {
    SetModes(end.fd, end.savedModes);
    end.rawMode = false;
  }
  if (end.nonBlockWhileActive && end.savedFlags >= 0) fcntl(end.fd, F_SETFL, end.savedFlags);
}

bool FdLink::Activate() {
  if (active_) return true;
  if (fcntl(inEnd_.fd, F_GETFD) < 0 || fcntl(OutEnd().fd, F_GETFD) < 0) return false;
  TakeEnd(inEnd_);
  if (!sharedEnd_) TakeEnd(outEnd_);
  active_ = true;
  outputGivenUp_ = false;
  RegisterFlushable(this);
  if (!greeted_) {
    greeted_ = true;
    codec_.AppendGreeting(pending_);
    FlushOutput();
  }
  return true;
}

void FdLink::Deactivate() {
  if (!active_) return;
  FlushOutput();
  UnregisterFlushable(this);
  GiveBackEnd(inEnd_);
  if (!sharedEnd_) GiveBackEnd(outEnd_);
  active_ = false;
}

bool FdLink::Carrier() {
  if (watchesHangUpSignal_) {
    unsigned seen = gHangUpSignals.load(std::memory_order_relaxed);
    if (seen != hangUpSignalsSeen_) {
      hangUpSignalsSeen_ = seen;
      RefreshCarrier();
    }
  }
  return carrier_;
}

void FdLink::LoseCarrier() {
  carrier_ = false;
  pending_.clear();
}

// One nonblocking look at the descriptors: has the peer gone?
void FdLink::RefreshCarrier() {
  if (!carrier_ || !active_) return;
  if (stopped_) {
    LoseCarrier();
    return;
  }
  pollfd fds[2];
  nfds_t count = 0;
  for (const End* end : {&inEnd_, &OutEnd()}) {
    if (count == 1 && sharedEnd_) break;
    // POLLHUP, POLLERR and POLLNVAL are always reported; POLLRDHUP tells a
    // socket whose peer has closed its side.
    fds[count++] = {end->fd, static_cast<short>(end->kind == Kind::Socket ? POLLRDHUP : 0), 0};
  }
  if (::poll(fds, count, 0) > 0) {
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) {
        LoseCarrier();
        return;
      }
    }
  }
  if (modemLines_) {
    int bits = 0;
    if (ioctl(inEnd_.fd, TIOCMGET, &bits) == 0 && !(bits & TIOCM_CAR)) LoseCarrier();
  }
}

bool FdLink::UsesTerminalOf(int fd) const {
  struct stat other {};
  if (fstat(fd, &other) != 0 || !S_ISCHR(other.st_mode)) return false;
  for (const End* end : {&inEnd_, &OutEnd()}) {
    struct stat own {};
    if (end->kind == Kind::Terminal && fstat(end->fd, &own) == 0 && own.st_rdev == other.st_rdev) return true;
  }
  return false;
}

int FdLink::WaitFd() const { return active_ && carrier_ && !stopped_ ? inEnd_.fd : -1; }

void FdLink::ReadAvailable() {
  if (!active_ || !carrier_ || stopped_) return;
  if (inputHead_ == input_.size()) {
    input_.clear();
    inputHead_ = 0;
  }
  std::uint8_t chunk[kReadChunkBytes];
  ssize_t n = inEnd_.kind == Kind::Socket ? ::recv(inEnd_.fd, chunk, sizeof chunk, MSG_DONTWAIT)
                                          : ::read(inEnd_.fd, chunk, sizeof chunk);
  if (n > 0) {
    codec_.Decode(std::span<const std::uint8_t>(chunk, static_cast<std::size_t>(n)), input_, replies_);
    if (!replies_.empty()) {
      // Negotiation answers leave at once, after what the door sent before.
      pending_ += replies_;
      replies_.clear();
      FlushOutput();
    }
    return;
  }
  if (n == 0) {  // end of file: the peer has closed (a pty after hang-up reads 0 or EIO)
    LoseCarrier();
    return;
  }
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
    if (modemLines_) {
      int bits = 0;
      if (ioctl(inEnd_.fd, TIOCMGET, &bits) == 0 && !(bits & TIOCM_CAR)) LoseCarrier();
    }
    return;
  }
  LoseCarrier();  // EIO after a hang-up, ECONNRESET, ...
}

bool FdLink::CharWaiting() {
  if (inputHead_ < input_.size()) return true;
  ReadAvailable();
  return inputHead_ < input_.size();
}

int FdLink::Receive() {
  if (!CharWaiting()) return -1;
  return input_[inputHead_++];
}

void FdLink::SendBytes(std::string_view bytes) {
  for (char c : bytes) {
    codec_.Encode(static_cast<std::uint8_t>(c), pending_);
    if (pending_.size() >= kOutputBufferBytes) FlushOutput();
  }
}

// Waits until the output descriptor takes bytes again, for at most
// kWriteStallMs, while watching everything that ends the wait sooner: the
// peer hanging up or closing its side (a half-close), a serial line's
// carrier, and the watch (the sysop's keys). Gone when the peer has left or
// has taken nothing all that time.
FdLink::WriteWait FdLink::WaitWritable(const End& end) {
  using Steady = std::chrono::steady_clock;
  const Steady::time_point deadline = Steady::now() + std::chrono::milliseconds(kWriteStallMs);
  std::vector<Waitable*> sources;
  if (writeWaitWatch_.sources) sources = writeWaitWatch_.sources();
  const auto hangUpEvents = [](const End& e) { return static_cast<short>(e.kind == Kind::Socket ? POLLRDHUP : 0); };
  std::vector<pollfd> fds;
  for (;;) {
    fds.clear();
    fds.push_back({end.fd, static_cast<short>(POLLOUT | hangUpEvents(end)), 0});
    // The reading side too: a caller who closes it has left, whatever the output does.
    if (!sharedEnd_) fds.push_back({inEnd_.fd, hangUpEvents(inEnd_), 0});
    const std::size_t linkFds = fds.size();
    for (Waitable* s : sources)
      if (s->WaitFd() >= 0) fds.push_back({s->WaitFd(), POLLIN, 0});

    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
    if (left <= 0) return WriteWait::kGone;
    const int sliceMs = static_cast<int>(std::min<long long>(left, kWriteWaitCheckMs));
    int n = ::poll(fds.data(), fds.size(), sliceMs);
    if (n < 0 && errno != EINTR) return WriteWait::kGone;
    if (n < 0 && !Carrier()) return WriteWait::kGone;  // a hang-up signal
    for (std::size_t i = 0; n > 0 && i < linkFds; ++i)
      if (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) return WriteWait::kGone;
    if (n > 0 && (fds[0].revents & POLLOUT)) return WriteWait::kWritable;
    if (modemLines_) {
      int bits = 0;
      if (ioctl(inEnd_.fd, TIOCMGET, &bits) == 0 && !(bits & TIOCM_CAR)) return WriteWait::kGone;
    }
    if (writeWaitWatch_.giveUp && writeWaitWatch_.giveUp()) return WriteWait::kGivenUp;
  }
}

void FdLink::WriteAll(const char* data, std::size_t length) {
  const End& end = OutEnd();
  std::size_t done = 0;
  while (done < length) {
    ++writeCalls_;
    const char* from = data + done;
    const std::size_t left = length - done;
    ssize_t n;
    switch (end.kind) {
      case Kind::Socket: n = ::send(end.fd, from, left, MSG_DONTWAIT | MSG_NOSIGNAL); break;
      case Kind::Stream: n = WriteWithoutSigpipe(end.fd, from, left); break;
      default: n = ::write(end.fd, from, left); break;
    }
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (outputGivenUp_) return;  // dropped: the sysop is ending the call
      switch (WaitWritable(end)) {
        case WriteWait::kWritable: continue;
        case WriteWait::kGivenUp: outputGivenUp_ = true; return;
        case WriteWait::kGone: break;
      }
    }
    // EPIPE, ECONNRESET, EIO after a hang-up, or a peer that stopped taking bytes.
    LoseCarrier();
    return;
  }
}

void FdLink::FlushOutput() {
  if (!active_ || !carrier_ || stopped_) {
    pending_.clear();  // nobody to send to
    return;
  }
  if (!pending_.empty()) {
    WriteAll(pending_.data(), pending_.size());
    pending_.clear();
  }
  RefreshCarrier();
}

void FdLink::Drain() {
  FlushOutput();
  const End& end = OutEnd();
  if (!active_ || !carrier_ || end.kind != Kind::Terminal) return;
  // Wait until the terminal's output queue is empty (the serial port has
  // sent it all), giving up when nothing leaves for kDrainStallUs.
  Clock& clock = GetClock();
  int lastQueued = -1;
  std::uint64_t lastProgressUs = clock.MonotonicUs();
  for (;;) {
    int queued = 0;
    if (ioctl(end.fd, TIOCOUTQ, &queued) != 0 || queued <= 0) return;
    std::uint64_t now = clock.MonotonicUs();
    if (lastQueued < 0 || queued < lastQueued) {
      lastQueued = queued;
      lastProgressUs = now;
    } else if (now - lastProgressUs >= kDrainStallUs) {
      return;
    }
    clock.SleepUs(kDrainStepUs);
  }
}

void FdLink::SetDtr(bool on) {
  FlushOutput();
  if (modemLines_) {
    int dtr = TIOCM_DTR;
    ioctl(inEnd_.fd, on ? TIOCMBIS : TIOCMBIC, &dtr);
    return;  // the modem hangs up and drops DCD, which the carrier watch sees
  }
  if (on || stopped_) return;
  // A socket is hung up by shutting it down (the peer sees end of file). A
  // pseudo-terminal or pipe cannot be hung up from this side: the link stops
  // being used and reports the carrier gone.
  if (inEnd_.kind == Kind::Socket) ::shutdown(inEnd_.fd, SHUT_RDWR);
  if (!sharedEnd_ && outEnd_.kind == Kind::Socket) ::shutdown(outEnd_.fd, SHUT_RDWR);
  stopped_ = true;
  LoseCarrier();
}

}  // namespace platform
