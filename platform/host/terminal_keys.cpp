// terminal_keys.cpp - terminal escape sequences to BIOS keys.
#include "platform/host/terminal_keys.h"

#include <cstdlib>
#include <vector>

namespace platform {
namespace {

constexpr std::uint8_t kEsc = 27;

// Modifier bits of xterm's "CSI 1 ; m X" forms: m - 1 = shift 1, alt 2, ctrl 4.
constexpr int kShift = 1, kAlt = 2, kCtrl = 4;

// Scan codes of the cursor block: plain, with Ctrl, with Alt (enhanced keyboard).
struct CursorKey {
  std::uint8_t plain, ctrl, alt;
};
constexpr CursorKey kUpKey{scan::kUp, 0x8D, 0x98};
constexpr CursorKey kDownKey{scan::kDown, 0x91, 0xA0};
constexpr CursorKey kRightKey{scan::kRight, 0x74, 0x9D};
constexpr CursorKey kLeftKey{scan::kLeft, 0x73, 0x9B};
constexpr CursorKey kHomeKey{scan::kHome, 0x77, 0x97};
constexpr CursorKey kEndKey{scan::kEnd, 0x75, 0x9F};
constexpr CursorKey kPgUpKey{scan::kPgUp, 0x84, 0x99};
constexpr CursorKey kPgDnKey{scan::kPgDn, 0x76, 0xA1};
constexpr CursorKey kInsKey{scan::kIns, 0x92, 0xA2};
constexpr CursorKey kDelKey{scan::kDel, 0x93, 0xA3};

// The cursor key of the final byte of ESC [ X and ESC O X (nullptr: none).
const CursorKey* CursorKeyOfFinal(char final) {
  switch (final) {
    case 'A': return &kUpKey;
    case 'B': return &kDownKey;
    case 'C': return &kRightKey;
    case 'D': return &kLeftKey;
    case 'H': return &kHomeKey;
    case 'F': return &kEndKey;
    default: return nullptr;
  }
}

std::uint8_t WithModifiers(const CursorKey& key, int mods) {
  if (mods & kCtrl) return key.ctrl;
  if (mods & kAlt) return key.alt;
  return key.plain;
}

// Function key n (1-12) with modifiers: F1-F10 0x3B-0x44, Shift 0x54-, Ctrl 0x5E-,
// Alt 0x68-; F11/F12 0x85/0x86, Shift 0x87/0x88, Ctrl 0x89/0x8A, Alt 0x8B/0x8C.
std::uint8_t FunctionKey(int n, int mods) {
  if (n < 1 || n > 12) return 0;
  if (n <= 10) {
    int base = (mods & kAlt) ? 0x68 : (mods & kCtrl) ? 0x5E : (mods & kShift) ? 0x54 : 0x3B;
    return static_cast<std::uint8_t>(base + n - 1);
  }
  int base = (mods & kAlt) ? 0x8B : (mods & kCtrl) ? 0x89 : (mods & kShift) ? 0x87 : 0x85;
  return static_cast<std::uint8_t>(base + n - 11);
}

// The parameters of a CSI sequence ("1;5" -> {1, 5}); empty ones read as 0.
std::vector<int> Params(const std::string& body) {
  std::vector<int> out;
  int value = 0;
  bool any = false;
  for (char c : body) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
    } else if (c == ';') {
      out.push_back(value);
      value = 0;
      any = true;
    }
  }
  if (any) out.push_back(value);
  return out;
}

int ModifierBits(const std::vector<int>& params) {
  if (params.size() < 2 || params[1] < 1) return 0;
  return params[1] - 1;
}

}  // namespace

std::uint8_t AltScanCode(char c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const bool letter = c >= 'a' && c <= 'z';
  const bool topRow = (c >= '0' && c <= '9') || c == '-' || c == '=';
  if (!letter && !topRow) return 0;
  // Alt with a letter reports the letter's make code; Alt with the top row
  // 1 ... = reports 0x78-0x83.
  for (std::uint8_t code = 0; code < 0x3A; ++code)
    if (CharsOfMakeCode(code).plain == c) return letter ? code : static_cast<std::uint8_t>(code + 0x76);
  return 0;
}

std::uint8_t CursorKeyScanCode(char final) {
  const CursorKey* key = CursorKeyOfFinal(final);
  return key ? key->plain : 0;
}

void TerminalKeyDecoder::Emit(std::uint8_t ascii, std::uint8_t scanCode, std::deque<BiosKey>& out) {
  out.push_back({ascii, scanCode});
}

void TerminalKeyDecoder::FeedPlain(std::uint8_t byte, std::deque<BiosKey>& out) {
  if (byte == kEsc) {
    seq_.assign(1, static_cast<char>(kEsc));
    return;
  }
  if (byte < 0x80 && utf8_) utf8Decoder_.Feed(byte);  // ends any broken UTF-8 sequence
  if (byte >= 0x80) {
    std::optional<char32_t> cp;
    if (utf8_) {
      cp = utf8Decoder_.Feed(byte);
      if (!cp) return;
    } else {
      cp = static_cast<char32_t>(byte);  // Latin-1
    }
    if (auto b = common::UnicodeToCp437(*cp); b && *b != 0) Emit(*b, 0, out);
    return;
  }
  switch (byte) {
    case 0: return;                       // Ctrl-@: nothing the programs use
    case 0x7F: Emit(8, 0, out); return;   // what terminals send for Backspace
    default: Emit(byte, 0, out); return;  // CR, Tab, BS, printable ASCII as typed
  }
}

