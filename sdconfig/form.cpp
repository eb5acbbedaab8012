// form.cpp - form fields, the line editor, the form loop and the palette fades.
#include "sdconfig/form.h"

#include <algorithm>

#include "platform/pc/keyboard.h"
#include "platform/pc/textscreen.h"

namespace sdconfig {
namespace {

// Runs a full-screen text form: DefineField collects the fields, and RunForm draws them, moves a
// highlight between them and opens EditLine on a text value or flips a yes/no one. Field numbers
// start at 1, while the vectors behind them start at 0. Drawing and keys go through the local
// screen and keyboard. The fades scale a palette kept by SavePalette and write it through the
// replaceable FormPaletteDevice, so SavePalette has to run before RunForm for the form to fade in
// to the right colours.
constexpr std::uint8_t kMaskGlyph = 0xA8;   // shown for each character of a masked value
constexpr std::uint8_t kEmptyGlyph = 0xB1;  // medium shade: the unused cells of the editor window
constexpr std::uint8_t kEmptyColor = 8;

constexpr std::uint8_t kLabelNormal = 0x07;       // 7 on 0
constexpr std::uint8_t kLabelHighlighted = 0x1F;  // 15 on 1
constexpr std::uint8_t kValueColor = 0x0F;        // 15 on 0

std::uint8_t UpperByte(std::uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 32) : c; }

// Packs a text attribute: 15 on 1 gives 0x1F. The background is cut to three bits, so the top bit
// stays clear.
std::uint8_t Attr(int foreground, int background) {
  return static_cast<std::uint8_t>((foreground & 0x0F) + 16 * (background & 0x07));
}

// Draws the editor window: the value from index scroll on, then shade glyphs up to windowWidth.
// With 10 characters, scroll 4 and a window of 8, six characters and two shades appear. The case
// changes and the mask affect the cells only, never the value.
void Render(const ShortString& value, int column, int row, int foreground, int background, int scroll, int windowWidth,
            int type) {
  platform::TextScreen& screen = platform::LocalScreen();
  const int length = static_cast<int>(value.size());
  const int shown = std::clamp(length - scroll, 0, windowWidth);
  for (int i = 1; i <= shown; ++i) {
    const int index = scroll + i - 1;
    std::uint8_t ch = value.byte(static_cast<std::size_t>(index));
    switch (type) {
      case kTypeUpper: ch = UpperByte(ch); break;
      case kTypeCapitalised:
        // The i == 1 test comes first, so an unscrolled value never has the character before index
        // 0 read.
        if (i == 1 || value[static_cast<std::size_t>(index - 1)] == ' ') ch = UpperByte(ch);
        break;
      case kTypeMasked: ch = kMaskGlyph; break;
      default: break;
    }
    screen.SetCell(column + i - 1, row, platform::Cell{ch, Attr(foreground, background)});
  }
  for (int i = shown + 1; i <= windowWidth; ++i)
    screen.SetCell(column + i - 1, row, platform::Cell{kEmptyGlyph, Attr(kEmptyColor, background)});
}

void PlaceCursor(int column, int row, int offset) { platform::LocalScreen().SetCursorAbsolute(column + offset, row); }

// All zero until SavePalette runs; a fade before that writes black at every level.
DacPalette& SavedPalette() {
  static DacPalette saved{};
  return saved;
}

}  // namespace

// Returns the new field's number, counted from 1, or 0 when the form is full.
int DefineField(Form& form, std::uint8_t x, std::uint8_t y, const ShortString& label, std::uint8_t valueColumn,
                std::uint8_t maxLength, std::uint8_t windowWidth, std::uint8_t type) {
  if (static_cast<int>(form.fields.size()) >= Form::kMaxFields) return 0;
  form.fields.push_back(FormField{x, y, label, valueColumn, maxLength, windowWidth, type});
  // Only grows the vector, so values set before their fields are defined are kept.
  if (form.values.size() < form.fields.size()) form.values.resize(form.fields.size());
  return static_cast<int>(form.fields.size());
}

// Here n must be from 1 to the number of fields; it is not checked.
void DrawField(const Form& form, int n, bool highlighted) {
  const FormField& field = form.fields[static_cast<std::size_t>(n - 1)];
  const ShortString& value = form.values[static_cast<std::size_t>(n - 1)];
  platform::TextScreen& screen = platform::LocalScreen();
  screen.GotoXY(field.x, field.y);
  screen.SetTextAttr(highlighted ? kLabelHighlighted : kLabelNormal);
  screen.WriteGlyphs(field.label.view());
  screen.GotoXY(field.valueColumn, field.y);
  screen.SetTextAttr(kValueColor);
  const std::size_t shown = std::min<std::size_t>(value.size(), field.windowWidth);
  screen.WriteGlyphs(value.view().substr(0, shown));
  // The blanks also wipe the shade glyphs that EditLine leaves in the unused cells.
  for (std::size_t i = shown; i < field.windowWidth; ++i) screen.PutGlyph(' ');
}

