// keyboard.cpp - BIOS keyboard buffer and scripted keys.
#include "platform/pc/keyboard.h"

#include <algorithm>

#include "platform/host/clock.h"

namespace platform {

namespace {
// Set 1 make code -> the characters it types (unshifted, shifted).
constexpr MakeCodeChars kMakeCodeChars[0x3A] = {
    {0, 0},     {27, 27},   {'1', '!'}, {'2', '@'}, {'3', '#'},  {'4', '$'}, {'5', '%'}, {'6', '^'},  {'7', '&'},
    {'8', '*'}, {'9', '('}, {'0', ')'}, {'-', '_'}, {'=', '+'},  {8, 8},     {9, 9},     {'q', 'Q'},  {'w', 'W'},
    {'e', 'E'}, {'r', 'R'}, {'t', 'T'}, {'y', 'Y'}, {'u', 'U'},  {'i', 'I'}, {'o', 'O'}, {'p', 'P'},  {'[', '{'},
    {']', '}'}, {13, 13},   {0, 0},     {'a', 'A'}, {'s', 'S'},  {'d', 'D'}, {'f', 'F'}, {'g', 'G'},  {'h', 'H'},
    {'j', 'J'}, {'k', 'K'}, {'l', 'L'}, {';', ':'}, {'\'', '"'}, {'`', '~'}, {0, 0},     {'\\', '|'}, {'z', 'Z'},
    {'x', 'X'}, {'c', 'C'}, {'v', 'V'}, {'b', 'B'}, {'n', 'N'},  {'m', 'M'}, {',', '<'}, {'.', '>'},  {'/', '?'},
    {0, 0},     {'*', '*'}, {0, 0},     {' ', ' '}};
}  // namespace

// The bound equals the table's size, so a release code such as 0x9E (0x1E, the A key, with kBreak
// set) gives {0, 0} instead of reading past the end.
MakeCodeChars CharsOfMakeCode(std::uint8_t code) { return code < 0x3A ? kMakeCodeChars[code] : MakeCodeChars{}; }

void ScriptedKeys::AddText(std::string_view text, std::uint64_t atUs) {
  // The cast keeps characters above 0x7F in the range 128-255. All of the text falls due at the
  // same time, so one Poll can deliver it whole.
  for (char c : text) Add({static_cast<std::uint8_t>(c), 0}, atUs);
}

void ScriptedKeys::Poll(std::deque<BiosKey>& out) {
  std::uint64_t now = GetClock().MonotonicUs();
  // Only the front key's time is checked, so keys come out in the order they were added. With keys
  // added for 500 and then 100, nothing is delivered at 200, and both come at 500.
  while (!keys_.empty() && keys_.front().atUs <= now) {
    out.push_back(keys_.front().key);
    keys_.pop_front();
  }
}

bool ScriptedKeys::HasInput() { return !keys_.empty() && keys_.front().atUs <= GetClock().MonotonicUs(); }

std::optional<std::uint64_t> ScriptedKeys::NextDueUs() const {
  if (keys_.empty()) return std::nullopt;
  return keys_.front().atUs;
}

void Keyboard::AddSource(KeySource* source) {
  // A source added again keeps its first place in the polling order and is still polled once per
  // round.
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
}

void Keyboard::RemoveSource(KeySource* source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void Keyboard::ClearSources() { sources_.clear(); }

void Keyboard::PollSources() {
  for (KeySource* s : sources_) s->Poll(buffer_);
}

bool Keyboard::KeyPressed() {
  // The unread scan code of an extended key counts as a waiting key even when buffer_ is empty.
  if (scanPending_) return true;
  PollSources();
  return !buffer_.empty();
}

bool Keyboard::WaitKey(std::optional<std::uint64_t> timeoutUs) {
  if (KeyPressed()) return true;
  auto w = waitables();
  // The result is not used: input at a source need not amount to a key, so the poll that follows
  // decides.
  WaitForInput(w, timeoutUs);
  return KeyPressed();
}

BiosKey Keyboard::ReadBiosKey() {
  // ReadKey has already handed out the 0 of this key, so the whole key is rebuilt here: after the
  // 0 of F1 this returns {0, 0x3B}.
  if (scanPending_) {
    scanPending_ = false;
    return {0, pendingScan_};
  }
  while (!KeyPressed()) {
    auto w = waitables();
    // On a virtual clock, no input and no key means that the script has run out. The empty key
    // makes ReadKey return 0 with no scan code pending.
    if (!WaitForInput(w, std::nullopt) && GetClock().IsVirtual() && !KeyPressed()) return {};
  }
  BiosKey key = buffer_.front();
  buffer_.pop_front();
  return key;
}

std::uint8_t Keyboard::ReadKey() {
  if (scanPending_) {
    scanPending_ = false;
    return pendingScan_;
  }
  BiosKey key = ReadBiosKey();
  // Up, {0, 0x48}, reads as 0 now and 0x48 on the next call. The empty key {0, 0} has no second
  // half, so it must not set scanPending_.
  if (key.ascii == 0 && key.scan != 0) {
    scanPending_ = true;
    pendingScan_ = key.scan;
  }
  return key.ascii;
}

void Keyboard::Flush() {
  // Polling first discards keys that have arrived but are still held by their sources. Scripted
  // keys due later survive the flush.
  PollSources();
  buffer_.clear();
  scanPending_ = false;
}

std::vector<Waitable*> Keyboard::waitables() const { return {sources_.begin(), sources_.end()}; }

Keyboard& LocalKeyboard() {
  static Keyboard keyboard;
  return keyboard;
}

}  // namespace platform
