// link_fd.h - the caller's link over Linux descriptors: a socket, a
// pseudo-terminal or serial device, or plain pipes.
#pragma once

#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/link.h"
#include "platform/host/link_codec.h"

namespace platform {

class FdLink final : public Link {
 public:
  // The descriptors a link is made from. inFd and outFd may be the same.
  struct Setup {
    std::string name;  // for messages: "stdio", "fd:5", "/dev/ttyS0"
    int inFd = -1;
    int outFd = -1;
    bool ownsFds = false;  // opened by the link (a serial device): closed at the end
    bool telnet = false;
    bool utf8 = false;
  };

  // Gathered output is written when this much is waiting.
  static constexpr std::size_t kOutputBufferBytes = 64 * 1024;
  // A peer that takes no byte for this long is taken as gone.
  static constexpr int kWriteStallMs = 60 * 1000;
  // While a send waits, the watch's giveUp is asked at least this often.
  static constexpr int kWriteWaitCheckMs = 200;

  // nullptr with a message in error when the descriptors cannot be used.
  static std::unique_ptr<FdLink> Create(const Setup& setup, std::string* error);
  ~FdLink() override;
  FdLink(const FdLink&) = delete;
  FdLink& operator=(const FdLink&) = delete;

  bool Activate() override;
  void Deactivate() override;
  bool Carrier() override;
  bool CharWaiting() override;
  int Receive() override;
  void Send(std::uint8_t byte) override {
    codec_.Encode(byte, pending_);
    if (pending_.size() >= kOutputBufferBytes) FlushOutput();
  }
  void SendBytes(std::string_view bytes) override;
  void FlushOutput() override;
  void Drain() override;
  void SetDtr(bool on) override;

  // A lost carrier counts as input, so a waiting door wakes up and looks.
  bool UsesTerminalOf(int fd) const override;
  bool HasInput() override { return CharWaiting() || !Carrier(); }
  int WaitFd() const override;
  void OnHangUp() override { LoseCarrier(); }
  void SetWriteWaitWatch(WriteWaitWatch watch) override { writeWaitWatch_ = std::move(watch); }

  // Write system calls made so far (for measuring how output is gathered).
  std::uint64_t WriteCalls() const { return writeCalls_; }

 private:
  // How a descriptor is read and written.
  enum class Kind { Socket, Terminal, Stream };
  struct End {
    int fd = -1;  // the descriptor used for I/O
    Kind kind = Kind::Stream;
    bool ownFd = false;                // fd is ours to close (a reopened or opened device)
    bool nonBlockWhileActive = false;  // no descriptor of our own: O_NONBLOCK set while active
    int savedFlags = 0;
    bool rawMode = false;  // terminal put into raw mode by Activate
    termios savedModes{};
  };

  explicit FdLink(const Setup& setup);
  bool OpenEnd(End& end, int fd, bool forReading, bool forWriting, std::string* error);
  End& OutEnd() { return sharedEnd_ ? inEnd_ : outEnd_; }
  const End& OutEnd() const { return sharedEnd_ ? inEnd_ : outEnd_; }

  // How a wait for a caller who does not read ended.
  enum class WriteWait { kWritable, kGone, kGivenUp };

  void ReadAvailable();
  void WriteAll(const char* data, std::size_t length);
  WriteWait WaitWritable(const End& end);
  void RefreshCarrier();
  void LoseCarrier();
  void TakeEnd(End& end);
  void GiveBackEnd(End& end);

  std::string name_;
  bool ownsFds_;
  LinkCodec codec_;
  End inEnd_, outEnd_;
  bool sharedEnd_ = false;   // one descriptor for both directions
  bool modemLines_ = false;  // a real serial port: carrier is DCD, DTR works
  bool watchesHangUpSignal_ = false;

  bool active_ = false;
  bool greeted_ = false;
  bool carrier_ = true;
  bool stopped_ = false;        // hung up by lowering DTR: not used again
  bool outputGivenUp_ = false;  // the watch gave up a send: output that would wait is dropped
  WriteWaitWatch writeWaitWatch_;
  unsigned hangUpSignalsSeen_ = 0;

  std::string pending_;              // wire bytes waiting to be written
  std::vector<std::uint8_t> input_;  // received bytes, decoded, from inputHead_ on
  std::size_t inputHead_ = 0;
  std::string replies_;
  std::uint64_t writeCalls_ = 0;
};

}  // namespace platform
