// link_terminal_test.cpp - the link over a pseudo-terminal, as a board hands
// it (stdio, fd:N) or as a device (tty:PATH): raw mode and its restoration,
// input, byte-exact output, hang-up.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/host/link.h"
#include "platform/host/wait.h"
#include "testing/pty.h"

namespace platform {
namespace {

constexpr int kSafetyMs = 10000;  // only reached when something is broken

enum class Backend { Stdio, Descriptor, Device };

std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
  switch (info.param) {
    case Backend::Stdio: return "Stdio";
    case Backend::Descriptor: return "Descriptor";
    default: return "Device";
  }
}

// The master side of a pseudo-terminal plays the caller; the slave is what
// the board hands the door.
class TerminalLink : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    slave_ = pty_.OpenSlave();
    ASSERT_GE(slave_, 0);
    master_ = pty_.ReleaseMaster();
    ASSERT_EQ(tcgetattr(slave_, &original_), 0);
  }
  void TearDown() override {
    link_.reset();
    RestoreStdio();
    if (master_ >= 0) ::close(master_);
  }

  void Open() {
    std::string description;
    switch (GetParam()) {
      case Backend::Stdio:
        // Standard input and output become the terminal, as under a board.
        savedIn_ = ::dup(STDIN_FILENO);
        savedOut_ = ::dup(STDOUT_FILENO);
        ::dup2(slave_, STDIN_FILENO);
        ::dup2(slave_, STDOUT_FILENO);
        description = "stdio";
        break;
      case Backend::Descriptor: description = "fd:" + std::to_string(slave_); break;
      case Backend::Device: description = std::string("tty:") + ::ttyname(slave_); break;
    }
    std::string error;
    link_ = OpenLink(description, &error);
    ASSERT_NE(link_, nullptr) << error;
    ASSERT_TRUE(link_->Activate());
  }
  void RestoreStdio() {
    if (savedIn_ < 0) return;
    ::dup2(savedIn_, STDIN_FILENO);
    ::dup2(savedOut_, STDOUT_FILENO);
    ::close(savedIn_);
    ::close(savedOut_);
    savedIn_ = savedOut_ = -1;
  }

  void CallerTypes(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::string CallerReads(std::size_t want) {
    std::string got;
    while (got.size() < want) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, kSafetyMs) <= 0) break;
      char buf[4096];
      ssize_t n = ::read(master_, buf, std::min(sizeof buf, want - got.size()));
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  std::string DoorReceives(std::size_t n) {
    std::string got;
    Waitable* sources[] = {link_.get()};
    while (got.size() < n && WaitForInput(sources, std::uint64_t{kSafetyMs} * 1000)) {
      int c;
      while (got.size() < n && (c = link_->Receive()) >= 0) got.push_back(static_cast<char>(c));
      if (!link_->Carrier()) break;
    }
    return got;
  }
  void HangUp() {
    ::close(master_);
    master_ = -1;
  }
  termios Modes() {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }

  testing_support::Pty pty_;
  int master_ = -1, slave_ = -1;
  int savedIn_ = -1, savedOut_ = -1;
  termios original_{};
  std::unique_ptr<Link> link_;
};

TEST_P(TerminalLink, RawWhileActiveAndModesRestoredOnDeactivate) {
  ASSERT_TRUE(original_.c_lflag & ICANON);
  Open();
  termios raw = Modes();
  EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(raw.c_iflag & (ICRNL | IXON));
  EXPECT_FALSE(raw.c_oflag & OPOST);
  EXPECT_EQ(cfgetospeed(&raw), cfgetospeed(&original_));  // the speed is the board's
  link_->Deactivate();
  termios back = Modes();
  EXPECT_EQ(back.c_lflag, original_.c_lflag);
  EXPECT_EQ(back.c_iflag, original_.c_iflag);
  EXPECT_EQ(back.c_oflag, original_.c_oflag);
  // Activated again and closed while active: restored all the same.
  ASSERT_TRUE(link_->Activate());
  EXPECT_FALSE(Modes().c_lflag & ICANON);
  link_.reset();
  EXPECT_EQ(Modes().c_lflag, original_.c_lflag);
  EXPECT_FALSE(::fcntl(slave_, F_GETFL) & O_NONBLOCK);  // the board's open file is untouched
}

