// status.cpp - the sysop's status bar (local screen only), saved screens
// redrawn on both sides, and full-screen notices.
#include <string>

#include "doorkit/doorkit.h"
#include "platform/pc/textscreen.h"

namespace doorkit {
namespace {

// Paints the sysop's bar directly into the local screen's cells, so the caller never receives it,
// and keeps copies of the rows above it that can be replayed to both sides. The bar sits on row
// Door().screenLines, and a value below 1 means there is none. Saving reads cells, while restoring
// goes out through DoorWrite as text and colour sequences. A notice ties these together: save,
// clear, show, wait, restore.
constexpr std::uint8_t kBarAttr = 0x3F;     // bright white on cyan
constexpr std::uint8_t kMarkerAttr = 0x33;  // the block in cyan on cyan
// DoorEmit compares the bar's first cell with its own constant of the same value. If the two
// differed, it would redraw the bar before each byte.
constexpr std::uint8_t kMarker = 219;

// The colour sequences that take the caller's terminal from attribute from to to.
void SendAttributeChange(int from, int to) {
  // No colour sequence below turns blinking off: leaving a blinking cell starts afresh.
  if ((from & 0x80) && !(to & 0x80)) {
    DoorWrite("\033[0m");
    from = 0x07;
    if (to == from) return;
  }
  if (from / 16 == 0 && to / 16 == 0) {
    DoorTextColor(to);
  } else if (from % 16 == to % 16) {
    DoorTextBackground(to / 16);
  } else if (to / 16 < 8) {
    DoorColorPair(to % 16, to / 16);
  } else {
    // Foreground goes first: for colours below 8 its sequence starts with a reset, which would
    // wipe a background and blink set before it.
    DoorTextColor(to % 16);
    DoorTextBackground(to / 16);
  }
}

}  // namespace

// Changes characters only and keeps each cell's attribute. Text past the last column is dropped.
void StatusBarPut(int col, std::string_view text) {
  platform::TextScreen& screen = platform::LocalScreen();
  const int row = Door().screenLines;
  for (char c : text) {
    if (col > platform::TextScreen::kColumns) break;
    platform::Cell cell = screen.GetCell(col, row);
    cell.ch = static_cast<std::uint8_t>(c);
    screen.SetCell(col, row, cell);
    ++col;
  }
}

// DoorEmit calls this when the marker is missing, so it must not write through DoorEmit itself.
void StatusBarDraw() {
  const DoorSession& s = Door();
  const int row = s.screenLines;
  if (row < 1) return;
  platform::TextScreen& screen = platform::LocalScreen();
  screen.Fill(1, row, platform::TextScreen::kColumns, row, platform::Cell{' ', kBarAttr});
  screen.SetCell(1, row, platform::Cell{kMarker, kMarkerAttr});
  if (s.statusPage <= 1) {
    StatusBarPut(2, s.userName().str() + " of " + s.userLocation().str());
    // Blanks columns 38 to 79, cutting off a long name and location before the facts go in.
    StatusBarPut(38, std::string(79 - 38 + 1, ' '));
    std::string facts = "sec:" + std::to_string(s.securityLevel()) +
                        (s.baudRate() == 0 ? std::string("  baud:local") : "  baud:" + std::to_string(s.baudRate())) +
                        "  node:" + std::to_string(s.nodeNumber) + "  time:" + std::to_string(s.timeLeft());
    // Right-aligned to end at column 79: 35 characters start at column 45.
    StatusBarPut(80 - static_cast<int>(facts.size()), facts);
  } else if (static_cast<std::size_t>(s.statusPage) < s.statusPages.size()) {
    StatusBarPut(2, s.statusPages[static_cast<std::size_t>(s.statusPage)].view());
  }
}

void StatusBarClear() {
  const int row = Door().screenLines;
  if (row >= 1) platform::LocalScreen().Fill(1, row, platform::TextScreen::kColumns, row, platform::Cell{' ', 0x07});
}

SavedScreen& NoticeScreen() {
  static SavedScreen saved;
  return saved;
}

SavedScreen& ChatScreen() {
  static SavedScreen saved;
  return saved;
}

// Two bytes per cell, character then attribute, row by row: column 3 of row 2 starts at index (80
// + 2) * 2 = 164.
void ScreenSave(SavedScreen& saved) {
  const platform::TextScreen& screen = platform::LocalScreen();
  const int rows = Door().screenLines - 1;
  saved.cells.fill(0);
  for (int row = 1; row <= rows && row <= 50; ++row) {
    for (int col = 1; col <= 80; ++col) {
      platform::Cell cell = screen.GetCell(col, row);
      std::size_t at = static_cast<std::size_t>(((row - 1) * 80 + (col - 1)) * 2);
      saved.cells[at] = cell.ch;
      saved.cells[at + 1] = cell.attr;
    }
  }
  saved.cursorColumn = static_cast<std::uint8_t>(screen.WhereX());
  saved.cursorRow = static_cast<std::uint8_t>(screen.WhereY());
  saved.textAttr = screen.textAttr();
}

void ScreenRestore(const SavedScreen& saved) {
  DoorClrScr();
  DoorGotoXY(1, 1);
  int current = 7;
  DoorTextColor(7);
  const int rows = std::min(Door().screenLines - 1, 50);
  for (int row = 1; row <= rows; ++row) {
    auto cellAt = [&](int col) {
      std::size_t at = static_cast<std::size_t>(((row - 1) * 80 + (col - 1)) * 2);
      return platform::Cell{saved.cells[at], saved.cells[at + 1]};
    };
    int end = 0;
    // Column 80 is left out because writing there wraps the cursor, and the line end would then
    // skip a row.
    for (int col = 79; col >= 1 && end == 0; --col) {
      platform::Cell cell = cellAt(col);
      if (cell.ch != ' ' || (cell.attr & 0x70) != 0) end = col;
    }
    std::string run;  // characters between colour changes go out together
    for (int col = 1; col <= end; ++col) {
      platform::Cell cell = cellAt(col);
      if (cell.attr != current) {
        if (!run.empty()) DoorWrite(run);
        run.clear();
        SendAttributeChange(current, cell.attr);
        current = cell.attr;
      }
      run.push_back(static_cast<char>(cell.ch));
    }
    if (!run.empty()) DoorWrite(run);
    // No line end after the last row, as it could scroll the restored screen.
    if (row < rows) DoorWriteLn("");
  }
  DoorGotoXY(saved.cursorColumn, saved.cursorRow);
  // A bold colour pair does not reset blinking, so it is turned off first.
  if ((current & 0x80) && !(saved.textAttr & 0x80)) DoorWrite("\033[0m");
  if (saved.textAttr / 16 < 8) {
    DoorColorPair(saved.textAttr % 16, saved.textAttr / 16);
  } else {
    DoorTextColor(saved.textAttr % 16);
    DoorTextBackground(saved.textAttr / 16);
  }
}

void DoorNotice(std::string_view text) {
  ScreenSave(NoticeScreen());
  DoorClrScr();
  DoorGotoXY(40 - static_cast<int>(text.size()) / 2, 1);
  DoorTextColor(15);
  DoorWrite(text);
  DoorGotoXY(1, 2);
  DoorTextColor(8);
  DoorSeparator();
  DoorWriteLn("");
  DoorDelay(200);
  ScreenRestore(NoticeScreen());
}

}  // namespace doorkit
