// link_socket_test.cpp - the link over an inherited connected socket (fd:N)
// and over pipes: byte-exact gathered output, input, carrier loss, hang-up.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>

#include "platform/host/link.h"
#include "platform/host/link_fd.h"
#include "platform/host/wait.h"

namespace platform {
namespace {

constexpr int kSafetyMs = 10000;  // only reached when something is broken

// What a peer reads within the safety time-out: up to `want` bytes, fewer at end of file.
std::string ReadPeer(int fd, std::size_t want) {
  std::string got;
  while (got.size() < want) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kSafetyMs) <= 0) break;
    char buf[65536];
    ssize_t n = ::read(fd, buf, std::min(sizeof buf, want - got.size()));
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

// True when the peer sees end of file (the link hung up).
bool PeerSeesEof(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, kSafetyMs) <= 0) return false;
  char c;
  return ::read(fd, &c, 1) == 0;
}

// True when nothing at all is waiting on the peer's side (no data, no end of file).
bool PeerQuiet(int fd) {
  pollfd p{fd, POLLIN | POLLRDHUP, 0};
  return ::poll(&p, 1, 0) == 0;
}

void WriteSome(int fd, const std::string& bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Waits (blocking in poll, as the door does) until the link has n bytes, and takes them.
std::string ReceiveN(Link& link, std::size_t n) {
  std::string got;
  Waitable* sources[] = {&link};
  while (got.size() < n) {
    if (!WaitForInput(sources, std::uint64_t{kSafetyMs} * 1000)) break;
    int c;
    while (got.size() < n && (c = link.Receive()) >= 0) got.push_back(static_cast<char>(c));
    if (!link.Carrier() && !link.CharWaiting()) break;
  }
  return got;
}

class SocketLink : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_.data()), 0); }
  void TearDown() override {
    link_.reset();
    for (int fd : fds_)
      if (fd >= 0) ::close(fd);
  }
  void Open(const std::string& flags = "") {
    std::string error;
    link_ = OpenLink("fd:" + std::to_string(fds_[0]) + flags, &error);
    ASSERT_NE(link_, nullptr) << error;
    ASSERT_TRUE(link_->Activate());
  }
  FdLink& Fd() { return dynamic_cast<FdLink&>(*link_); }
  void ClosePeer() {
    ::close(fds_[1]);
    fds_[1] = -1;
  }
  int Peer() const { return fds_[1]; }

  std::array<int, 2> fds_{-1, -1};
  std::unique_ptr<Link> link_;
};

TEST_F(SocketLink, EveryByteValueArrivesInOrderThroughFullBuffers) {
  Open();
  // More than three output buffers' worth, so full-buffer flushes and partial
  // writes into the socket happen on the way; a reader drains the peer.
  std::string sent;
  for (int round = 0; round < 1000; ++round)
    for (int b = 0; b < 256; ++b) sent.push_back(static_cast<char>((b + round) & 0xFF));
  std::string received;
  std::thread reader([&] { received = ReadPeer(Peer(), sent.size()); });
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (i % 2) link_->Send(static_cast<std::uint8_t>(sent[i]));
    else link_->SendBytes(std::string_view(sent).substr(i, 1));
  }
  link_->FlushOutput();
  reader.join();
  EXPECT_TRUE(received == sent) << "received " << received.size() << " of " << sent.size();
  EXPECT_TRUE(link_->Carrier());
}

TEST_F(SocketLink, OutputIsGatheredUntilAFlush) {
  Open();
  for (int i = 0; i < 1000; ++i) link_->Send(static_cast<std::uint8_t>('a' + i % 26));
  EXPECT_EQ(Fd().WriteCalls(), 0u);
  EXPECT_TRUE(PeerQuiet(Peer()));
  // Any wait flushes the registered link first.
  FlushOutputs();
  EXPECT_EQ(Fd().WriteCalls(), 1u);
  std::string got = ReadPeer(Peer(), 1000);
  ASSERT_EQ(got.size(), 1000u);
  EXPECT_EQ(got.substr(0, 5), "abcde");
  link_->Send('!');
  link_->Drain();
  EXPECT_EQ(ReadPeer(Peer(), 1), "!");
}

TEST_F(SocketLink, InputArrivesAndCharWaitingNeverBlocks) {
  Open();
  EXPECT_FALSE(link_->CharWaiting());
  EXPECT_EQ(link_->Receive(), -1);
  WriteSome(Peer(), std::string("keys\x1b[A\xFF", 8));
  EXPECT_EQ(ReceiveN(*link_, 8), std::string("keys\x1b[A\xFF", 8));
  EXPECT_FALSE(link_->CharWaiting());
  EXPECT_TRUE(link_->Carrier());
}

// Each way the door can find out that the peer has closed.
enum class Notice { CharWaiting, Flush, Wait };

class PeerClose : public SocketLink, public ::testing::WithParamInterface<Notice> {};

