// terminal_keys.h - turns the bytes a terminal sends for its keys into BIOS
// keys: escape sequences of xterm, tmux/screen, the Linux console, rxvt and
// PuTTY become (0, PC scan code); ESC x becomes the Alt key; a lone ESC
// becomes 27 once no more bytes follow it within the time-out.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "common/cp437.h"
#include "platform/pc/keyboard.h"

namespace platform {

// The PC scan code of Alt with a letter or digit (Alt-C 0x2E ...); 0 when none.
std::uint8_t AltScanCode(char c);
// The PC scan code of the cursor key a terminal names by the final byte of
// ESC [ X or ESC O X without modifiers (A up, B down, C right, D left,
// H Home, F End); 0 for any other byte.
std::uint8_t CursorKeyScanCode(char final);

class TerminalKeyDecoder {
 public:
  // How long a lone ESC may wait for the rest of a sequence.
  static constexpr std::uint64_t kEscapeTimeoutUs = 60'000;

  // utf8: the terminal sends UTF-8 (else each high byte is a Latin-1 character).
  explicit TerminalKeyDecoder(bool utf8 = true) : utf8_(utf8) {}

  // Feeds one byte; complete keys are appended to out.
  void Feed(std::uint8_t byte, std::deque<BiosKey>& out);
  void Feed(const std::string& bytes, std::deque<BiosKey>& out) {
    for (char c : bytes) Feed(static_cast<std::uint8_t>(c), out);
  }
  // True while an ESC or an unfinished sequence waits for more bytes.
  bool pending() const { return !seq_.empty(); }
  // No more bytes came within the time-out: what is held becomes keys
  // (a lone ESC is Esc; ESC O is Alt-O; ESC [ is Esc and "[").
  void Timeout(std::deque<BiosKey>& out);

 private:
  void FeedPlain(std::uint8_t byte, std::deque<BiosKey>& out);
  void FinishCsi(std::deque<BiosKey>& out);
  void FinishSs3(std::uint8_t final, std::deque<BiosKey>& out);
  void Emit(std::uint8_t ascii, std::uint8_t scanCode, std::deque<BiosKey>& out);

  bool utf8_;
  std::string seq_;  // held bytes of an escape sequence, starting with ESC
  common::Utf8Decoder utf8Decoder_;
};

}  // namespace platform
