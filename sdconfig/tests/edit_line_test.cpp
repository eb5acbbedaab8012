// The line editor driven by key scripts: replacing, cursor keys, deleting,
// the scrolling window, the length limit, the display types.
#include <gtest/gtest.h>

#include <string>

#include "platform/pc/textscreen.h"
#include "sdconfig/form.h"
#include "sdconfig/tests/test_keys.h"
#include "testing/case_name.h"

using namespace sdconfig;
using namespace sdconfig_test;
using testing_support::CaseName;
namespace sc = platform::scan;

namespace {

// Calls EditLine directly, with no form around it, and checks the value it leaves, the key it
// returns and what stays on the screen. Each table row supplies a starting value, a display type
// and a key script; the cursor and window checks are optional. The editor sits at column 28, row
// 10, where the program puts its first value, so its 50-character window covers columns 28 to 77
// and an 80-character value has to scroll.
constexpr int kColumn = 28, kRow = 10, kMax = 80, kWidth = 50;

// Despite the name it yields letters, a to z over and over. Neighbouring positions differ, so a
// window scrolled by one character too many or too few does not match.
std::string Digits(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
  return s;
}

// The characters shown in the editor's window.
std::string Window() {
  std::string s;
  for (int i = 0; i < kWidth; ++i)
    s.push_back(static_cast<char>(platform::LocalScreen().GetCell(kColumn + i, kRow).ch));
  return s;
}

// The value and the window are compared separately because types 2 and 3 change only what is
// shown. maxLength comes last so that its default serves the rows that leave it out.
struct EditCase {
  const char* name;
  std::string value;
  int type;
  Keys keys;
  std::string expectValue;
  std::uint8_t expectKey;
  int expectCursorColumn;         // 0: not checked
  std::string expectWindowStart;  // first characters of the window, "" not checked
  int maxLength = kMax;
};

class EditLineCase : public testing::TestWithParam<EditCase> {};

TEST_P(EditLineCase, EditsAsTyped) {
  const EditCase& c = GetParam();
  ScriptedKeyboard keyboard(c.keys);
  ShortString value = c.value;
  std::uint8_t key = EditLine(value, kColumn, kRow, 15, 0, c.maxLength, kWidth, c.type);
  EXPECT_EQ(value.str(), c.expectValue);
  EXPECT_EQ(key, c.expectKey);
  if (c.expectCursorColumn) {
    EXPECT_EQ(platform::LocalScreen().cursorColumn(), c.expectCursorColumn);
    EXPECT_EQ(platform::LocalScreen().cursorRow(), kRow);
  }
  // Only the given prefix is compared, so a row can stop after the first shade character that
  // follows the text.
  if (!c.expectWindowStart.empty()) {
    EXPECT_EQ(Window().substr(0, c.expectWindowStart.size()), c.expectWindowStart);
  }
}

const std::string k80 = Digits(80);
const std::string k80Upper = common::UpperAscii(k80);

// On 80 characters End puts the cursor on the last one, column 28 + 49 = 77. From there 49 Lefts
// reach column 28 and the 50th scrolls by one, so the window starts at index 29. After typing 55
// characters the cursor stands behind them, again in column 77, and the window starts at index 55
// - 49 = 6. The 100-character value drops to 98 after two backspaces and refuses "q", being still
// over 80.
const EditCase kCases[] = {
    {"first printable key replaces the value", "old", 1, T("xy\r"), "XY", 13, 30, "XY\xB1"},
    {"cursor key first keeps the value", "old", 1, X(sc::kRight) + T("x\r"), "OXLD", 13, 30, "OXLD"},
    {"backspace deletes before the cursor", "abc", 1, X(sc::kEnd) + T("\b\r"), "AB", 13, 30, ""},
    {"backspace at the start does nothing", "abc", 0, X(sc::kHome) + T("\b\r"), "abc", 13, 28, ""},
    {"del deletes under the cursor", "abc", 1, X(sc::kRight) + X(sc::kDel) + T("\r"), "AC", 13, 29, ""},
    {"home goes to the start", "abc", 0, X(sc::kEnd) + X(sc::kHome) + T("Z\r"), "Zabc", 13, 29, ""},
    {"right stops after the last character", "abc", 0, X(sc::kRight, 9) + T("d\r"), "abcd", 13, 32, ""},
    {"end on 80 characters shows 31-80, cursor on the 80th", k80, 0, X(sc::kEnd) + T("\r"), k80, 13, 77,
     k80.substr(30, 50)},
    {"end on a full value narrower than the window stays on its last character", "abcdefghij", 0, X(sc::kEnd) + T("\r"),
     "abcdefghij", 13, 37, "abcdefghij\xB1", 10},
    {"right cannot pass the 80th character", k80, 0, X(sc::kRight, 100) + T("\r"), k80, 13, 77, k80.substr(30, 50)},
    {"left past the window start scrolls back", k80, 0, X(sc::kEnd) + X(sc::kLeft, 50) + T("\r"), k80, 13, 28,
     k80.substr(29, 50)},
    {"left stops at the very start", k80, 0, X(sc::kEnd) + X(sc::kLeft, 200) + T("\r"), k80, 13, 28, k80.substr(0, 50)},
    {"a full value ignores printable keys", k80, 1, X(sc::kHome) + T("zz\r"), k80Upper, 13, 28, ""},
    {"typing past the window scrolls it", "", 0, X(sc::kHome) + T(Digits(55) + "\r"), Digits(55), 13, 77,
     Digits(55).substr(6, 50)},
    {"a long loaded value can lose characters", Digits(100), 0, X(sc::kEnd) + T("\b\bq\r"), Digits(98), 13, 0, ""},
    {"type 1 upper-cases on return", "abc", 1, X(sc::kHome) + T("\r"), "ABC", 13, 28, "ABC"},
    {"type 0 keeps the case", "abc", 0, T("\x1b"), "abc", 27, 28, "abc"},
    {"type 2 shows capitalised words", "hello big world", 2, T("\r"), "hello big world", 13, 28, "Hello Big World\xB1"},
    {"type 3 masks", "secret", 3, T("\r"), "secret", 13, 28, "\xA8\xA8\xA8\xA8\xA8\xA8\xB1"},
    {"up ends with its scan code", "abc", 0, X(sc::kUp), "abc", 72, 28, ""},
    {"down", "abc", 0, X(sc::kDown), "abc", 80, 28, ""},
    {"page up and down", "abc", 0, X(sc::kPgUp), "abc", 73, 28, ""},
    {"shift-tab", "abc", 0, X(sc::kShiftTab), "abc", 15, 28, ""},
    {"tab", "abc", 0, T("\t"), "abc", 9, 28, ""},
    {"control keys and 255 do nothing", "abc", 0, T("\x01\x1f\xff\r"), "abc", 13, 28, ""},
    {"other extended keys do nothing", "abc", 0, X(sc::kF1) + T("x\r"), "xabc", 13, 29, ""},
};

INSTANTIATE_TEST_SUITE_P(Keys, EditLineCase, testing::ValuesIn(kCases), CaseName());

// Foreground 15 on background 0 gives attribute 0x0F for the text, while unused cells carry
// character 0xB1 with attribute 0x08.
TEST(EditLine, EmptyCellsAreShadesInDarkGrey) {
  ScriptedKeyboard keyboard(T("\r"));
  ShortString value = "ab";
  EditLine(value, kColumn, kRow, 15, 0, kMax, kWidth, kTypePlain);
  platform::TextScreen& s = platform::LocalScreen();
  EXPECT_EQ(s.GetCell(kColumn, kRow), (platform::Cell{'a', 0x0F}));
  EXPECT_EQ(s.GetCell(kColumn + 2, kRow), (platform::Cell{0xB1, 0x08}));
  // Column 77 is the last cell of the window, so the fill must reach it and stop before column 78.
  EXPECT_EQ(s.GetCell(kColumn + kWidth - 1, kRow), (platform::Cell{0xB1, 0x08}));
  EXPECT_EQ(s.GetCell(kColumn + kWidth, kRow).ch, ' ') << "nothing drawn past the window";
}

}  // namespace