TEST_P(PeerClose, GivesCarrierLost) {
  Open();
  EXPECT_TRUE(link_->Carrier());
  ClosePeer();
  switch (GetParam()) {
    case Notice::CharWaiting: EXPECT_FALSE(link_->CharWaiting()); break;
    case Notice::Flush: link_->FlushOutput(); break;
    case Notice::Wait: {
      Waitable* sources[] = {link_.get()};
      // Wakes at once: the hang-up counts as input so the door looks.
      EXPECT_TRUE(WaitForInput(sources, std::uint64_t{kSafetyMs} * 1000));
      break;
    }
  }
  EXPECT_FALSE(link_->Carrier());
  EXPECT_TRUE(link_->HasInput());  // later waits do not sleep either
  EXPECT_EQ(link_->WaitFd(), -1);
}

INSTANTIATE_TEST_SUITE_P(Socket, PeerClose, ::testing::Values(Notice::CharWaiting, Notice::Flush, Notice::Wait));

TEST_F(SocketLink, WritingToAClosedPeerRaisesNoSigpipeAndLosesCarrier) {
  Open();
  ClosePeer();
  // The cached carrier has not noticed yet: the write finds out (EPIPE).
  link_->SendBytes(std::string(5000, 'x'));
  link_->FlushOutput();
  EXPECT_FALSE(link_->Carrier());
  link_->SendBytes("more");  // dropped quietly
  link_->Drain();
  EXPECT_FALSE(link_->Carrier());
}

TEST_F(SocketLink, LoweringDtrShutsTheConnectionDownAfterTheLastBytes) {
  Open();
  link_->SendBytes("bye\r\n");
  link_->Drain();
  link_->SetDtr(false);
  EXPECT_FALSE(link_->Carrier());
  EXPECT_EQ(ReadPeer(Peer(), 5), "bye\r\n");
  EXPECT_TRUE(PeerSeesEof(Peer()));
  link_->SetDtr(true);  // a socket cannot be called back
  EXPECT_FALSE(link_->Carrier());
}

TEST_F(SocketLink, DeactivatingKeepsTheConnection) {
  Open();
  link_->SendBytes("before shell");
  link_->Deactivate();
  EXPECT_EQ(ReadPeer(Peer(), 12), "before shell");
  EXPECT_EQ(link_->WaitFd(), -1);
  EXPECT_TRUE(PeerQuiet(Peer()));
  // Typed while the sysop was in the shell: waits for the link to come back.
  WriteSome(Peer(), "k");
  ASSERT_TRUE(link_->Activate());
  EXPECT_EQ(ReceiveN(*link_, 1), "k");
  link_->SendBytes("after shell");
  link_->FlushOutput();
  EXPECT_EQ(ReadPeer(Peer(), 11), "after shell");
  // Closing the link leaves the board's descriptor and the call alone.
  link_.reset();
  EXPECT_TRUE(PeerQuiet(Peer()));
  ASSERT_GE(::fcntl(fds_[0], F_GETFD), 0);
  WriteSome(fds_[0], "board");
  EXPECT_EQ(ReadPeer(Peer(), 5), "board");
  // The board's descriptor was never switched to nonblocking, and goes to no
  // program the door starts (the sysop's shell).
  EXPECT_FALSE(::fcntl(fds_[0], F_GETFL) & O_NONBLOCK);
  EXPECT_TRUE(::fcntl(fds_[0], F_GETFD) & FD_CLOEXEC);
}

// A peer that decodes telnet: commands out, IAC IAC back to one 255.
std::string TelnetData(const std::string& wire, std::string* commands) {
  std::string data;
  for (std::size_t i = 0; i < wire.size(); ++i) {
    auto b = static_cast<std::uint8_t>(wire[i]);
    if (b != 0xFF) {
      data.push_back(wire[i]);
      continue;
    }
    auto c = static_cast<std::uint8_t>(wire.at(++i));
    if (c == 0xFF) {
      data.push_back('\xFF');
      continue;
    }
    if (c >= 251) {
      commands->append(wire, i - 1, 3);
      ++i;
    }
  }
  return data;
}

TEST_F(SocketLink, TelnetPeerIsGreetedAnsweredAndGetsByte255Intact) {
  Open(",telnet");
  std::string greeting = ReadPeer(Peer(), 12);
  EXPECT_EQ(greeting, std::string("\xFF\xFB\x01\xFF\xFB\x03\xFF\xFB\x00\xFF\xFD\x03", 12));
  // The caller's client agrees, asks for terminal type, and types.
  WriteSome(Peer(),
            "\xFF\xFD\x01\xFF\xFD\x18\xFF\xFB\x03"
            "a\r\n");
  EXPECT_EQ(ReceiveN(*link_, 2), "a\r");
  EXPECT_FALSE(link_->CharWaiting());
  EXPECT_EQ(ReadPeer(Peer(), 3), "\xFF\xFC\x18");  // only the refusal goes back
  std::string door = std::string("\xFF\xDB", 2) + "A\xFF";
  link_->SendBytes(door);
  link_->FlushOutput();
  std::string wire = ReadPeer(Peer(), 6);
  EXPECT_EQ(wire,
            "\xFF\xFF\xDB"
            "A\xFF\xFF");
  std::string commands;
  EXPECT_EQ(TelnetData(wire, &commands), door);
  EXPECT_EQ(commands, "");
  // Back from the shell: no second greeting.
  link_->Deactivate();
  ASSERT_TRUE(link_->Activate());
  link_->FlushOutput();
  EXPECT_TRUE(PeerQuiet(Peer()));
}

