// link_codec.cpp - telnet command handling and code page 437 <-> UTF-8 on the link.
#include "platform/host/link_codec.h"

#include <optional>

namespace platform {
namespace {

using namespace telnet;

// Options this side performs when asked: echoing the caller's keys (the door
// draws everything itself, so the caller's terminal must not echo locally),
// no go-ahead signals, 8-bit data.
bool WeAgree(std::uint8_t option) {
  return option == kOptEcho || option == kOptSuppressGoAhead || option == kOptBinary;
}

// Options the peer may perform. A peer that offers to echo is refused: our
// output would come back as input.
bool PeerMay(std::uint8_t option) { return option == kOptSuppressGoAhead || option == kOptBinary; }

// Bytes that a UTF-8 caller must be sent as glyphs: everything from 0x80 up,
// DEL (the house glyph), and the control range except what a terminal acts
// on (NUL, BEL, BS, TAB, LF, VT, FF, CR, ESC).
bool ShownAsGlyph(std::uint8_t b) {
  if (b >= 0x80 || b == 0x7F) return true;
  if (b >= 0x20) return false;
  switch (b) {
    case 0:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 27: return false;
    default: return true;
  }
}

}  // namespace

LinkCodec::LinkCodec(bool telnet, bool utf8) : telnet_(telnet), utf8_(utf8), transforms_(telnet || utf8) {
  for (int b = 0; b < 256; ++b) {
    Encoded& e = encoded_[b];
    std::string out;
    if (utf8_ && ShownAsGlyph(static_cast<std::uint8_t>(b))) {
      // The upper half, and the control bytes a PC screen shows as glyphs
      // (the arrows 0x18-0x1F, the smileys ...), go out in their glyph's
      // UTF-8 form; ASCII and the terminal's own controls pass as they are.
      common::AppendUtf8(out, common::Cp437ToUnicode(static_cast<std::uint8_t>(b)));
    } else if (telnet_ && b == kIac) {
      out = "\xFF\xFF";  // a data byte 255 is sent as IAC IAC
    } else {
      out.push_back(static_cast<char>(b));
    }
    e.length = static_cast<std::uint8_t>(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) e.bytes[i] = out[i];
  }
}

void LinkCodec::AppendCommand(std::string& wire, std::uint8_t command, std::uint8_t option) {
  wire.push_back(static_cast<char>(kIac));
  wire.push_back(static_cast<char>(command));
  wire.push_back(static_cast<char>(option));
}

void LinkCodec::AppendGreeting(std::string& wire) {
  if (!telnet_) return;
  for (std::uint8_t option : {kOptEcho, kOptSuppressGoAhead, kOptBinary}) {
    if (us_[option] != Option::No) continue;
    us_[option] = Option::WantYes;
    AppendCommand(wire, kWill, option);
  }
  if (him_[kOptSuppressGoAhead] == Option::No) {
    him_[kOptSuppressGoAhead] = Option::WantYes;
    AppendCommand(wire, kDo, kOptSuppressGoAhead);
  }
}

// Answers a negotiation so that neither side loops: a request that changes
// nothing gets no answer, a request we asked for ourselves is the answer.
void LinkCodec::Negotiate(std::uint8_t command, std::uint8_t option, std::string& replies) {
  switch (command) {
    case kDo:
      if (us_[option] == Option::No) {
        if (WeAgree(option)) {
          us_[option] = Option::Yes;
          AppendCommand(replies, kWill, option);
        } else {
          AppendCommand(replies, kWont, option);
        }
      } else {
        us_[option] = Option::Yes;
      }
      break;
    case kDont:
      if (us_[option] == Option::Yes) AppendCommand(replies, kWont, option);
      us_[option] = Option::No;
      break;
    case kWill:
      if (him_[option] == Option::No) {
        if (PeerMay(option)) {
          him_[option] = Option::Yes;
          AppendCommand(replies, kDo, option);
        } else {
          AppendCommand(replies, kDont, option);
        }
      } else {
        him_[option] = Option::Yes;
      }
      break;
    case kWont:
      if (him_[option] == Option::Yes) AppendCommand(replies, kDont, option);
      him_[option] = Option::No;
      break;
    default: break;
  }
}

void LinkCodec::Deliver(std::uint8_t byte, std::vector<std::uint8_t>& input) {
  if (!utf8_) {
    input.push_back(byte);
    return;
  }
  std::optional<char32_t> codePoint = utf8Decoder_.Feed(byte);
  if (!codePoint) return;
  // Characters code page 437 has no place for cannot be typed on a PC: dropped.
  if (std::optional<std::uint8_t> b = common::UnicodeToCp437(*codePoint)) input.push_back(*b);
}

void LinkCodec::Decode(std::span<const std::uint8_t> wire, std::vector<std::uint8_t>& input, std::string& replies) {
  if (!telnet_) {
    for (std::uint8_t b : wire) Deliver(b, input);
    return;
  }
  for (std::uint8_t b : wire) {
    switch (state_) {
      case State::Data:
        if (b == kIac) {
          state_ = State::Iac;
          break;
        }
        if (skipAfterCr_ && (b == 0 || b == '\n')) {
          skipAfterCr_ = false;
          break;
        }
        skipAfterCr_ = b == '\r';
        Deliver(b, input);
        break;
      case State::Iac:
        state_ = State::Data;
        if (b == kIac) {
          skipAfterCr_ = false;
          Deliver(b, input);
        } else if (b >= kWill) {
          command_ = b;
          state_ = State::Negotiate;
        } else if (b == kSb) {
          state_ = State::Sub;
        }
        // Other commands (NOP, data mark, break, go-ahead, ...) mean nothing to a door.
        break;
      case State::Negotiate:
        Negotiate(command_, b, replies);
        state_ = State::Data;
        break;
      case State::Sub:
        if (b == kIac) state_ = State::SubIac;
        break;
      case State::SubIac:
        // Only IAC SE ends a subnegotiation; IAC IAC is a data byte inside it.
        state_ = b == kSe ? State::Data : State::Sub;
        break;
    }
  }
}

}  // namespace platform
