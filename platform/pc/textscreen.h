// textscreen.h - the PC text screen as a cell buffer, with the BIOS/console
// text services the programs use (window, cursor, colours, write with wrap
// and scroll, clear). A presenter shows it; the buffer is the only truth.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/host/wait.h"

namespace platform {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;  // low nibble foreground, bits 4-6 background, bit 7 blink
  friend bool operator==(const Cell&, const Cell&) = default;
};

class TextScreen;

// Draws the cell buffer somewhere (a terminal); headless runs have none.
class ScreenPresenter {
 public:
  virtual ~ScreenPresenter() = default;
  virtual void Present(const TextScreen& screen) = 0;
  // Called when the size of the buffer changes (text mode switch).
  virtual void Resized(const TextScreen&) {}
};

class TextScreen final : public Flushable {
 public:
  static constexpr int kColumns = 80;

  explicit TextScreen(int rows = 25);

  int columns() const { return kColumns; }
  int rows() const { return rows_; }
  // Text mode switch: 25 or 50 rows, screen cleared, full window, attribute 7.
  void SetMode(int rows);

  // Window, 1-based and inclusive in screen coordinates (like Crt's Window).
  // The cursor goes to the window's top left.
  void SetWindow(int left, int top, int right, int bottom);
  int windowLeft() const { return winLeft_; }
  int windowTop() const { return winTop_; }
  int windowRight() const { return winRight_; }
  int windowBottom() const { return winBottom_; }
  int windowWidth() const { return winRight_ - winLeft_ + 1; }
  int windowHeight() const { return winBottom_ - winTop_ + 1; }

  // Cursor relative to the window (1-based), as WhereX/WhereY and GotoXY.
  int WhereX() const { return curCol_ - winLeft_ + 1; }
  int WhereY() const { return curRow_ - winTop_ + 1; }
  // Moves the cursor inside the window; positions outside it are ignored.
  void GotoXY(int x, int y);
  // Absolute cursor position (1-based screen coordinates).
  int cursorColumn() const { return curCol_; }
  int cursorRow() const { return curRow_; }
  void SetCursorAbsolute(int column, int row);

  std::uint8_t textAttr() const { return attr_; }
  void SetTextAttr(std::uint8_t attr) { attr_ = attr; }
  // Foreground 0..15, 16 and up blink (like Crt's TextColor).
  void TextColor(int color);
  // Background 0..7 (like Crt's TextBackground).
  void TextBackground(int color);

  // Writes a glyph at the cursor in the current attribute and advances,
  // wrapping at the window's right edge and scrolling the window at its bottom.
  void PutGlyph(std::uint8_t ch);
  void WriteGlyphs(std::string_view text);
  // Console control characters: CR, LF (scrolls at the bottom), BS (left, no erase).
  void CarriageReturn();
  void LineFeed();
  void Backspace();
  // Clears the window in the current attribute, cursor home.
  void ClrScr();
  // Clears from the cursor to the window's right edge in the current attribute.
  void ClrEol();
  // Scrolls the window up one line, the new bottom line blank in the current attribute.
  void ScrollUp();

  // Direct cell access in screen coordinates (1-based); outside the screen ignored / blank.
  Cell GetCell(int column, int row) const;
  void SetCell(int column, int row, Cell cell);
  // Copies a row-major image of (char, attr) byte pairs onto the screen from the top left.
  void LoadImage(const std::uint8_t* bytes, std::size_t size);
  // Fills an area (screen coordinates, inclusive) with one cell.
  void Fill(int left, int top, int right, int bottom, Cell cell);

  // Cursor shape: visible or hidden (the BIOS start/end lines in shape()).
  bool cursorVisible() const { return cursorVisible_; }
  void SetCursorVisible(bool visible);
  std::uint16_t cursorShape() const { return cursorShape_; }
  void SetCursorShape(std::uint16_t shape);

  // Tone on the local speaker (the terminal bell); counted for tests.
  void Beep() {
    ++beeps_;
    beepPending_ = true;
  }
  int beeps() const { return beeps_; }
  bool TakeBeep() {
    bool b = beepPending_;
    beepPending_ = false;
    return b;
  }

  // The presenter shows the buffer when output is flushed (before any wait).
  void SetPresenter(ScreenPresenter* presenter);
  ScreenPresenter* presenter() const { return presenter_; }
  void FlushOutput() override;
  // Changes since the last present, for presenters that redraw only what changed.
  std::uint64_t generation() const { return generation_; }
  bool RowDirty(int row) const { return rowDirty_[static_cast<std::size_t>(row - 1)]; }
  void ClearDirty();

  // The row's characters as bytes (for tests and logs).
  std::string RowText(int row) const;

 private:
  Cell& At(int column, int row) { return cells_[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))]; }
  void Touch(int row);
  void TouchAll();

  int rows_;
  std::vector<Cell> cells_;
  std::vector<bool> rowDirty_;
  int winLeft_ = 1, winTop_ = 1, winRight_ = kColumns, winBottom_;
  int curCol_ = 1, curRow_ = 1;
  std::uint8_t attr_ = 0x07;
  bool cursorVisible_ = true;
  std::uint16_t cursorShape_ = 0x0607;
  int beeps_ = 0;
  bool beepPending_ = false;
  std::uint64_t generation_ = 0;
  ScreenPresenter* presenter_ = nullptr;
};

// The local screen of the program (the sysop's screen of the door).
TextScreen& LocalScreen();

}  // namespace platform
