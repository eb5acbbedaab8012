// The text screen cell buffer: window, wrap, scroll, colours, clears.
#include <gtest/gtest.h>

#include "platform/pc/textscreen.h"

using namespace platform;

TEST(TextScreen, WritesWrapAndScrollInsideTheWindow) {
  TextScreen s(25);
  s.SetWindow(1, 1, 80, 24);
  s.SetCell(1, 25, Cell{219, 0x33});  // a status row below the window
  s.SetTextAttr(0x1E);
  s.GotoXY(79, 24);
  s.WriteGlyphs("ABC");  // A, B at 79/80 of row 24, then scroll, C on the new row 24
  EXPECT_EQ(s.GetCell(79, 23).ch, 'A');
  EXPECT_EQ(s.GetCell(80, 23).ch, 'B');
  EXPECT_EQ(s.GetCell(1, 24), (Cell{'C', 0x1E}));
  EXPECT_EQ(s.GetCell(2, 24), (Cell{' ', 0x1E}));  // scrolled-in line takes the attribute
  EXPECT_EQ(s.GetCell(1, 25), (Cell{219, 0x33}));  // the row below the window is untouched
  EXPECT_EQ(s.WhereX(), 2);
  EXPECT_EQ(s.WhereY(), 24);
}

TEST(TextScreen, ColoursClearsAndControls) {
  TextScreen s(25);
  s.TextColor(14);
  s.TextBackground(1);
  EXPECT_EQ(s.textAttr(), 0x1E);
  s.TextColor(16 + 4);
  EXPECT_EQ(s.textAttr(), 0x94);
  s.SetTextAttr(0x07);
  s.WriteGlyphs("hello");
  s.GotoXY(3, 1);
  s.ClrEol();
  EXPECT_EQ(s.RowText(1).substr(0, 5), "he   ");
  s.CarriageReturn();
  s.LineFeed();
  EXPECT_EQ(s.WhereX(), 1);
  EXPECT_EQ(s.WhereY(), 2);
  s.GotoXY(81, 1);  // outside the window: ignored
  EXPECT_EQ(s.WhereY(), 2);
  s.SetTextAttr(0x40);
  s.ClrScr();
  EXPECT_EQ(s.GetCell(80, 25), (Cell{' ', 0x40}));
  EXPECT_EQ(s.WhereX(), 1);
  s.SetMode(50);
  EXPECT_EQ(s.rows(), 50);
  EXPECT_EQ(s.GetCell(1, 50), (Cell{' ', 0x07}));
}
