// local_socket.cpp - Unix-domain stream sockets at a path: listening,
// connecting, and a connection as a link that reads every byte before it
// reports the end.
#include "platform/host/local_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/host/files.h"

namespace platform {
namespace {

// A socket address for a path. sun_path holds 107 bytes; a longer path is
// reached through the directory's descriptor (/proc/self/fd/N/name).
struct Address {
  sockaddr_un addr{};
  // When set, the address text names this descriptor, so it must stay open until bind or connect
  // has resolved the path. Copying is deleted because two owners would close it twice.
  int dirFd = -1;
  Address() = default;
  Address(const Address&) = delete;
  Address& operator=(const Address&) = delete;
  ~Address() {
    if (dirFd >= 0) ::close(dirFd);
  }
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&addr); }
  static constexpr socklen_t size() { return sizeof(sockaddr_un); }
};

bool MakeAddress(const std::string& path, Address& a, std::string* error) {
  a.addr.sun_family = AF_UNIX;
  std::string use = path;
  // The comparison leaves room for the terminating null that memcpy copies: 107 characters go in
  // directly, 108 take the detour. The detour shortens only the directory part, so a very long
  // file name can still fail the second check.
  if (use.size() >= sizeof a.addr.sun_path) {
    std::string dir = DirectoryOf(path);
    a.dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (a.dirFd < 0) {
      if (error) *error = path + ": " + std::strerror(errno);
      return false;
    }
    use = "/proc/self/fd/" + std::to_string(a.dirFd) + "/" + path.substr(dir.size());
    if (use.size() >= sizeof a.addr.sun_path) {
      if (error) *error = path + ": name too long for a socket";
      return false;
    }
  }
  std::memcpy(a.addr.sun_path, use.c_str(), use.size() + 1);
  return true;
}

int NewSocket() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0); }

}  // namespace

// ---- SocketLink -------------------------------------------------------------

SocketLink::SocketLink(int fd) : fd_(fd) {
  open_ = fd_ >= 0;
  RegisterFlushable(this);
}

// Unregistering comes first so that no general flush reaches a link being destroyed. Drain needs
// the descriptor, so the close comes last.
SocketLink::~SocketLink() {
  UnregisterFlushable(this);
  Drain();
  if (fd_ >= 0) ::close(fd_);
}