TEST_F(SocketLink, Utf8CallerSeesBoxCharactersAndTypesUmlauts) {
  Open(",utf8");
  link_->SendBytes("\x1b[1;36m\xDA\xC4\xBF");
  link_->FlushOutput();
  EXPECT_EQ(ReadPeer(Peer(), 16), "\x1b[1;36m\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90");
  WriteSome(Peer(), "\xC3");  // a sequence split across two reads
  EXPECT_FALSE(link_->CharWaiting());
  WriteSome(Peer(), "\xA4\xC3\x9F");
  EXPECT_EQ(ReceiveN(*link_, 2), "\x84\xE1");
}

// A caller who stops reading: the door's send fills the socket and waits.
// Whatever ends that wait must end it long before the 60 s give-up.
constexpr auto kWellBeforeGiveUp = std::chrono::seconds(30);
constexpr std::size_t kMoreThanTheBuffers = 8u << 20;

// Returns once the door has started to fill the peer's side.
void WaitUntilPeerHasData(int peer) {
  pollfd p{peer, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, kSafetyMs), 1);
}

// A source that has input once its pipe has a byte (the sysop's keyboard, say).
class PipeSource final : public Waitable {
 public:
  PipeSource() { EXPECT_EQ(::pipe(fds_), 0); }
  ~PipeSource() override {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  void Press() { EXPECT_EQ(::write(fds_[1], "k", 1), 1); }
  bool HasInput() override {
    pollfd p{fds_[0], POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
  }
  int WaitFd() const override { return fds_[0]; }

 private:
  int fds_[2]{-1, -1};
};

TEST_F(SocketLink, CallerWhoClosesTheirSideWhileASendWaitsIsGoneAtOnce) {
  Open();
  std::thread caller([&] {
    WaitUntilPeerHasData(Peer());
    ::shutdown(Peer(), SHUT_WR);  // half-close, and still never reads
  });
  const auto start = std::chrono::steady_clock::now();
  link_->SendBytes(std::string(kMoreThanTheBuffers, 'x'));
  link_->FlushOutput();
  caller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, kWellBeforeGiveUp);
  EXPECT_FALSE(link_->Carrier());
}

TEST_F(SocketLink, WatchGivesUpAWaitingSendAndLaterOutputDoesNotWait) {
  Open();
  PipeSource keys;
  int asked = 0;
  link_->SetWriteWaitWatch({[&] { return std::vector<Waitable*>{&keys}; },
                            [&] {
                              ++asked;
                              return keys.HasInput();
                            }});
  std::thread sysop([&] {
    WaitUntilPeerHasData(Peer());
    keys.Press();
  });
  const auto start = std::chrono::steady_clock::now();
  link_->SendBytes(std::string(kMoreThanTheBuffers, 'x'));
  link_->FlushOutput();
  sysop.join();
  // Later output the caller cannot take is dropped at once; the call stays up.
  link_->SendBytes(std::string(kMoreThanTheBuffers, 'y'));
  link_->Drain();
  EXPECT_LT(std::chrono::steady_clock::now() - start, kWellBeforeGiveUp);
  EXPECT_GT(asked, 0);
  EXPECT_TRUE(link_->Carrier());
  // So the sysop's hang-up still reaches the caller.
  link_->SetDtr(false);
  EXPECT_FALSE(link_->Carrier());
  std::string rest;
  while (true) {
    std::string got = ReadPeer(Peer(), 1 << 20);
    if (got.empty()) break;
    rest += got;
    if (rest.size() > 2 * kMoreThanTheBuffers) break;
  }
  EXPECT_LT(rest.size(), kMoreThanTheBuffers);
  EXPECT_EQ(rest.find('y'), std::string::npos) << "output after the give-up was queued behind it";
}

TEST(PipeLink, WritingToAClosedPipeRaisesNoSigpipeAndLosesCarrier) {
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  FdLink::Setup setup;
  setup.name = "stdio";
  setup.inFd = in[0];
  setup.outFd = out[1];
  std::string error;
  std::unique_ptr<FdLink> link = FdLink::Create(setup, &error);
  ASSERT_NE(link, nullptr) << error;
  ASSERT_TRUE(link->Activate());
  WriteSome(in[1], "go");
  EXPECT_EQ(ReceiveN(*link, 2), "go");
  link->SendBytes("seen");
  link->FlushOutput();
  EXPECT_EQ(ReadPeer(out[0], 4), "seen");
  ::close(out[0]);  // the reader goes away
  link->SendBytes("lost");
  link->FlushOutput();
  EXPECT_FALSE(link->Carrier());
  link.reset();
  for (int fd : {in[0], in[1], out[1]}) ::close(fd);
}

}  // namespace
}  // namespace platform
