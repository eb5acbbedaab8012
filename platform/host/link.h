// link.h - the caller's connection, offered as the FOSSIL driver's functions:
// activate/deactivate, carrier, peek, receive, transmit, drain, DTR.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/wait.h"

namespace platform {

class Link : public Waitable, public Flushable {
 public:
  // FOSSIL function 04h: start using the link; false when it cannot be used.
  virtual bool Activate() = 0;
  // Function 05h: stop using the link. The caller's connection stays up.
  virtual void Deactivate() = 0;
  // Carrier detect. Cheap: no system call per query on a busy link.
  virtual bool Carrier() = 0;
  // A received byte waits (never blocks).
  virtual bool CharWaiting() = 0;
  // The next received byte, or -1 when none waits (never blocks).
  virtual int Receive() = 0;
  // Transmits one byte. Bytes are gathered and leave at the next flush,
  // which happens before any wait, sleep or key read.
  virtual void Send(std::uint8_t byte) = 0;
  virtual void SendBytes(std::string_view bytes) {
    for (char c : bytes) Send(static_cast<std::uint8_t>(c));
  }
  // Function 08h: returns when everything sent has left.
  virtual void Drain() = 0;
  // Function 06h: raise or lower DTR (lowering it hangs up a socket or pty).
  virtual void SetDtr(bool on) = 0;

  // True when the link runs over the terminal device that fd refers to (with
  // "stdio" on a board's pseudo-terminal, the controlling terminal is the
  // caller's: the local screen must stay off it).
  virtual bool UsesTerminalOf(int fd) const {
    (void)fd;
    return false;
  }

  bool HasInput() override { return CharWaiting(); }

  // A send that waits for a caller who has stopped reading keeps watching:
  // it also wakes for the sources (the sysop's keyboard) and asks giveUp each
  // time it wakes, at least every few hundred milliseconds. When giveUp
  // answers true the waiting bytes are dropped, and so is later output the
  // caller cannot take at once; the connection stays up (a hang-up still works).
  struct WriteWaitWatch {
    std::function<std::vector<Waitable*>()> sources;
    std::function<bool()> giveUp;
  };
  // A sink: the descriptor link keeps (moves) it; the others have no writes to wait on.
  virtual void SetWriteWaitWatch(WriteWaitWatch /*watch*/) {}  // NOLINT(performance-unnecessary-value-param)
};

// A link description taken apart: where the caller is, and how to talk to them.
struct LinkDescription {
  enum class Kind { Stdio, Descriptor, Device };
  Kind kind = Kind::Stdio;
  int fd = -1;       // Descriptor: the inherited descriptor number
  std::string path;  // Device: the serial device
  bool telnet = false;
  bool utf8 = false;
};

// Parses a description (see OpenLink). Keywords and flags are case-insensitive,
// a device path is taken as written. nullopt with a message in error when bad.
std::optional<LinkDescription> ParseLinkDescription(std::string_view description, std::string* error);

// Opens the link a description names:
//   "stdio"           the caller is on standard input and output
//   "fd:N"            an inherited connected socket (or pty) descriptor N
//   "tty:PATH", "/.." a serial device, opened raw; carrier is DCD
// followed by flags after commas: "telnet" (the peer speaks telnet),
// "utf8" (the caller's terminal is UTF-8). nullptr with a message in error
// when the description is bad or the link cannot be opened.
std::unique_ptr<Link> OpenLink(std::string_view description, std::string* error);

// The serial device of COM port n (0 = COM1): "tty:/dev/ttyS<n>"; empty for n < 0.
std::string LinkDescriptionForComPort(int comPort);

// A link held in memory for tests: scripted received bytes (each at a
// virtual time), recorded transmitted bytes, a carrier the test controls.
class MemoryLink final : public Link {
 public:
  bool Activate() override {
    ++activations;
    active = true;
    return driverPresent;
  }
  void Deactivate() override {
    ++deactivations;
    active = false;
  }
  bool Carrier() override;
  bool CharWaiting() override;
  int Receive() override;
  void Send(std::uint8_t byte) override {
    pending_.push_back(static_cast<char>(byte));
    ++sendCalls;
  }
  void FlushOutput() override;
  void Drain() override {
    FlushOutput();
    ++drains;
  }
  void SetDtr(bool on) override;
  std::optional<std::uint64_t> NextDueUs() const override;

  // Bytes the caller types, arriving at atUs on the monotonic clock.
  void AddInput(std::string_view bytes, std::uint64_t atUs = 0);
  // The carrier drops at atUs (or now).
  void DropCarrierAt(std::uint64_t atUs) { carrierDropsAtUs_ = atUs; }

  bool driverPresent = true;
  bool carrier = true;
  bool dropCarrierOnDtr = true;  // a modem that hangs up when DTR drops
  bool active = false;
  int activations = 0, deactivations = 0, drains = 0, flushes = 0;
  long sendCalls = 0;
  std::vector<bool> dtrChanges;
  std::string sent;  // everything flushed so far

 private:
  struct Timed {
    char byte;
    std::uint64_t atUs;
  };
  std::deque<Timed> input_;
  std::string pending_;
  std::optional<std::uint64_t> carrierDropsAtUs_;
};

}  // namespace platform
