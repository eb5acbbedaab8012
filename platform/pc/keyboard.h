// keyboard.h - the BIOS keyboard buffer: keys as (character, scan code)
// pairs, read the DOS way (an extended key reads as 0, then its scan code).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/host/wait.h"

namespace platform {

// One BIOS key: ascii 0 means an extended key, scan tells which.
struct BiosKey {
  std::uint8_t ascii = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const BiosKey&, const BiosKey&) = default;
};

// PC scan codes (set 1 make codes; the BIOS reports the same numbers).
namespace scan {
inline constexpr std::uint8_t kEsc = 0x01, kBackspace = 0x0E, kEnter = 0x1C, kCtrl = 0x1D, kLeftShift = 0x2A,
                              kRightShift = 0x36, kAlt = 0x38, kCapsLock = 0x3A, kNumLock = 0x45, kScrollLock = 0x46,
                              kKeypadSlash = 0x35;
// A release is its make code | kBreak; the grey keys come after kExtended.
inline constexpr std::uint8_t kBreak = 0x80, kExtended = 0xE0;
inline constexpr std::uint8_t kF1 = 0x3B, kF2 = 0x3C, kF3 = 0x3D, kF4 = 0x3E, kF5 = 0x3F, kF6 = 0x40, kF7 = 0x41,
                              kF8 = 0x42, kF9 = 0x43, kF10 = 0x44;
inline constexpr std::uint8_t kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kRight = 0x4D, kEnd = 0x4F,
                              kDown = 0x50, kPgDn = 0x51, kIns = 0x52, kDel = 0x53;
inline constexpr std::uint8_t kShiftTab = 0x0F;
inline constexpr std::uint8_t kAltC = 0x2E, kAltJ = 0x24, kAltH = 0x23;
}  // namespace scan

// The characters a set 1 make code types on a US keyboard, unshifted and
// shifted (0 for a key without one, and for codes from 0x3A on).
struct MakeCodeChars {
  char plain = 0, shifted = 0;
};
MakeCodeChars CharsOfMakeCode(std::uint8_t code);

// Where keys come from: a terminal, an SDL window, a test script.
class KeySource : public Waitable {
 public:
  // Moves the keys that have arrived into out (never blocks).
  virtual void Poll(std::deque<BiosKey>& out) = 0;
  bool HasInput() override = 0;
};

// Keys typed by a test, optionally each at a given virtual time.
class ScriptedKeys final : public KeySource {
 public:
  void Add(BiosKey key, std::uint64_t atUs = 0) { keys_.push_back({key, atUs}); }
  void AddText(std::string_view text, std::uint64_t atUs = 0);
  void AddExtended(std::uint8_t scanCode, std::uint64_t atUs = 0) { Add({0, scanCode}, atUs); }
  bool empty() const { return keys_.empty(); }

  void Poll(std::deque<BiosKey>& out) override;
  bool HasInput() override;
  std::optional<std::uint64_t> NextDueUs() const override;

 private:
  struct Timed {
    BiosKey key;
    std::uint64_t atUs;
  };
  std::deque<Timed> keys_;
};

class Keyboard {
 public:
  // Sources are polled in order; the keyboard does not own them.
  void AddSource(KeySource* source);
  void RemoveSource(KeySource* source);
  void ClearSources();

  // A key waits in the buffer (polls the sources first). Never blocks.
  bool KeyPressed();
  // Reads one key byte the DOS way: a plain key gives its character; an
  // extended key gives 0, and the next call gives its scan code. Blocks
  // (without spinning) until a key is there; with a virtual clock and nothing
  // scripted it returns 0 rather than wait forever.
  std::uint8_t ReadKey();
  // Reads one whole key (BIOS service 0): blocks like ReadKey.
  BiosKey ReadBiosKey();
  // True when a key that match accepts waits in the buffer (polls the
  // sources first); the keys stay where they are.
  template <typename Match>
  bool HasKeyWhere(Match match) {
    if (scanPending_ && match(BiosKey{0, pendingScan_})) return true;
    PollSources();
    for (const BiosKey& key : buffer_)
      if (match(key)) return true;
    return false;
  }
  // Empties the buffer (the DOS keyboard-buffer flush).
  void Flush();
  // Waits up to timeoutUs for a key; true when one is there.
  bool WaitKey(std::optional<std::uint64_t> timeoutUs);
  // Puts a key into the buffer directly.
  void Push(BiosKey key) { buffer_.push_back(key); }
  // Keys in the buffer now (without polling the sources).
  std::size_t buffered() const { return buffer_.size(); }

  std::vector<Waitable*> waitables() const;

 private:
  void PollSources();
  std::vector<KeySource*> sources_;
  std::deque<BiosKey> buffer_;
  bool scanPending_ = false;
  std::uint8_t pendingScan_ = 0;
};

// The PC's one BIOS key buffer: the local keyboard of the program (the
// sysop's keyboard of a door; the VGA model's keyboard handler fills it).
Keyboard& LocalKeyboard();

}  // namespace platform
