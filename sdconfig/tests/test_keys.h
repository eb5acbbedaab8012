// test_keys.h - key scripts for the form tests: the local keyboard fed from a
// script under a virtual clock, with a look at the program before each key.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/clock.h"
#include "platform/pc/keyboard.h"

namespace sdconfig_test {

using Keys = std::vector<platform::BiosKey>;

inline Keys T(const std::string& text) {
  Keys k;
  for (char c : text) k.push_back({static_cast<std::uint8_t>(c), 0});
  return k;
}
inline Keys X(std::uint8_t scanCode, int times = 1) { return Keys(static_cast<std::size_t>(times), {0, scanCode}); }
inline Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Called with n just before key n (from 0) is handed to the program, that is
// while the program waits for it with everything drawn.
using KeyWatch = std::function<void(std::size_t n)>;

// Hands the keys over one at a time, so the watch sees each wait.
class WatchedKeys final : public platform::KeySource {
 public:
  WatchedKeys(Keys keys, KeyWatch watch) : keys_(std::move(keys)), watch_(std::move(watch)) {}
  void Poll(std::deque<platform::BiosKey>& out) override {
    if (!out.empty() || next_ >= keys_.size()) return;
    if (watch_) watch_(next_);
    out.push_back(keys_[next_++]);
  }
  bool HasInput() override { return next_ < keys_.size(); }

 private:
  Keys keys_;
  KeyWatch watch_;
  std::size_t next_ = 0;
};

// Installs a virtual clock and makes the local keyboard read the given keys.
// Spare Esc keys at the end end any form the script leaves open.
class ScriptedKeyboard {
 public:
  explicit ScriptedKeyboard(const Keys& keys, KeyWatch watch = {})
      : use_(clock_), source_(keys + T("\x1b\x1b\x1b\x1b"), std::move(watch)) {
    platform::LocalKeyboard().Flush();
    platform::LocalKeyboard().ClearSources();
    platform::LocalKeyboard().AddSource(&source_);
  }
  ~ScriptedKeyboard() {
    platform::LocalKeyboard().ClearSources();
    platform::LocalKeyboard().Flush();
  }

 private:
  platform::VirtualClock clock_;
  platform::ScopedClock use_;
  WatchedKeys source_;
};

}  // namespace sdconfig_test
