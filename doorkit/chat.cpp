// chat.cpp - the sysop's split-screen chat with the caller: the sysop's ten
// lines on rows 3-12, the caller's on rows 14-23, each with its own cursor.
#include <array>
#include <string>

#include "doorkit/doorkit.h"

namespace doorkit {
namespace {

constexpr int kLines = 10;
constexpr int kWidth = 79;  // a line wraps when the cursor passes column 79

struct ChatArea {
  std::array<ShortString, kLines + 1> lines;  // 1-based
  int col = 1, line = 1;
  int firstRow = 3;  // screen row of line 1
  int Row() const { return firstRow + line - 1; }
};

ChatArea gSysop{.lines = {}, .col = 1, .line = 1, .firstRow = 3};
ChatArea gCaller{.lines = {}, .col = 1, .line = 1, .firstRow = 14};

void StripTrailingBlanks(ShortString& text) {
  while (!text.empty() && text[text.size() - 1] == ' ') text.pop_back();
}

// The area whose cursor the screen's cursor is at (nullptr: somewhere else),
// so typing on one side sends a cursor move only when the other side spoke.
const ChatArea* gCursorAt = nullptr;

void MoveToCursor(const ChatArea& area) {
  DoorGotoXY(area.col, area.Row());
  gCursorAt = &area;
}

void MoveToCursorIfAway(const ChatArea& area) {
  if (gCursorAt != &area) MoveToCursor(area);
}

void RedrawArea(const ChatArea& area) {
  gCursorAt = nullptr;
  DoorTextColor(7);
  for (int i = 1; i <= kLines; ++i) {
    DoorGotoXY(1, area.firstRow + i - 1);
    DoorWrite(area.lines[static_cast<std::size_t>(i)].view());
    DoorClrEol();
  }
}

void AreaLabel(int row, std::string_view name) {
  DoorGotoXY(3, row);
  DoorTextColor(8);
  DoorWrite("[");
  DoorTextColor(3);
  DoorWrite("\036");
  DoorTextColor(7);
  DoorWrite(name);
  DoorTextColor(3);
  DoorWrite("\036");
  DoorTextColor(8);
  DoorWrite("]");
}

void DrawFrame() {
  gCursorAt = nullptr;
  DoorTextColor(7);
  DoorClrScr();
  DoorTextBackground(0);
  DoorGotoXY(1, 1);
  DoorWrite(
      "\033[1;30m[\033[0;36m\036 \033[37mvtcdoor internal chatter v1.1 \033[36m\036\033[1;30m]\033[14C["
      "\033[0;36mctrl-w\033[1;30m] \033[0;37mwipe  ");
  DoorWriteLn("\033[1;30m[\033[0;36mctrl-r\033[1;30m] \033[0;37mredraw");
  for (int row : {2, 13, 24}) {
    DoorGotoXY(1, row);
    DoorTextColor(8);
    DoorSeparator();
  }
  AreaLabel(13, " sysop ");
  AreaLabel(24, " " + Door().userName().str() + " ");
  DoorTextColor(7);
}

// The next line of an area; past the last one the area scrolls up.
void NextLine(ChatArea& area) {
  if (++area.line > kLines) {
    for (int i = 1; i < kLines; ++i)
      area.lines[static_cast<std::size_t>(i)] = area.lines[static_cast<std::size_t>(i + 1)];
    area.lines[kLines].clear();
    area.line = kLines;
    RedrawArea(area);
  }
}

void ApplyKey(ChatArea& area, std::uint8_t key) {
  ShortString& text = area.lines[static_cast<std::size_t>(area.line)];
  switch (key) {
    case 13:
      StripTrailingBlanks(text);
      if (text.size() < kWidth) text += ' ';
      area.col = 1;
      NextLine(area);
      MoveToCursor(area);
      return;
    case 18:  // Ctrl-R
      DrawFrame();
      RedrawArea(gSysop);
      RedrawArea(gCaller);
      MoveToCursor(area);
      return;
    case 23:  // Ctrl-W
      for (ShortString& line : area.lines) line.clear();
      area.col = 1;
      area.line = 1;
      RedrawArea(area);
      MoveToCursor(area);
      return;
    case 8:
      if (area.col > 1) {
        if (!text.empty()) text.pop_back();
        --area.col;
      } else if (area.line > 1) {
        --area.line;
        ShortString& previous = area.lines[static_cast<std::size_t>(area.line)];
        if (!previous.empty()) previous.pop_back();
        area.col = static_cast<int>(previous.size()) + 1;
      } else {
        return;
      }
      MoveToCursor(area);
      DoorWrite(" ");
      MoveToCursor(area);
      return;
    default: break;
  }
  if (key < 32 || key == 255) return;
  MoveToCursorIfAway(area);
  DoorWrite(std::string(1, static_cast<char>(key)));
  text += static_cast<char>(key);
  if (++area.col <= kWidth) return;

  // Past the line's end: the last word moves down with the cursor.
  area.col = 1;
  ShortString word;
  const std::size_t blank = text.str().find_last_of(' ');
  if (blank != std::string::npos) {
    word = text.str().substr(blank + 1);
    text.resize(blank);
    StripTrailingBlanks(text);
    DoorGotoXY(static_cast<int>(text.size()) + 1, area.Row());
    DoorClrEol();
    gCursorAt = nullptr;
  }
  if (text.size() < kWidth) text += ' ';
  NextLine(area);
  area.lines[static_cast<std::size_t>(area.line)] = word;
  MoveToCursor(area);
  DoorWrite(word.view());
  area.col = static_cast<int>(word.size()) + 1;
}

}  // namespace

void SysopChat() {
  DoorSession& s = Door();
  s.chatActive = true;
  for (ChatArea* area : {&gSysop, &gCaller}) {
    for (ShortString& line : area->lines) line.clear();
    area->col = 1;
    area->line = 1;
  }
  DrawFrame();
  MoveToCursor(gSysop);
  std::uint8_t sysopKey = 0;
  while (sysopKey != 27) {
    bool any = false;
    std::uint8_t callerKey = 0;
    if (RemoteKeyPressed()) {
      any = true;
      callerKey = RemoteReadKey();
      ApplyKey(gCaller, callerKey);
    }
    // The sysop's keys go through LocalReadKey, so the function keys stay live.
    if (callerKey != 127 && LocalKeyPressed()) {
      any = true;
      sysopKey = LocalReadKey();
      ApplyKey(gSysop, sysopKey);
    }
    if (!any) DoorWaitForKeys();
  }
  s.chatActive = false;
}

}  // namespace doorkit
