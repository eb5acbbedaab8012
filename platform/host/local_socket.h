// local_socket.h - Unix-domain stream sockets at a path in the file system:
// one program listens there, programs on the same machine connect. Nothing
// listens on the network. A connection is offered as a Link.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/host/link.h"

namespace platform {

// A connected local socket as a link. Unlike a caller's link, the end of the
// connection is only reported once every byte sent before it has been read,
// so a peer's last message is never lost to its hang-up.
class SocketLink final : public Link {
 public:
  // Takes a connected stream socket (closed by the link).
  explicit SocketLink(int fd);
  ~SocketLink() override;  // sends what is gathered (a short bounded wait), then closes
  SocketLink(const SocketLink&) = delete;
  SocketLink& operator=(const SocketLink&) = delete;

  bool Activate() override { return fd_ >= 0; }
  void Deactivate() override {}
  // False once the peer has closed (every byte before that is buffered) or is gone.
  bool Carrier() override;
  bool CharWaiting() override;
  int Receive() override;
  void Send(std::uint8_t byte) override { pending_.push_back(static_cast<char>(byte)); }
  void SendBytes(std::string_view bytes) override { pending_.append(bytes); }
  void FlushOutput() override;
  // Waits (at most kDrainLimitMs) until everything gathered has been taken.
  void Drain() override;
  // Lowering DTR ends the connection.
  void SetDtr(bool on) override;
  bool HasInput() override { return CharWaiting() || !Carrier(); }
  int WaitFd() const override { return open_ ? fd_ : -1; }
  void OnHangUp() override { ReadAvailable(); }

  // A peer that leaves this much unread is taken as gone.
  static constexpr std::size_t kMaxPendingBytes = 1 << 20;
  static constexpr int kDrainLimitMs = 2000;

 private:
  void ReadAvailable();
  void Lose();

  int fd_;
  bool open_ = true;  // the peer has not closed and nothing failed
  std::string input_;
  std::size_t inputHead_ = 0;
  std::string pending_;
};

// A listening socket bound at a path. The socket file is removed when the
// listener closes, unless another one has been bound there since.
class LocalListener final : public Waitable {
 public:
  // Binds at path and listens. A socket file that nobody listens on any more
  // (left by a program that died) is replaced. nullptr with a message in
  // error when it cannot be done, also when someone listens there already.
  static std::unique_ptr<LocalListener> Listen(const std::string& path, std::string* error);
  ~LocalListener() override { Close(); }
  LocalListener(const LocalListener&) = delete;
  LocalListener& operator=(const LocalListener&) = delete;

  // A connection waits to be accepted (never blocks).
  bool HasInput() override;
  int WaitFd() const override { return fd_; }
  // The next waiting connection; nullptr when none waits.
  std::unique_ptr<SocketLink> Accept();
  void Close();

 private:
  LocalListener(int fd, std::string path, dev_t device, ino_t inode)
      : fd_(fd), path_(std::move(path)), device_(device), inode_(inode) {}
  int fd_;
  std::string path_;
  dev_t device_;
  ino_t inode_;
};

enum class ConnectResult { Connected, NobodyListens, Busy, Failed };

// Connects to the listener at path without blocking. link is set when Connected;
// NobodyListens when there is no socket file or only one left behind; Busy
// when the listener's queue is full.
ConnectResult ConnectLocal(const std::string& path, std::unique_ptr<SocketLink>& link);

}  // namespace platform