// Edits value in place and returns the key that ended it: Enter, Esc, Tab, or the scan code of an
// up, down, page or Shift-Tab key. Esc does not undo anything here; RunForm restores the old
// value. Throughout, scroll + offset is the cursor's index in value, with offset counted from the
// window's left edge.
std::uint8_t EditLine(ShortString& value, int column, int row, int foreground, int background, int maxLength,
                      int windowWidth, int type) {
  platform::Keyboard& keyboard = platform::LocalKeyboard();
  // While this is set, a typed character replaces the whole old value. Any extended key, such as
  // an arrow, clears it, so the value can then be edited instead.
  bool firstKey = true;
  int scroll = 0, offset = 0;
  auto render = [&] { Render(value, column, row, foreground, background, scroll, windowWidth, type); };
  auto length = [&] { return static_cast<int>(value.size()); };
  render();
  PlaceCursor(column, row, offset);

  std::uint8_t result = 0;
  for (;;) {
    std::uint8_t key = keyboard.ReadKey();
    // Extended keys arrive as two reads, a zero and then the scan code; the second must be taken
    // here or it would be read as a typed character.
    if (key == 0) {
      const std::uint8_t code = keyboard.ReadKey();
      firstKey = false;
      bool done = false;
      switch (code) {
        case platform::scan::kPgUp:
        case platform::scan::kPgDn:
        case platform::scan::kUp:
        case platform::scan::kDown:
        case platform::scan::kShiftTab:
          result = code;
          done = true;
          break;
        case platform::scan::kLeft:
          // At the left edge the cursor stays put and the text moves one character instead.
          if (--offset < 0) {
            offset = 0;
            scroll = std::max(scroll - 1, 0);
          }
          render();
          PlaceCursor(column, row, offset);
          break;
        case platform::scan::kRight:
          ++offset;
          // The cursor may stand just after the last character, but never at index maxLength. With
          // three characters it stops at 3; with a full value of 8 it stops at 7.
          if (offset + scroll == length() + 1) --offset;
          if (offset + scroll == maxLength) --offset;
          if (offset >= windowWidth) {
            ++scroll;
            offset = windowWidth - 1;
            render();
          }
          PlaceCursor(column, row, offset);
          break;
        case platform::scan::kDel:
          // Just after the last character there is nothing to delete.
          if (offset + scroll < length()) value.erase(static_cast<std::size_t>(offset + scroll));
          render();
          break;
        case platform::scan::kHome:
          offset = scroll = 0;
          render();
          PlaceCursor(column, row, offset);
          break;
        case platform::scan::kEnd:
          // Leaves one free cell for the cursor: 20 characters in a window of 10 give scroll 11
          // and offset 9. If maxLength is also 20, the step below makes scroll 10, with the cursor
          // on the last character.
          if (length() >= windowWidth) scroll = length() - windowWidth + 1;
          offset = length() - scroll;
          // A full value: the cursor goes back onto its last character, by
          // scrolling when the window is scrolled, else by moving left.
          if (offset + scroll == maxLength) {
            if (scroll > 0) --scroll;
            else if (offset > 0) --offset;
          }
          render();
          PlaceCursor(column, row, offset);
          break;
        default: break;
      }
      if (done) break;
      continue;
    }
    if (key == kKeyBackspace) {
      if (offset + scroll > 0) {
        value.erase(static_cast<std::size_t>(offset + scroll - 1));
        if (--offset < 0) {
          offset = 0;
          scroll = std::max(scroll - 1, 0);
        }
        render();
        PlaceCursor(column, row, offset);
      }
      continue;
    }
    if (key == kKeyEsc || key == kKeyEnter || key == kKeyTab) {
      result = key;
      break;
    }
    // Other control keys and byte 255 are ignored; bytes 128 to 254 are accepted as text.
    if (key < 32 || key == 255) continue;
    if (firstKey) {
      firstKey = false;
      offset = scroll = 0;
      value.clear();
    }
    // Once the value is full, further characters are dropped; nothing is overwritten.
    if (length() < maxLength) {
      value.insert(static_cast<std::size_t>(offset + scroll), static_cast<char>(key));
      ++offset;
      if (offset + scroll == length() + 1) --offset;
      // Typing the last allowed character leaves the cursor on it: with maxLength 8, index 8 goes
      // back to 7.
      if (offset + scroll == maxLength) --offset;
      if (offset >= windowWidth) {
        ++scroll;
        offset = windowWidth - 1;
      }
      PlaceCursor(column, row, offset);
      render();
    }
  }
  // Until now the upper case was only on the screen; this puts it into the value. The other types
  // keep the text as typed.
  if (type == kTypeUpper) value.assign(common::UpperAscii(value.view()));
  return result;
}

