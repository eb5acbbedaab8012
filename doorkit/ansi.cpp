// ansi.cpp - the local ANSI interpreter.
#include "doorkit/ansi.h"

#include <algorithm>
#include <utility>

#include "platform/host/clock.h"
#include "platform/pc/textscreen.h"

namespace doorkit {
namespace {

// ANSI colour digit -> PC colour number.
constexpr std::int16_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool IsDigit(std::uint8_t ch) { return ch >= '0' && ch <= '9'; }

bool IsCommand(std::uint8_t ch) {
  switch (ch) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'J':
    case 'K':
    case 'f':
    case 'm':
    case 's':
    case 'u': return true;
    default: return false;
  }
}

}  // namespace

platform::TextScreen& AnsiInterpreter::Screen() const { return screen_ ? *screen_ : platform::LocalScreen(); }

void AnsiInterpreter::Render(std::uint8_t ch) {
  platform::TextScreen& screen = Screen();
  AnsiState& s = state;
  if (s.dirty) {
    if (s.bold) s.fg = static_cast<std::int16_t>(s.fg | 0x08);
    if (s.blink) s.fg = static_cast<std::int16_t>(s.fg | 0x10);
    if (s.reverse) std::swap(s.fg, s.bg);
    s.dirty = false;
  }
  screen.TextColor(s.fg & 0x1F);  // bit 4 becomes the blink attribute
  screen.TextBackground(s.bg & 0x07);
  switch (ch) {
    case 7:  // bell: 875 Hz for 0.8 s on the PC speaker
      screen.Beep();
      platform::SleepMs(800);
      break;
    case 8: {
      int x = screen.WhereX(), y = screen.WhereY();
      if (x == 1) {
        if (y == 1) break;
        screen.GotoXY(screen.windowWidth(), y - 1);
      } else {
        screen.GotoXY(x - 1, y);
      }
      screen.SetCell(screen.cursorColumn(), screen.cursorRow(), platform::Cell{' ', screen.textAttr()});
      break;
    }
    case 9: {  // to the next multiple of 8 (72 reaches 80); from column 73 on, the next line
      int x = screen.WhereX();
      int next = (x / 8 + 1) * 8;
      if (x >= 73) {
        screen.CarriageReturn();
        screen.LineFeed();
      } else {
        screen.GotoXY(next, screen.WhereY());
      }
      break;
    }
    case 10:
      screen.TextBackground(0);
      screen.LineFeed();
      break;
    case 11: screen.GotoXY(1, 1); break;
    case 12:
      screen.TextBackground(0);
      screen.ClrScr();
      break;
    case 13:
      screen.TextBackground(0);
      screen.CarriageReturn();
      break;
    default: screen.PutGlyph(ch);
  }
}

void AnsiInterpreter::RenderText(std::string_view text) {
  for (char c : text) Render(static_cast<std::uint8_t>(c));
}

void AnsiInterpreter::RenderPendingAnd(std::uint8_t ch) {
  std::string text = state.pending.str();
  text.push_back(static_cast<char>(ch));
  state.pending.clear();
  RenderText(text);
}

// One parameter from pending, starting at pos (just after "\033[").
int AnsiInterpreter::NextParam(std::size_t& pos, std::uint8_t command, bool& asText) {
  const std::string& p = state.pending.str();
  if (asText || pos >= p.size()) return -1;
  bool anyDigit = std::any_of(p.begin() + static_cast<std::ptrdiff_t>(pos), p.end(),
                              [](char c) { return IsDigit(static_cast<std::uint8_t>(c)); });
  if (!anyDigit) return -1;
  if (p[pos] == ';') {
    ++pos;
    return 0;
  }
  int value = 0, digits = 0;
  while (pos < p.size() && IsDigit(static_cast<std::uint8_t>(p[pos]))) {
    if (digits == 2) {
      // Three digits: no sequence of ours; the whole of it is text.
      asText = true;
      RenderPendingAnd(command);
      return -1;
    }
    value = value * 10 + (p[pos] - '0');
    ++digits;
    ++pos;
  }
  if (pos < p.size() && p[pos] == ';') ++pos;
  return value;
}

