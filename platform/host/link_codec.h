// link_codec.h - the bytes between the door and the wire: telnet commands
// (IAC) and code page 437 <-> UTF-8 for callers on UTF-8 terminals.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/cp437.h"

namespace platform {

namespace telnet {
inline constexpr std::uint8_t kSe = 240;  // end of subnegotiation
inline constexpr std::uint8_t kNop = 241;
inline constexpr std::uint8_t kSb = 250;  // start of subnegotiation
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kIac = 255;  // "interpret as command"

inline constexpr std::uint8_t kOptBinary = 0;
inline constexpr std::uint8_t kOptEcho = 1;
inline constexpr std::uint8_t kOptSuppressGoAhead = 3;
}  // namespace telnet

class LinkCodec {
 public:
  LinkCodec(bool telnet, bool utf8);

  bool Telnet() const { return telnet_; }
  bool Utf8() const { return utf8_; }

  // What a telnet server offers when a caller connects: it echoes and
  // suppresses go-ahead (so the caller's terminal sends each key at once) and
  // sends 8-bit data. Empty without telnet.
  void AppendGreeting(std::string& wire);

  // Appends the wire form of one byte the door sends.
  void Encode(std::uint8_t byte, std::string& wire) const {
    if (!transforms_) {
      wire.push_back(static_cast<char>(byte));
      return;
    }
    const Encoded& e = encoded_[byte];
    wire.append(e.bytes.data(), e.length);
  }

  // Decodes received wire bytes: what the caller typed goes to input (as code
  // page 437), answers to the peer's telnet negotiation go to replies.
  void Decode(std::span<const std::uint8_t> wire, std::vector<std::uint8_t>& input, std::string& replies);

 private:
  struct Encoded {
    std::array<char, 4> bytes{};
    std::uint8_t length = 0;
  };
  // Each side of an option: off, on, or asked for and not yet answered.
  enum class Option : std::uint8_t { No, Yes, WantYes };
  enum class State : std::uint8_t { Data, Iac, Negotiate, Sub, SubIac };

  void Deliver(std::uint8_t byte, std::vector<std::uint8_t>& input);
  void Negotiate(std::uint8_t command, std::uint8_t option, std::string& replies);
  static void AppendCommand(std::string& wire, std::uint8_t command, std::uint8_t option);

  bool telnet_, utf8_, transforms_;
  std::array<Encoded, 256> encoded_{};

  State state_ = State::Data;
  std::uint8_t command_ = 0;
  bool skipAfterCr_ = false;       // CR NUL and CR LF arrive as one CR
  std::array<Option, 256> us_{};   // options we perform (WILL/WONT)
  std::array<Option, 256> him_{};  // options the peer performs (DO/DONT)
  common::Utf8Decoder utf8Decoder_;
};

}  // namespace platform
