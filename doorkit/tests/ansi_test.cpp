// The local ANSI interpreter: byte sequences and the cells, colours and
// cursor they leave on the local screen (window rows 1-24 above the status row).
#include <gtest/gtest.h>

#include "doorkit/ansi.h"
#include "platform/host/clock.h"
#include "platform/pc/textscreen.h"

using namespace doorkit;

namespace {

// Feeds byte strings to the ANSI interpreter and compares the resulting cursor and selected cells
// with expected values. Most behaviour is listed in one table, whose loop rebuilds the screen for
// each case, sets the start position, writes the input and checks the result. Separate tests cover
// the bell, which needs the clock, and a sequence split over two writes, which needs interpreter
// state to last between calls.
struct CellCheck {
  int col, row;
  std::uint8_t ch;
  int attr = -1;  // -1: not checked
};

// Filled by position, so the field order matters: name, input, start column and row, final column
// and row, cells. An empty cell list checks the cursor alone.
struct AnsiCase {
  const char* name;
  std::string input;
  int startCol = 1, startRow = 1;
  int col, row;  // the cursor afterwards
  std::vector<CellCheck> cells;
};

// The members depend on their order: the scoped clock takes the virtual clock, and the interpreter
// holds a pointer to the screen, so each is declared after what it uses.
class AnsiInterpreterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen.SetMode(25);
    // The window ends at row 24, leaving row 25 outside it, so clears and scrolls can be shown to
    // spare the bar.
    screen.SetWindow(1, 1, 80, 24);
    // Something to see cleared or kept: dots everywhere, a bar on row 25.
    screen.Fill(1, 1, 80, 24, platform::Cell{'.', 0x07});
    screen.Fill(1, 25, 80, 25, platform::Cell{'=', 0x3F});
    // One interpreter serves the whole table, so an unfinished sequence from one case must not
    // swallow the next case's input.
    ansi.Reset();
  }
  platform::VirtualClock clock;
  platform::ScopedClock scoped{clock};
  platform::TextScreen screen;
  AnsiInterpreter ansi{&screen};
};