void AnsiInterpreter::RunCommand(std::uint8_t command) {
  platform::TextScreen& screen = Screen();
  AnsiState& s = state;
  std::size_t pos = 2;
  bool asText = false;
  const int lastRow = std::max(1, s.rows - 1);
  auto count = [&] {
    int n = NextParam(pos, command, asText);
    return n == -1 ? 1 : n;
  };
  int x = screen.WhereX(), y = screen.WhereY();
  switch (command) {
    case 'A': {
      int n = count();
      if (!asText) screen.GotoXY(x, std::max(1, y - n));
      break;
    }
    case 'B': {
      int n = count();
      if (!asText) screen.GotoXY(x, std::min(lastRow, y + n));
      break;
    }
    case 'C': {
      int n = count();
      if (!asText) screen.GotoXY(std::min(80, x + n), y);
      break;
    }
    case 'D': {
      int n = count();
      if (!asText) screen.GotoXY(std::max(1, x - n), y);
      break;
    }
    case 'H':
    case 'f': {
      int row = NextParam(pos, command, asText);
      int col = NextParam(pos, command, asText);
      if (asText) break;
      row = std::max(row, 1);
      col = std::max(col, 1);
      if (col <= 80 && row <= lastRow) screen.GotoXY(col, row);
      break;
    }
    case 'J': {
      int n = NextParam(pos, command, asText);
      if (asText) break;
      if (n == 2) {
        screen.TextBackground(0);
        screen.ClrScr();
      } else if (n == 0 || n == 1) {
        int top = n == 0 ? screen.cursorRow() : screen.windowTop();
        int bottom = n == 0 ? screen.windowBottom() : screen.cursorRow();
        screen.Fill(screen.windowLeft(), top, screen.windowRight(), bottom, platform::Cell{' ', screen.textAttr()});
      }
      break;
    }
    case 'K':
      screen.TextBackground(0);
      screen.ClrEol();
      break;
    case 'm': {
      int n = NextParam(pos, command, asText);
      if (asText) break;
      auto reset = [&] {
        s.fg = 7;
        s.bg = 0;
        s.bold = s.blink = s.reverse = false;
      };
      if (n == -1) reset();
      while (n != -1) {
        if (n == 0) {
          reset();
        } else if (n == 1) {
          s.bold = s.dirty = true;
        } else if (n == 5) {
          s.blink = s.dirty = true;
        } else if (n == 7) {
          s.reverse = s.dirty = true;
        } else if (n >= 30 && n <= 47) {
          // 38 and 39 change no colour, but bold, blink and reverse apply again.
          if (n <= 37) s.fg = kAnsiToPc[n - 30];
          if (n >= 40) s.bg = kAnsiToPc[n - 40];
          s.dirty = true;
        }
        n = NextParam(pos, command, asText);
      }
      break;
    }
    case 's':
      s.savedRow = static_cast<std::int16_t>(y);
      s.savedCol = static_cast<std::int16_t>(x);
      break;
    case 'u':
      if (s.savedRow >= 0) screen.GotoXY(s.savedCol, s.savedRow);
      s.savedRow = s.savedCol = -1;
      break;
    default: break;
  }
  if (!asText) s.pending.clear();
}

void AnsiInterpreter::PutChar(std::uint8_t ch) {
  AnsiState& s = state;
  if (s.pending.empty()) {
    if (ch == 27) s.pending = "\033";
    else Render(ch);
    return;
  }
  if (ch == 27) {
    RenderPendingAnd(ch);
    return;
  }
  if (s.pending.size() == 1) {
    if (ch == '[') s.pending += '[';
    else RenderPendingAnd(ch);
    return;
  }
  if (ch == '[') {
    RenderPendingAnd(ch);
    return;
  }
  if (IsDigit(ch) || ch == ';') {
    s.pending += static_cast<char>(ch);
    if (s.pending.size() > static_cast<std::size_t>(std::max(0, s.rows - 1))) {
      std::string text = s.pending.str();
      s.pending.clear();
      RenderText(text);
    }
    return;
  }
  if (!IsCommand(ch)) {
    RenderPendingAnd(ch);
    return;
  }
  RunCommand(ch);
}

void AnsiInterpreter::Write(std::string_view text) {
  for (char c : text) PutChar(static_cast<std::uint8_t>(c));
}

AnsiInterpreter& LocalAnsi() {
  static AnsiInterpreter interpreter;
  return interpreter;
}

AnsiState& Ansi() { return LocalAnsi().state; }
void AnsiInit() { LocalAnsi().Reset(); }
void AnsiPutChar(std::uint8_t ch) { LocalAnsi().PutChar(ch); }
void AnsiWrite(std::string_view text) { LocalAnsi().Write(text); }

}  // namespace doorkit
