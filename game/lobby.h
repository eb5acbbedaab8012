// lobby.h - where callers on the nodes of one install meet for a duel: a
// local socket in the directory of the game's tables, and the small framed
// messages the two doors of a duel exchange.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/shortstring.h"

namespace platform {
class Link;
class LocalListener;
}  // namespace platform

namespace game {

using common::ShortString;

// ---- Messages ---------------------------------------------------------------

// A message on the wire: its type byte, its payload's length byte, the payload.
struct Frame {
  char type = 0;
  std::string payload;  // at most 255 bytes
};

// Message types. Hello and Welcome open a duel; the guest sends its caller's
// keys; the node running the round sends what to draw (versus.cpp).
inline constexpr char kHelloFrame = 'H';    // newcomer -> waiting node: magic + name
inline constexpr char kWelcomeFrame = 'W';  // waiting node -> newcomer: magic + name
inline constexpr char kKeyFrame = 'K';      // guest -> host: one key code
inline constexpr std::string_view kDuelMagic = "KFD1";

std::string EncodeFrame(char type, std::string_view payload);

// Gathers a link's bytes into whole messages.
class FrameReader {
 public:
  // The next whole message, reading what the link has; nullopt when none is complete.
  std::optional<Frame> Next(platform::Link& link);
  // True when a whole message is buffered.
  bool Ready(platform::Link& link);

 private:
  std::string buffer_;
};

// ---- The lobby ----------------------------------------------------------------

// The other side of a duel.
struct Opponent {
  std::unique_ptr<platform::Link> link;
  ShortString name;  // the caller's whole name
};

// The lobby's socket: "keyfray.lobby" beside the duel table.
std::string LobbyPath();

class Lobby {
 public:
  explicit Lobby(std::string path = LobbyPath());
  ~Lobby();
  Lobby(const Lobby&) = delete;
  Lobby& operator=(const Lobby&) = delete;

  // Pairs name with a caller already waiting here (this node then follows the
  // duel the other runs); otherwise starts waiting and returns nullopt.
  std::optional<Opponent> Enter(const ShortString& name);
  bool waiting() const { return listener_ != nullptr; }
  // While waiting: a caller who has come (this node runs the duel), else
  // nullopt. Looks without blocking; a newcomer's greeting is awaited briefly.
  std::optional<Opponent> Arrival();
  // Stops waiting; a newcomer connecting just now finds nobody and waits himself.
  void Leave();

  // How long a newcomer waits for the welcome, and a waiting node for the greeting.
  static constexpr std::uint64_t kWelcomeWaitUs = 5'000'000;
  static constexpr std::uint64_t kHelloWaitUs = 2'000'000;

 private:
  std::string path_;
  ShortString name_;
  std::unique_ptr<platform::LocalListener> listener_;
};

// A whole message from link within timeoutUs, nullopt when none came or the link ended.
std::optional<Frame> AwaitFrame(platform::Link& link, FrameReader& reader, std::uint64_t timeoutUs);

}  // namespace game
