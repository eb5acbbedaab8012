// textscreen.cpp - the text screen cell buffer.
#include "platform/pc/textscreen.h"

#include <algorithm>
#include <string>

namespace platform {

// Only the window's bottom edge depends on the row count; the header's initialisers cover the
// other edges. All rows start dirty, so the first present can draw everything.
TextScreen::TextScreen(int rows) : rows_(rows), winBottom_(rows) {
  cells_.assign(static_cast<std::size_t>(kColumns * rows_), Cell{});
  rowDirty_.assign(static_cast<std::size_t>(rows_), true);
}

void TextScreen::SetMode(int rows) {
  rows_ = rows;
  cells_.assign(static_cast<std::size_t>(kColumns * rows_), Cell{});
  rowDirty_.assign(static_cast<std::size_t>(rows_), true);
  winLeft_ = 1;
  winTop_ = 1;
  winRight_ = kColumns;
  winBottom_ = rows_;
  curCol_ = 1;
  curRow_ = 1;
  attr_ = 0x07;
  ++generation_;
  // Told last, when cells, window and cursor already fit the new size, because the presenter may
  // read them from the screen it is handed.
  if (presenter_) presenter_->Resized(*this);
}

void TextScreen::SetWindow(int left, int top, int right, int bottom) {
  // A bad rectangle is refused whole, not clipped: the old window and cursor stay as they were.
  if (left < 1 || top < 1 || right > kColumns || bottom > rows_ || left > right || top > bottom) return;
  winLeft_ = left;
  winTop_ = top;
  winRight_ = right;
  winBottom_ = bottom;
  curCol_ = left;
  curRow_ = top;
}

void TextScreen::GotoXY(int x, int y) {
  // Window to screen coordinates: with winLeft_ 10, x = 1 is column 10.
  int col = winLeft_ + x - 1, row = winTop_ + y - 1;
  if (x < 1 || y < 1 || col > winRight_ || row > winBottom_) return;
  curCol_ = col;
  curRow_ = row;
  ++generation_;
}

void TextScreen::SetCursorAbsolute(int column, int row) {
  // Clamped to the screen, not the window, so WhereX and WhereY can afterwards lie outside the
  // window's own range.
  curCol_ = std::clamp(column, 1, kColumns);
  curRow_ = std::clamp(row, 1, rows_);
  ++generation_;
}

void TextScreen::TextColor(int color) {
  int c = color & 0x0F;
  // Any of bits 4-7 turns blink on: colour 20 on attribute 0x17 gives 0x94. A colour below 16
  // turns blink off again, as the mask below keeps just the background.
  if (color & 0xF0) c |= 0x80;
  attr_ = static_cast<std::uint8_t>((attr_ & 0x70) | c);
}

void TextScreen::TextBackground(int color) {
  attr_ = static_cast<std::uint8_t>((attr_ & 0x8F) | ((color & 0x07) << 4));
}

void TextScreen::Touch(int row) {
  // Rows count from 1, the flags from 0. There is no range check, so callers must pass 1 to rows_.
  rowDirty_[static_cast<std::size_t>(row - 1)] = true;
  ++generation_;
}

void TextScreen::TouchAll() {
  std::fill(rowDirty_.begin(), rowDirty_.end(), true);
  ++generation_;
}

void TextScreen::PutGlyph(std::uint8_t ch) {
  At(curCol_, curRow_) = Cell{ch, attr_};
  Touch(curRow_);
  // The wrap comes at once, not with the next glyph, so filling the window's bottom right cell
  // already scrolls.
  if (++curCol_ > winRight_) {
    curCol_ = winLeft_;
    LineFeed();
  }
}

void TextScreen::WriteGlyphs(std::string_view text) {
  for (char c : text) PutGlyph(static_cast<std::uint8_t>(c));
}

void TextScreen::CarriageReturn() {
  curCol_ = winLeft_;
  ++generation_;
}

void TextScreen::LineFeed() {
  // The column is kept; a new line from the left edge needs CarriageReturn as well.
  if (curRow_ < winBottom_) {
    ++curRow_;
    ++generation_;
  } else {
    ScrollUp();
  }
}

void TextScreen::Backspace() {
  if (curCol_ > winLeft_) --curCol_;
  ++generation_;
}

void TextScreen::ScrollUp() {
  // Top to bottom, so each row is read before it is overwritten. A one-row window skips the copy
  // and is just blanked.
  for (int row = winTop_; row < winBottom_; ++row)
    for (int col = winLeft_; col <= winRight_; ++col) At(col, row) = At(col, row + 1);
  for (int col = winLeft_; col <= winRight_; ++col) At(col, winBottom_) = Cell{' ', attr_};
  for (int row = winTop_; row <= winBottom_; ++row) Touch(row);
}

void TextScreen::ClrScr() {
  Fill(winLeft_, winTop_, winRight_, winBottom_, Cell{' ', attr_});
  curCol_ = winLeft_;
  curRow_ = winTop_;
}

void TextScreen::ClrEol() {
  for (int col = curCol_; col <= winRight_; ++col) At(col, curRow_) = Cell{' ', attr_};
  Touch(curRow_);
}

Cell TextScreen::GetCell(int column, int row) const {
  if (column < 1 || column > kColumns || row < 1 || row > rows_) return Cell{' ', 0x07};
  return cells_[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))];
}