TEST_P(TerminalLink, KnowsWhichTerminalItRunsOn) {
  Open();
  EXPECT_TRUE(link_->UsesTerminalOf(slave_));
  testing_support::Pty other;
  ASSERT_GE(other.OpenSlave(), 0);
  EXPECT_FALSE(link_->UsesTerminalOf(other.OpenSlave()));
}

TEST_P(TerminalLink, KeysArriveAsTypedWithoutWaitingForALine) {
  Open();
  CallerTypes("ab\r\x03\x13\x1b[B");
  EXPECT_EQ(DoorReceives(8), "ab\r\x03\x13\x1b[B");
  EXPECT_FALSE(link_->CharWaiting());
  EXPECT_TRUE(link_->Carrier());  // no modem lines on a pty: present while it is open
}

TEST_P(TerminalLink, OutputArrivesByteForByte) {
  Open();
  std::string sent = "\n\r";
  for (int b = 0; b < 256; ++b) sent.push_back(static_cast<char>(b));
  link_->SendBytes(sent);
  link_->Drain();
  EXPECT_TRUE(CallerReads(sent.size()) == sent);
}

TEST_P(TerminalLink, HangUpGivesCarrierLost) {
  Open();
  HangUp();
  // The read after a hang-up fails (EIO) or sees end of file.
  EXPECT_FALSE(link_->CharWaiting());
  EXPECT_FALSE(link_->Carrier());
  EXPECT_TRUE(link_->HasInput());
  link_->SendBytes("nobody there");
  link_->FlushOutput();
  EXPECT_FALSE(link_->Carrier());
}

TEST_P(TerminalLink, HangUpWakesAWaitingDoor) {
  Open();
  HangUp();
  Waitable* sources[] = {link_.get()};
  EXPECT_TRUE(WaitForInput(sources, std::uint64_t{kSafetyMs} * 1000));
  EXPECT_FALSE(link_->Carrier());
}

TEST_P(TerminalLink, WritingAfterHangUpLosesCarrier) {
  Open();
  HangUp();
  link_->SendBytes("late");
  link_->FlushOutput();
  EXPECT_FALSE(link_->Carrier());
}

TEST_P(TerminalLink, LoweringDtrStopsUsingTheTerminal) {
  Open();
  link_->SendBytes("last");
  link_->SetDtr(false);
  EXPECT_EQ(CallerReads(4), "last");
  EXPECT_FALSE(link_->Carrier());
  EXPECT_EQ(link_->WaitFd(), -1);
  CallerTypes("x");
  EXPECT_FALSE(link_->CharWaiting());
  link_->SendBytes("unseen");
  link_->FlushOutput();
  pollfd p{master_, POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 0), 0);
  // The terminal itself stays open for the board.
  EXPECT_GE(::fcntl(slave_, F_GETFD), 0);
}

INSTANTIATE_TEST_SUITE_P(Pty, TerminalLink, ::testing::Values(Backend::Stdio, Backend::Descriptor, Backend::Device),
                         BackendName);

// A door whose controlling terminal hangs up gets SIGHUP; the link takes it as
// the carrier going (the door ends its session itself) instead of dying.
TEST(ControllingTerminalLink, HangUpSignalIsCarrierLossNotDeath) {
  testing_support::Pty pty;
  ASSERT_GE(pty.OpenSlave(), 0);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A session of its own with the pty as controlling terminal, as a door
    // started on a board's pty has.
    const int tty = pty.BecomeControllingTerminal({});
    if (tty < 0) ::_exit(3);
    std::unique_ptr<Link> link = OpenLink("fd:" + std::to_string(tty), nullptr);
    if (!link || !link->Activate()) ::_exit(4);
    if (::write(ready[1], "r", 1) != 1) ::_exit(5);
    Waitable* sources[] = {link.get()};
    WaitForInput(sources, std::uint64_t{kSafetyMs} * 1000);
    ::_exit(link->Carrier() ? 1 : 0);
  }
  ::close(ready[1]);
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(pty.ReleaseMaster());  // the caller hangs up
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::close(ready[0]);
}

}  // namespace
}  // namespace platform