void SocketLink::ReadAvailable() {
  if (!open_) return;
  // The buffer is reclaimed only once every byte has been handed out; until then inputHead_ marks
  // the next unread one and new data is appended behind it.
  if (inputHead_ == input_.size()) {
    input_.clear();
    inputHead_ = 0;
  }
  char chunk[4096];
  for (;;) {
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      input_.append(chunk, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // A recv result of 0 passes both errno tests and lands here, as does a real error. Bytes
    // already in input_ stay readable, but gathered output is dropped.
    open_ = false;  // end of file (everything before it is read), or the connection failed
    pending_.clear();
    return;
  }
}

// A failed send: what the peer sent before it went is still read.
void SocketLink::Lose() {
  ReadAvailable();
  open_ = false;
  pending_.clear();
}

bool SocketLink::Carrier() {
  // Reading first is what discovers a hang-up. The result can be false while input_ still holds
  // bytes, so callers should empty Receive before treating the conversation as over.
  ReadAvailable();
  return open_;
}

bool SocketLink::CharWaiting() {
  if (inputHead_ < input_.size()) return true;
  ReadAvailable();
  return inputHead_ < input_.size();
}

int SocketLink::Receive() {
  if (!CharWaiting()) return -1;
  // Without the cast a byte of 0xFF could come back as -1, the value that means nothing is
  // waiting.
  return static_cast<unsigned char>(input_[inputHead_++]);
}

void SocketLink::FlushOutput() {
  if (!open_) {
    pending_.clear();
    return;
  }
  std::size_t done = 0;
  while (done < pending_.size()) {
    // MSG_NOSIGNAL makes a vanished peer show up as an error here; otherwise SIGPIPE would by
    // default end the whole program.
    ssize_t n = ::send(fd_, pending_.data() + done, pending_.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A full socket buffer is no failure: the unsent rest stays in pending_ for the next flush,
    // unless it exceeds the limit checked below.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    Lose();
    return;
  }
  pending_.erase(0, done);
  if (pending_.size() > kMaxPendingBytes) Lose();
}

void SocketLink::Drain() {
  using Steady = std::chrono::steady_clock;
  // One fixed deadline covers all rounds, so a peer that takes a few bytes at a time cannot
  // stretch the wait. If a flush fails, Lose clears open_ and the loop ends early.
  const auto limit = Steady::now() + std::chrono::milliseconds(kDrainLimitMs);
  FlushOutput();
  while (open_ && !pending_.empty()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Steady::now()).count();
    if (left <= 0) return;
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return;
    FlushOutput();
  }
}

void SocketLink::SetDtr(bool on) {
  if (on || !open_) return;
  // This is a single attempt without waiting; whatever the socket does not take at once is
  // discarded below. The descriptor itself stays open until the destructor.
  FlushOutput();
  ::shutdown(fd_, SHUT_RDWR);
  open_ = false;
  pending_.clear();
}

// ---- LocalListener ------------------------------------------------------------

std::unique_ptr<LocalListener> LocalListener::Listen(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<LocalListener> {
    if (error) *error = path + ": " + why;
    return nullptr;
  };
  Address a;
  if (!MakeAddress(path, a, error)) return nullptr;
  int fd = NewSocket();
  if (fd < 0) return fail(std::strerror(errno));
  if (::bind(fd, a.get(), Address::size()) != 0) {
    // The value is saved because lstat, close and the probe can overwrite errno before the message
    // is built.
    const int err = errno;
    struct stat st {};
    // Only a socket file may be replaced. A regular file, directory or symbolic link at the path
    // is left alone and reported as in use.
    if (err != EADDRINUSE || ::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) {
      ::close(fd);
      return fail(std::strerror(err));
    }
    // A socket file: in use, or left by a program that has ended.
    int probe = NewSocket();
    // Only ECONNREFUSED shows that nobody listens. A successful connect, a full queue or a failed
    // probe all count as occupied, so a live listener's file is not removed.
    const bool refused = probe >= 0 && ::connect(probe, a.get(), Address::size()) != 0 && errno == ECONNREFUSED;
    if (probe >= 0) ::close(probe);
    if (!refused) {
      ::close(fd);
      return fail("someone listens there already");
    }
    ::unlink(path.c_str());
    if (::bind(fd, a.get(), Address::size()) != 0) {
      const int again = errno;
      ::close(fd);
      return fail(std::strerror(again));
    }
  }
  struct stat st {};
  if (::listen(fd, 16) != 0 || ::stat(path.c_str(), &st) != 0) {
    const int err = errno;
    ::unlink(path.c_str());
    ::close(fd);
    return fail(std::strerror(err));
  }
  // Device and inode identify the file just bound, so Close can tell it from a later one at the
  // same path.
  return std::unique_ptr<LocalListener>(new LocalListener(fd, path, st.st_dev, st.st_ino));
}

bool LocalListener::HasInput() {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

std::unique_ptr<SocketLink> LocalListener::Accept() {
  if (fd_ < 0) return nullptr;
  // Accepted sockets do not inherit these flags from the listener on Linux, so they are requested
  // again. Errors also give nullptr, just like an empty queue.
  int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<SocketLink>(fd);
}

void LocalListener::Close() {
  if (fd_ < 0) return;
  // Only our own socket file: after a replacement the path names another listener.
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_) ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
}

// ---- Connecting -----------------------------------------------------------------

ConnectResult ConnectLocal(const std::string& path, std::unique_ptr<SocketLink>& link) {
  // A link passed in is destroyed first, which sends its gathered output and closes it; on every
  // failure the caller is left with null.
  link.reset();
  Address a;
  if (!MakeAddress(path, a, nullptr)) return ConnectResult::Failed;
  int fd = NewSocket();
  if (fd < 0) return ConnectResult::Failed;
  if (::connect(fd, a.get(), Address::size()) == 0) {
    link = std::make_unique<SocketLink>(fd);
    return ConnectResult::Connected;
  }
  const int err = errno;
  ::close(fd);
  // A missing file and a refused connection mean the same to the caller. For a non-blocking Unix
  // socket, EAGAIN means the listener's queue is full, so trying again later can succeed.
  if (err == ENOENT || err == ECONNREFUSED) return ConnectResult::NobodyListens;
  if (err == EAGAIN || err == EWOULDBLOCK) return ConnectResult::Busy;
  return ConnectResult::Failed;
}

}  // namespace platform