// Blocks until Esc is pressed outside the editor. Values change in place, so edits confirmed with
// Enter remain in form.values after the form closes.
void RunForm(Form& form) {
  platform::TextScreen& screen = platform::LocalScreen();
  platform::Keyboard& keyboard = platform::LocalKeyboard();
  const int count = static_cast<int>(form.fields.size());
  form.values.resize(form.fields.size());
  form.current = 1;
  // An empty yes/no value becomes a stored "No", so the caller gets it even if the field is never
  // touched.
  for (int n = 1; n <= count; ++n)
    if (form.fields[static_cast<std::size_t>(n - 1)].type == kTypeYesNo &&
        form.values[static_cast<std::size_t>(n - 1)].empty())
      form.values[static_cast<std::size_t>(n - 1)].assign("No");
  for (int n = 1; n <= count; ++n) DrawField(form, n, false);
  if (count > 0) DrawField(form, form.current, true);
  // The fields are drawn before the fade, so the form comes up complete.
  FadeIn();

  for (;;) {
    std::uint8_t key = keyboard.ReadKey();
    if (key == kKeyEsc) break;
    // A form without fields reacts to Esc alone; going on would index an empty vector.
    if (count == 0) continue;
    if (key == 0) {
      const std::uint8_t code = keyboard.ReadKey();
      if (code == platform::scan::kUp || code == platform::scan::kDown) {
        DrawField(form, form.current, false);
        // The highlight wraps: Up from field 1 goes to the last field, and Down from the last goes
        // to 1.
        if (code == platform::scan::kUp) form.current = form.current == 1 ? count : form.current - 1;
        else form.current = form.current == count ? 1 : form.current + 1;
        DrawField(form, form.current, true);
      }
      continue;
    }
    if (key != kKeyEnter) continue;
    const FormField& field = form.fields[static_cast<std::size_t>(form.current - 1)];
    ShortString& value = form.values[static_cast<std::size_t>(form.current - 1)];
    // Relies on the numbering of the types: those below kTypeYesNo are edited as text, the rest
    // are toggled.
    if (field.type < kTypeYesNo) {
      screen.SetCursorVisible(true);
      const ShortString before = value;
      std::uint8_t ended;
      // Only Enter and Esc leave the field. After Tab or an arrow the editor reopens on the value
      // as edited so far, with the cursor back at the start.
      do {
        ended = EditLine(value, field.valueColumn, field.y, 15, 0, field.maxLength, field.windowWidth, field.type);
      } while (ended != kKeyEnter && ended != kKeyEsc);
      if (ended == kKeyEsc) value = before;
      screen.SetCursorVisible(false);
    } else {
      // Anything other than exactly "Yes" turns into "Yes".
      value.assign(value == "Yes" ? "No" : "Yes");
    }
    DrawField(form, form.current, true);
  }
  FadeOut();
  screen.SetTextAttr(0x07);
  screen.ClrScr();
  screen.SetMode(25);
}

// The default device reads the standard text palette, discards writes and does not wait, so fades
// have no effect and take no time. The reference is to the one shared instance, so replacing its
// functions changes all later fades.
PaletteDevice& FormPaletteDevice() {
  static PaletteDevice device{
      [] { return TextModePalette(); },
      [](const DacPalette&) {},
      [] {},
  };
  return device;
}

DacPalette TextModePalette() {
  // The EGA colour of register i: bits 2/1/0 red/green/blue at 2/3, bits 5/4/3 at 1/3 intensity.
  auto ega = [](int i) {
    auto level = [&](int high, int low) {
      // Register 20 (binary 010100) has the high red bit and the low green bit, giving red 42,
      // green 21, blue 0. Both bits together give 63.
      return static_cast<std::uint8_t>(((i >> high) & 1) * 42 + ((i >> low) & 1) * 21);
    };
    return DacColor{level(2, 5), level(1, 4), level(0, 3)};
  };
  DacPalette palette{};
  for (int i = 0; i < 64; ++i) palette[static_cast<std::size_t>(i)] = ega(i);
  return palette;
}

// Call this while the palette is at full brightness, since what it reads becomes the fades' level
// 64.
void SavePalette() { SavedPalette() = FormPaletteDevice().readColors(); }

// Takes level from 0 (black) to 64 (the saved colours exactly). Scaling always starts from the
// saved palette, so rounding does not build up over a fade: 42 at level 32 gives 21, at level 4
// gives 2.
void FadePalette(int level) {
  const DacPalette& saved = SavedPalette();
  DacPalette out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = DacColor{static_cast<std::uint8_t>(saved[i].red * level / 64),
                      static_cast<std::uint8_t>(saved[i].green * level / 64),
                      static_cast<std::uint8_t>(saved[i].blue * level / 64)};
  }
  FormPaletteDevice().writeColors(out);
}

// Goes through 17 levels from 64 down to 0, with one retrace wait after each; the device's wait
// sets the speed.
void FadeOut() {
  for (int step = 16; step >= 0; --step) {
    FadePalette(4 * step);
    FormPaletteDevice().waitRetrace();
  }
}

// Starts at level 4, not 0, and ends at 64, so the saved colours are fully back after 16 steps.
void FadeIn() {
  for (int step = 1; step <= 16; ++step) {
    FadePalette(4 * step);
    FormPaletteDevice().waitRetrace();
  }
}

}  // namespace sdconfig