TEST_F(AnsiInterpreterTest, SequencesLeaveTheirCellsColoursAndCursor) {
  // ESC and [ plus 22 digits make 24 characters, which are still held back with nothing shown. One
  // more digit makes 25, and the whole run appears as text, leaving the cursor at column 26.
  const std::string digits22(22, '1'), digits23(23, '1');
  // Expected attributes are PC values, background in the high digit: 1;37;44 gives 0x1F, and 5;33
  // gives 0x86 because blink is the top bit and ANSI colour 3 is PC colour 6. Relative moves stop
  // at the window's edge, while a goto outside it is ignored. Clearing to the end of the line
  // keeps the foreground but uses a black background, so 0x14 leaves cells of 0x04. A tab from
  // column 72 reaches 80, but from 73 it goes to column 1 of the next row.
  const AnsiCase cases[] = {
      {"plain text", "Hi", 1, 1, 3, 1, {{1, 1, 'H', 0x07}, {2, 1, 'i', 0x07}, {3, 1, '.'}}},
      {"clear window, not the bar", "\033[2J", 5, 5, 1, 1, {{1, 1, ' ', 0x07}, {80, 24, ' '}, {1, 25, '=', 0x3F}}},
      {"J without a parameter does nothing", "\033[J", 5, 5, 5, 5, {{1, 1, '.'}}},
      {"J 0 clears from the cursor row down",
       "\033[0J",
       5,
       5,
       5,
       5,
       {{80, 4, '.'}, {1, 5, ' '}, {80, 24, ' '}, {1, 25, '='}}},
      {"J 1 clears through the cursor row", "\033[1J", 5, 5, 5, 5, {{1, 1, ' '}, {80, 5, ' '}, {1, 6, '.'}}},
      {"J 0 and 1 clear in the current colours; J alone keeps them",
       "\033[44mx\033[J\033[0J",
       5,
       5,
       6,
       5,
       {{5, 5, ' ', 0x17}, {80, 24, ' ', 0x17}, {80, 4, '.', 0x07}}},
      {"bold red", "\033[1;31mx", 1, 1, 2, 1, {{1, 1, 'x', 0x0C}}},
      {"bold stays for the next colour", "\033[1;31mx\033[32my", 1, 1, 3, 1, {{1, 1, 'x', 0x0C}, {2, 1, 'y', 0x0A}}},
      {"reset", "\033[1;31m\033[0mz\033[1;32m\033[mw", 1, 1, 3, 1, {{1, 1, 'z', 0x07}, {2, 1, 'w', 0x07}}},
      {"fg and bg", "\033[1;37;44mA", 1, 1, 2, 1, {{1, 1, 'A', 0x1F}}},
      {"blink", "\033[5;33mB", 1, 1, 2, 1, {{1, 1, 'B', 0x86}}},
      {"reverse", "\033[0;7mR", 1, 1, 2, 1, {{1, 1, 'R', 0x70}}},
      {"38 and 39 change no colour but apply the flags again",
       "\033[0;7mR\033[39mS",
       1,
       1,
       3,
       1,
       {{1, 1, 'R', 0x70}, {2, 1, 'S', 0x07}}},
      {"three-digit parameter shows as text",
       "\033[123m",
       1,
       1,
       7,
       1,
       {{1, 1, 27}, {2, 1, '['}, {3, 1, '1'}, {4, 1, '2'}, {5, 1, '3'}, {6, 1, 'm', 0x07}}},
      {"unknown letter shows as text", "\033[5Z", 1, 1, 5, 1, {{1, 1, 27}, {2, 1, '['}, {3, 1, '5'}, {4, 1, 'Z'}}},
      {"ESC then a plain letter", "\033x", 1, 1, 3, 1, {{1, 1, 27}, {2, 1, 'x'}}},
      {"ESC ESC", "\033\033", 1, 1, 3, 1, {{1, 1, 27}, {2, 1, 27}}},
      {"second [ shows as text", "\033[[", 1, 1, 4, 1, {{1, 1, 27}, {2, 1, '['}, {3, 1, '['}}},
      {"22 digits still pending", "\033[" + digits22, 1, 1, 1, 1, {{1, 1, '.'}}},
      {"23 digits pass 24 characters",
       "\033[" + digits23,
       1,
       1,
       26,
       1,
       {{1, 1, 27}, {2, 1, '['}, {25, 1, '1'}, {26, 1, '.'}}},
      {"goto", "\033[10;20H", 1, 1, 20, 10, {}},
      {"goto with f", "\033[3;4f", 1, 1, 4, 3, {}},
      {"goto home", "\033[H", 30, 10, 1, 1, {}},
      {"goto empty row", "\033[;5H", 30, 10, 5, 1, {}},
      {"goto below the window stays", "\033[25;5H", 30, 10, 30, 10, {}},
      {"goto beyond column 80 stays", "\033[5;81H", 30, 10, 30, 10, {}},
      {"up", "\033[3A", 10, 10, 10, 7, {}},
      {"up stops at row 1", "\033[20A", 10, 10, 10, 1, {}},
      {"up without a count", "\033[A", 10, 10, 10, 9, {}},
      {"down stops at row 24", "\033[50B", 10, 10, 10, 24, {}},
      {"right stops at column 80", "\033[99C", 10, 10, 80, 10, {}},
      {"left stops at column 1", "\033[99D", 10, 10, 1, 10, {}},
      {"left two", "\033[2D", 10, 10, 8, 10, {}},
      {"clear to end of line",
       "\033[31;44mx\033[K",
       10,
       3,
       11,
       3,
       {{9, 3, '.'}, {10, 3, 'x', 0x14}, {11, 3, ' ', 0x04}, {80, 3, ' ', 0x04}}},
      {"save and restore", "\033[s\033[20;30Hab\033[u", 5, 6, 5, 6, {{30, 20, 'a'}}},
      {"restore without save", "\033[u", 5, 6, 5, 6, {}},
      {"restore only once", "\033[s\033[9;9H\033[u\033[20;20H\033[u", 5, 6, 20, 20, {}},
      {"backspace", "\010", 10, 3, 9, 3, {{9, 3, ' '}, {10, 3, '.'}}},
      {"backspace at column 1", "\010", 1, 3, 80, 2, {{80, 2, ' '}, {1, 3, '.'}}},
      {"backspace at the top left", "\010", 1, 1, 1, 1, {{1, 1, '.'}, {80, 1, '.'}}},
      {"tab from column 1", "\t", 1, 4, 8, 4, {{1, 4, '.'}}},
      {"tab to a multiple of 8", "\t", 20, 4, 24, 4, {}},
      {"tab from column 65", "\t", 65, 4, 72, 4, {}},
      {"tab from column 72 reaches column 80", "\t", 72, 4, 80, 4, {}},
      {"tab from column 73", "\t", 73, 4, 1, 5, {}},
      {"tab from column 80", "\t", 80, 4, 1, 5, {}},
      {"line feed keeps the column", "\n", 10, 4, 10, 5, {}},
      {"carriage return", "\r", 10, 4, 1, 4, {}},
      {"vertical tab homes", "\013", 10, 4, 1, 1, {}},
      {"form feed clears the window", "\014", 10, 4, 1, 1, {{40, 12, ' '}, {1, 25, '='}}},
      {"wrap at column 80", "ab", 80, 3, 2, 4, {{80, 3, 'a'}, {1, 4, 'b'}}},
      {"line feed at the bottom scrolls the window", "X\n", 1, 24, 2, 24, {{1, 23, 'X'}, {1, 24, ' '}, {1, 25, '='}}},
  };
  for (const AnsiCase& c : cases) {
    // The framework runs SetUp once per test, not per table row, so it is called again here to
    // bring back the dots, the bar and a reset interpreter.
    SetUp();
    screen.GotoXY(c.startCol, c.startRow);
    ansi.Write(c.input);
    // These checks do not stop the test, so the remaining cases still run, and the name tells
    // which one failed.
    EXPECT_EQ(screen.WhereX(), c.col) << c.name;
    EXPECT_EQ(screen.WhereY(), c.row) << c.name;
    for (const CellCheck& cell : c.cells) {
      platform::Cell got = screen.GetCell(cell.col, cell.row);
      EXPECT_EQ(got.ch, cell.ch) << c.name << " at " << cell.col << "," << cell.row;
      if (cell.attr >= 0) {
        EXPECT_EQ(got.attr, cell.attr) << c.name << " at " << cell.col << "," << cell.row;
      }
    }
  }
}

// The wait is measured on the virtual clock in microseconds, so 800000 is 0.8 seconds. The bell
// prints nothing, so the cursor stays at column 1.
TEST_F(AnsiInterpreterTest, BellSoundsAndWaits) {
  const std::uint64_t before = clock.ElapsedUs();
  ansi.Write("\007");
  EXPECT_EQ(screen.beeps(), 1);
  EXPECT_EQ(clock.ElapsedUs() - before, 800000u);
  EXPECT_EQ(screen.WhereX(), 1);
}

// The first write ends inside a sequence, which must stay pending until the second completes it.
// Together they read 1;35: magenta 5 plus 8 for bold gives 0x0D, and no part of the sequence shows
// as text.
TEST_F(AnsiInterpreterTest, PendingSequenceSurvivesSplitWrites) {
  ansi.Write("\033[1;");
  ansi.Write("35mQ");
  EXPECT_EQ(screen.GetCell(1, 1), (platform::Cell{'Q', 0x0D}));
  EXPECT_TRUE(ansi.state.pending.empty());
}

}  // namespace
