// form.h - a full-screen form on the PC text screen: labelled fields, a line
// editor with a scrolling window, a Yes/No switch, and palette fades.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "common/shortstring.h"

namespace sdconfig {

using common::ShortString;

// Display types of a field's value.
inline constexpr std::uint8_t kTypePlain = 0;
inline constexpr std::uint8_t kTypeUpper = 1;
inline constexpr std::uint8_t kTypeCapitalised = 2;
inline constexpr std::uint8_t kTypeMasked = 3;
inline constexpr std::uint8_t kTypeYesNo = 10;

struct FormField {
  std::uint8_t x = 1;            // column (1-80) of the label
  std::uint8_t y = 1;            // row (1-25) of label and value
  ShortString label;             // shown at (x, y)
  std::uint8_t valueColumn = 1;  // where the value's window starts
  std::uint8_t maxLength = 0;    // most characters the editor lets the value hold
  std::uint8_t windowWidth = 0;  // characters of the value visible at once
  std::uint8_t type = kTypePlain;
};

// Key codes the form reacts to (plain keys, and scan codes of extended keys).
inline constexpr std::uint8_t kKeyTab = 9, kKeyEnter = 13, kKeyEsc = 27, kKeyBackspace = 8;

// The form: up to 50 fields numbered from 1, and one value per field kept
// apart from the field records.
struct Form {
  static constexpr int kMaxFields = 50;
  std::vector<FormField> fields;    // fields[n - 1] is field n
  std::vector<ShortString> values;  // values[n - 1] is the value of field n
  int current = 1;
};

// Appends the next field (ignored when the form is full). Returns its number, or 0.
int DefineField(Form& form, std::uint8_t x, std::uint8_t y, const ShortString& label, std::uint8_t valueColumn,
                std::uint8_t maxLength, std::uint8_t windowWidth, std::uint8_t type);

// Draws field n's label (normal or highlighted) and the start of its value.
void DrawField(const Form& form, int n, bool highlighted);

// Edits value in place on the local screen, reading the local keyboard, and
// returns the key that ended editing: Enter, Esc, Tab, or the scan code of
// PgUp, PgDn, Up, Down, Shift-Tab.
std::uint8_t EditLine(ShortString& value, int column, int row, int foreground, int background, int maxLength,
                      int windowWidth, int type);

// Runs the form until Esc: Up/Down choose the field, Enter edits or toggles it.
void RunForm(Form& form);

// The VGA colour registers (6-bit red, green, blue) and the vertical retrace.
struct DacColor {
  std::uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const DacColor&, const DacColor&) = default;
};
using DacPalette = std::array<DacColor, 256>;

// Where the fades go. A terminal has no colour registers: its device keeps
// the colours it is given and its retrace wait returns at once, so a fade is
// an immediate change. Tests install a device that records.
struct PaletteDevice {
  std::function<DacPalette()> readColors;
  std::function<void(const DacPalette&)> writeColors;
  std::function<void()> waitRetrace;
};
PaletteDevice& FormPaletteDevice();
// The standard palette of text mode 3 (the 16 colours at their DAC registers).
DacPalette TextModePalette();

// Reads the 256 colours as the ones the fades scale.
void SavePalette();
// Writes saved colour x level / 64 (integer division) to every register; level 0-64.
void FadePalette(int level);
// 64, 60, ..., 0 (17 steps), one retrace wait after each.
void FadeOut();
// 4, 8, ..., 64 (16 steps), one retrace wait after each.
void FadeIn();

}  // namespace sdconfig
