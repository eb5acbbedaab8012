// lobby.cpp - callers on two nodes of one install meet through a socket
// beside the duel table: the first to choose the duel listens there, the
// next one connects. A lock file keeps the look-and-listen of two nodes apart.
#include "game/lobby.h"

#include "game/game.h"
#include "platform/host/clock.h"
#include "platform/host/files.h"
#include "platform/host/local_socket.h"
#include "platform/host/wait.h"

namespace game {

namespace {

// Handshakes that fail (a waiting node that just left) are tried again so often.
constexpr int kConnectTries = 4;

std::string Greeting(const ShortString& name) { return std::string(kDuelMagic) + std::string(name.view()); }

// The name in a greeting, nullopt when it is not one of ours.
std::optional<ShortString> GreetingName(const Frame& frame, char type) {
  if (frame.type != type || frame.payload.compare(0, kDuelMagic.size(), kDuelMagic) != 0) return std::nullopt;
  return ShortString(std::string_view(frame.payload).substr(kDuelMagic.size()));
}

}  // namespace

std::string EncodeFrame(char type, std::string_view payload) {
  if (payload.size() > 255) payload = payload.substr(0, 255);
  std::string out;
  out.reserve(payload.size() + 2);
  out += type;
  out += static_cast<char>(payload.size());
  out += payload;
  return out;
}

bool FrameReader::Ready(platform::Link& link) {
  while (link.CharWaiting()) buffer_ += static_cast<char>(link.Receive());
  return buffer_.size() >= 2 && buffer_.size() >= 2u + static_cast<std::size_t>(static_cast<unsigned char>(buffer_[1]));
}

std::optional<Frame> FrameReader::Next(platform::Link& link) {
  if (!Ready(link)) return std::nullopt;
  const std::size_t length = static_cast<unsigned char>(buffer_[1]);
  Frame f{buffer_[0], buffer_.substr(2, length)};
  buffer_.erase(0, 2 + length);
  return f;
}

std::optional<Frame> AwaitFrame(platform::Link& link, FrameReader& reader, std::uint64_t timeoutUs) {
  platform::Clock& clock = platform::GetClock();
  const std::uint64_t deadline = clock.MonotonicUs() + timeoutUs;
  for (;;) {
    if (auto f = reader.Next(link)) return f;
    const std::uint64_t now = clock.MonotonicUs();
    if (!link.Carrier() || now >= deadline) return std::nullopt;
    platform::Waitable* sources[] = {&link};
    platform::WaitForInput(sources, deadline - now);
  }
}

std::string LobbyPath() { return platform::DirectoryOf(GameFile(kDuelTableName)) + "keyfray.lobby"; }

Lobby::Lobby(std::string path) : path_(std::move(path)) {}

Lobby::~Lobby() { Leave(); }

std::optional<Opponent> Lobby::Enter(const ShortString& name) {
  name_ = name;
  for (int attempt = 0; attempt < kConnectTries; ++attempt) {
    std::unique_ptr<platform::SocketLink> link;
    {
      platform::FileLock lock(path_);
      switch (platform::ConnectLocal(path_, link)) {
        case platform::ConnectResult::Connected:
          link->SendBytes(EncodeFrame(kHelloFrame, Greeting(name)));
          link->FlushOutput();
          break;
        case platform::ConnectResult::NobodyListens:
          listener_ = platform::LocalListener::Listen(path_, nullptr);
          return std::nullopt;  // waiting (or, when it cannot listen, just the page)
        case platform::ConnectResult::Busy: continue;
        case platform::ConnectResult::Failed: return std::nullopt;
      }
    }
    FrameReader reader;
    if (auto welcome = AwaitFrame(*link, reader, kWelcomeWaitUs)) {
      if (auto other = GreetingName(*welcome, kWelcomeFrame)) return Opponent{std::move(link), *other};
    }
    // The waiting node left before it took us: look again.
  }
  return std::nullopt;
}

std::optional<Opponent> Lobby::Arrival() {
  while (listener_ && listener_->HasInput()) {
    std::unique_ptr<platform::SocketLink> link = listener_->Accept();
    if (!link) return std::nullopt;
    FrameReader reader;
    auto hello = AwaitFrame(*link, reader, kHelloWaitUs);
    std::optional<ShortString> other = hello ? GreetingName(*hello, kHelloFrame) : std::nullopt;
    if (!other || !link->Carrier()) continue;  // not a caller of ours, or gone again
    // Paired: nobody else may find this node waiting any more.
    Leave();
    link->SendBytes(EncodeFrame(kWelcomeFrame, Greeting(name_)));
    link->FlushOutput();
    return Opponent{std::move(link), *other};
  }
  return std::nullopt;
}

void Lobby::Leave() {
  if (!listener_) return;
  platform::FileLock lock(path_);
  listener_.reset();  // closes and removes the socket file
}

}  // namespace game
