// pty.cpp - pseudo-terminals and the programs the tests run on them.
#include "testing/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <regex>

namespace testing_support {

// Opens pseudo-terminals for tests and collects what the programs on them write. The test keeps
// the master descriptor, while a forked child takes the slave by its name as its controlling
// terminal. A Transcript polls a descriptor and appends each chunk both to the full record and to
// the pending text, from which matches are consumed. Its waits share one loop that tests a
// condition, reads a little and tests again until the time limit.
Pty::Pty(int columns, int rows) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) return;
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  const char* name = nullptr;
  // A failure at any of these steps leaves master_ at -1 and slaveName_ empty, the two states the
  // other methods test.
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || ::ioctl(master_, TIOCSWINSZ, &size) != 0 ||
      (name = ::ptsname(master_)) == nullptr) {
    ::close(master_);
    master_ = -1;
    return;
  }
  slaveName_ = name;
}

Pty::~Pty() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

int Pty::OpenSlave() {
  // Inheritable, as the terminal a board hands a door is.
  if (slave_ < 0 && !slaveName_.empty()) slave_ = ::open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
  return slave_;
}

int Pty::ReleaseMaster() {
  const int fd = master_;
  master_ = -1;
  return fd;
}

int Pty::BecomeControllingTerminal(std::initializer_list<int> streams) const {
  // setsid fails in a process group leader, so this has to run in a forked child.
  if (slaveName_.empty() || ::setsid() < 0) return -1;
  // The first terminal a session leader opens becomes its controlling terminal.
  const int fd = ::open(slaveName_.c_str(), O_RDWR);
  if (fd < 0) return -1;
  if (master_ >= 0) ::close(master_);
  for (int stream : streams)
    if (::dup2(fd, stream) < 0) return -1;
  return fd;
}

bool Transcript::ReadReady() {
  char buf[4096];
  const ssize_t n = ::read(fd_, buf, sizeof buf);
  // An interrupted or empty read is not the end, so the caller's loop simply tries again.
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) {  // end of stream; EIO on a pty master once the last slave is closed
    ended_ = true;
    return false;
  }
  all_.append(buf, static_cast<std::size_t>(n));
  pending_.append(buf, static_cast<std::size_t>(n));
  return true;
}

bool Transcript::ReadSome(int timeoutMs) {
  if (ended_) return false;
  pollfd fds[2] = {{fd_, POLLIN, 0}, {-1, POLLIN, 0}};
  const bool withOther = beside_ && !beside_->ended_;
  if (withOther) fds[1].fd = beside_->fd_;
  const int ready = ::poll(fds, withOther ? 2 : 1, timeoutMs);
  if (ready < 0) return errno == EINTR;
  if (withOther && fds[1].revents) beside_->ReadReady();
  // True also covers a timeout or bytes for the other stream alone, so callers must retest their
  // own condition.
  return fds[0].revents ? ReadReady() : true;
}

bool Transcript::WaitUntil(const std::function<bool()>& found) {
  const auto limit = std::chrono::steady_clock::now() + kWaitLimit;
  for (;;) {
    if (found()) return true;
    // The condition is tested once more because the last read may have set ended_, which ReadToEnd
    // waits for.
    if (std::chrono::steady_clock::now() > limit || !ReadSome(200)) return found();
  }
}

bool Transcript::WaitForMatch(const std::string& pattern) {
  const std::regex re(pattern);
  return WaitUntil([&] {
    std::smatch m;
    if (!std::regex_search(pending_, m, re)) return false;
    matched_ = m.str(0);
    // With "ab Keys: x" pending and "Keys:" matched, position 3 plus length 5 erases 8 characters
    // and leaves " x".
    pending_.erase(0, static_cast<std::size_t>(m.position(0) + m.length(0)));
    return true;
  });
}

bool Transcript::WaitFor(const std::string& text) {
  return WaitUntil([&] {
    const std::size_t at = pending_.find(text);
    if (at == std::string::npos) return false;
    matched_ = text;
    pending_.erase(0, at + text.size());
    return true;
  });
}

bool Transcript::WaitForMore() {
  const std::size_t before = all_.size();
  return WaitUntil([&] { return all_.size() > before; });
}

bool Transcript::Drain() {
  while (!ended_) {
    pollfd p{fd_, POLLIN, 0};
    // ReadSome returns true on a timeout too, so without this poll the loop would spin on a quiet
    // stream.
    if (::poll(&p, 1, 0) <= 0) break;
    ReadSome(0);
  }
  return !ended_;
}

void Transcript::ReadToEnd() {
  WaitUntil([&] { return ended_; });
}

int WaitForExit(pid_t pid, const std::function<void()>& meanwhile) {
  const auto limit = std::chrono::steady_clock::now() + kWaitLimit;
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    // A child killed by signal 9 gives 128 + 9 = 137.
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (r < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() > limit) return -1;
    if (meanwhile) meanwhile();
    ::usleep(10'000);
  }
}

}  // namespace testing_support
