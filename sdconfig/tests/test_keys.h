// test_keys.h - key scripts for the form tests: the local keyboard fed from a
// script under a virtual clock.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/keyboard.h"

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

// Installs a virtual clock and makes the local keyboard read the given keys.
// Spare Esc keys at the end end any form the script leaves open.
class ScriptedKeyboard {
 public:
  explicit ScriptedKeyboard(const Keys& keys) : use_(clock_) {
    for (const auto& k : keys) script_.Add(k);
    for (int i = 0; i < 4; ++i) script_.Add({27, 0});
    platform::LocalKeyboard().Flush();
    platform::LocalKeyboard().ClearSources();
    platform::LocalKeyboard().AddSource(&script_);
  }
  ~ScriptedKeyboard() {
    platform::LocalKeyboard().ClearSources();
    platform::LocalKeyboard().Flush();
  }

 private:
  platform::VirtualClock clock_;
  platform::ScopedClock use_;
  platform::ScriptedKeys script_;
};

}  // namespace sdconfig_test