void TerminalKeyDecoder::Feed(std::uint8_t byte, std::deque<BiosKey>& out) {
  if (seq_.empty()) {
    FeedPlain(byte, out);
    return;
  }
  if (seq_.size() == 1) {  // after a lone ESC
    if (byte == '[' || byte == 'O') {
      seq_.push_back(static_cast<char>(byte));
      return;
    }
    seq_.clear();
    if (byte == kEsc) {
      Emit(kEsc, 0, out);
      seq_.assign(1, static_cast<char>(kEsc));
      return;
    }
    if (byte == 0x7F || byte == 8) {
      Emit(0, 0x0E, out);  // Alt-Backspace
      return;
    }
    if (std::uint8_t alt = AltScanCode(static_cast<char>(byte)); alt != 0 && byte < 0x80) {
      Emit(0, alt, out);
      return;
    }
    Emit(kEsc, 0, out);
    FeedPlain(byte, out);
    return;
  }
  if (seq_[1] == 'O') {  // SS3: ESC O [digits;] final
    if ((byte >= '0' && byte <= '9') || byte == ';') {
      if (seq_.size() < 16) seq_.push_back(static_cast<char>(byte));
      return;
    }
    FinishSs3(byte, out);
    return;
  }
  // CSI: ESC [ parameters (0x30-0x3F), intermediates (0x20-0x2F), final (0x40-0x7E).
  if (seq_.size() == 2 && byte == '[') {  // Linux console F1-F5: ESC [ [ A..E
    seq_.push_back('[');
    return;
  }
  if (seq_.size() == 3 && seq_[2] == '[') {
    seq_.clear();
    if (byte >= 'A' && byte <= 'E') Emit(0, FunctionKey(byte - 'A' + 1, 0), out);
    return;
  }
  if (byte >= 0x20 && byte <= 0x3F) {
    if (seq_.size() < 32) seq_.push_back(static_cast<char>(byte));
    return;
  }
  if (byte >= 0x40 && byte <= 0x7E) {
    seq_.push_back(static_cast<char>(byte));
    FinishCsi(out);
    return;
  }
  // A control byte inside a sequence: the sequence is broken; drop it and take the byte.
  seq_.clear();
  FeedPlain(byte, out);
}

void TerminalKeyDecoder::FinishSs3(std::uint8_t final, std::deque<BiosKey>& out) {
  int mods = ModifierBits(Params(seq_.substr(2)));
  seq_.clear();
  if (const CursorKey* key = CursorKeyOfFinal(static_cast<char>(final))) {
    Emit(0, WithModifiers(*key, mods), out);
    return;
  }
  switch (final) {
    case 'P':
    case 'Q':
    case 'R':
    case 'S': Emit(0, FunctionKey(final - 'P' + 1, mods), out); return;
    case 'M': Emit(13, 0, out); return;  // keypad Enter in application mode
    default: break;
  }
  // Keypad in application mode: ESC O j..y are * + , - . / 0-9.
  if (final >= 'j' && final <= 'y') {
    static constexpr char kKeypad[] = "*+,-./0123456789";
    Emit(static_cast<std::uint8_t>(kKeypad[final - 'j']), 0, out);
  }
}

void TerminalKeyDecoder::FinishCsi(std::deque<BiosKey>& out) {
  const char final = seq_.back();
  const std::string body = seq_.substr(2, seq_.size() - 3);
  seq_.clear();
  if (!body.empty() && (body[0] == '<' || body[0] == '?' || body[0] == '>')) return;  // reports, not keys
  std::vector<int> params = Params(body);
  int mods = ModifierBits(params);
  if (const CursorKey* key = CursorKeyOfFinal(static_cast<char>(final))) {
    Emit(0, WithModifiers(*key, mods), out);
    return;
  }
  switch (final) {
    case 'G': return;  // keypad 5 without Num Lock
    case 'Z': Emit(0, scan::kShiftTab, out); return;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': Emit(0, FunctionKey(final - 'P' + 1, mods), out); return;
    // rxvt: Shift with the arrows as lower-case finals.
    case 'a': Emit(0, scan::kUp, out); return;
    case 'b': Emit(0, scan::kDown, out); return;
    case 'c': Emit(0, scan::kRight, out); return;
    case 'd': Emit(0, scan::kLeft, out); return;
    case '~':
    case '^':
    case '$':
    case '@': break;
    default: return;
  }
  if (params.empty()) return;
  if (final == '^') mods |= kCtrl;   // rxvt: Ctrl forms end in ^
  if (final == '$') mods |= kShift;  // rxvt: Shift forms end in $
  switch (params[0]) {
    case 1:
    case 7: Emit(0, WithModifiers(kHomeKey, mods), out); return;
    case 2: Emit(0, WithModifiers(kInsKey, mods), out); return;
    case 3: Emit(0, WithModifiers(kDelKey, mods), out); return;
    case 4:
    case 8: Emit(0, WithModifiers(kEndKey, mods), out); return;
    case 5: Emit(0, WithModifiers(kPgUpKey, mods), out); return;
    case 6: Emit(0, WithModifiers(kPgDnKey, mods), out); return;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: Emit(0, FunctionKey(params[0] - 10, mods), out); return;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: Emit(0, FunctionKey(params[0] - 11, mods), out); return;
    case 23:
    case 24: Emit(0, FunctionKey(params[0] - 12, mods), out); return;
    // rxvt: Shift-F3..F10 arrive as F13..F20 (25, 26, 28, 29, 31-34).
    default: return;
  }
}

void TerminalKeyDecoder::Timeout(std::deque<BiosKey>& out) {
  if (seq_.empty()) return;
  std::string held = seq_;
  seq_.clear();
  if (held.size() == 2 && held[1] == 'O') {
    Emit(0, AltScanCode('o'), out);
    return;
  }
  Emit(kEsc, 0, out);
  for (std::size_t i = 1; i < held.size(); ++i) FeedPlain(static_cast<std::uint8_t>(held[i]), out);
}

}  // namespace platform
