// ansi.h - the local ANSI interpreter: draws the bytes the door sends into a
// text screen (the sysop's copy of the caller's screen). It knows the few
// sequences the door and its screens use; anything else shows as text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/shortstring.h"

namespace platform {
class TextScreen;
}

namespace doorkit {

struct AnsiState {
  common::ShortString pending;                // "\033", "\033[", "\033[" + digits and ";"
  std::int16_t savedRow = -1, savedCol = -1;  // kept by "s"
  std::int16_t fg = 7;                        // PC foreground: bit 3 bright, bit 4 blink once applied
  std::int16_t bg = 0;                        // PC background
  bool dirty = false, bold = false, blink = false, reverse = false;
  std::uint8_t rows = 25;  // screen rows; the window ends one row above
};

// An interpreter drawing into one screen. The door's own draws into the
// local screen; tests use a second one as the caller's terminal.
class AnsiInterpreter {
 public:
  explicit AnsiInterpreter(platform::TextScreen* screen = nullptr) : screen_(screen) {}
  void Reset() { state = AnsiState{}; }
  void PutChar(std::uint8_t ch);
  void Write(std::string_view text);

  AnsiState state;

 private:
  platform::TextScreen& Screen() const;
  void Render(std::uint8_t ch);
  void RenderText(std::string_view text);
  void RenderPendingAnd(std::uint8_t ch);
  int NextParam(std::size_t& pos, std::uint8_t command, bool& asText);
  void RunCommand(std::uint8_t command);

  platform::TextScreen* screen_;  // nullptr: the local screen
};

// The door's interpreter over the local screen.
AnsiInterpreter& LocalAnsi();
AnsiState& Ansi();
void AnsiInit();
void AnsiPutChar(std::uint8_t ch);
void AnsiWrite(std::string_view text);

}  // namespace doorkit