void TextScreen::SetCell(int column, int row, Cell cell) {
  if (column < 1 || column > kColumns || row < 1 || row > rows_) return;
  At(column, row) = cell;
  Touch(row);
}

void TextScreen::LoadImage(const std::uint8_t* bytes, std::size_t size) {
  // An odd last byte is dropped and surplus cells are ignored; a short image leaves the remaining
  // cells unchanged.
  std::size_t cells = std::min(size / 2, cells_.size());
  for (std::size_t i = 0; i < cells; ++i) cells_[i] = Cell{bytes[2 * i], bytes[2 * i + 1]};
  TouchAll();
}

void TextScreen::Fill(int left, int top, int right, int bottom, Cell cell) {
  // Clipping keeps At and Touch in range; an area left empty by it changes no cell.
  left = std::max(left, 1);
  top = std::max(top, 1);
  right = std::min(right, kColumns);
  bottom = std::min(bottom, rows_);
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) At(col, row) = cell;
    Touch(row);
  }
}

void TextScreen::SetCursorVisible(bool visible) {
  cursorVisible_ = visible;
  ++generation_;
}

void TextScreen::SetCursorShape(std::uint16_t shape) {
  cursorShape_ = shape;
  // Bit 0x2000 hides the cursor: 0x0607 shows it, 0x2607 does not. This overrides an earlier
  // SetCursorVisible.
  cursorVisible_ = (shape & 0x2000) == 0 && shape != 0xFFFF;
  ++generation_;
}

void TextScreen::SetPresenter(ScreenPresenter* presenter) {
  presenter_ = presenter;
  if (presenter_) {
    RegisterFlushable(this);
    // A new presenter has drawn nothing yet, so every row must count as changed.
    TouchAll();
  } else {
    UnregisterFlushable(this);
  }
}

void TextScreen::FlushOutput() {
  // The dirty flags survive this call unless the presenter calls ClearDirty.
  if (presenter_) presenter_->Present(*this);
}

void TextScreen::ClearDirty() { std::fill(rowDirty_.begin(), rowDirty_.end(), false); }

std::string TextScreen::RowText(int row) const {
  std::string out;
  // GetCell checks the range, so a row off the screen yields 80 spaces.
  for (int col = 1; col <= kColumns; ++col) out.push_back(static_cast<char>(GetCell(col, row).ch));
  return out;
}

TextScreen& LocalScreen() {
  static TextScreen screen;
  return screen;
}

}  // namespace platform
