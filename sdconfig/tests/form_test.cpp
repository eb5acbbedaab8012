// The form loop: choosing fields, the Yes/No switch, editing, the fades.
#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/textscreen.h"
#include "sdconfig/form.h"
#include "sdconfig/tests/test_keys.h"
#include "testing/case_name.h"

using namespace sdconfig;
using namespace sdconfig_test;
using testing_support::CaseName;
namespace sc = platform::scan;

namespace {

// Drives RunForm with key scripts over a small four-field form, then checks which field is current
// and what the values hold. Other tests draw single fields and run the fades against a recording
// palette device. The form is built afresh for each test, with rows 10 to 13 and one value per
// field in the same order, and the type of the last field can be chosen for the Yes/No test.
// Scripts need no closing Esc, since the keyboard helper adds spare ones.
Form FourFields(std::uint8_t lastType = kTypeUpper) {
  Form form;
  const char* labels[] = {" one  ", " two  ", " three", " four "};
  for (int i = 0; i < 4; ++i)
    DefineField(form, 5, static_cast<std::uint8_t>(10 + i), labels[i], 28, 80, 50, i == 3 ? lastType : kTypeUpper);
  form.values = {"alpha", "beta", "gamma", "delta"};
  return form;
}

struct NavCase {
  const char* name;
  Keys keys;
  int expectCurrent;
};

class FormNavigation : public testing::TestWithParam<NavCase> {};

TEST_P(FormNavigation, SelectsTheField) {
  const NavCase& c = GetParam();
  Form form = FourFields();
  ScriptedKeyboard keyboard(c.keys);
  RunForm(form);
  EXPECT_EQ(form.current, c.expectCurrent) << c.name;
}

// Selection wraps at both ends: Up from field 1 gives 4, and Down from there gives 1 again. In the
// last row "q" and Left are ignored, so the single Down ends on field 2.
const NavCase kNavCases[] = {
    {"starts on the first", {}, 1},
    {"up on the first gives the fourth", X(sc::kUp), 4},
    {"down on the fourth gives the first", X(sc::kUp) + X(sc::kDown), 1},
    {"down twice", X(sc::kDown, 2), 3},
    {"other keys do nothing", T("q") + X(sc::kLeft) + X(sc::kDown), 2},
};

INSTANTIATE_TEST_SUITE_P(Keys, FormNavigation, testing::ValuesIn(kNavCases), CaseName());

TEST(Form, DrawFieldShowsLabelAndValueStart) {
  Form form = FourFields();
  // 60 characters against a window of 50: columns 28 to 77 are filled and column 78 must stay
  // blank.
  form.values[1].assign(std::string(60, 'v'));
  DrawField(form, 2, true);
  DrawField(form, 1, false);
  platform::TextScreen& s = platform::LocalScreen();
  EXPECT_EQ(s.GetCell(5, 11), (platform::Cell{' ', 0x1F}));
  EXPECT_EQ(s.GetCell(6, 11), (platform::Cell{'t', 0x1F}));
  EXPECT_EQ(s.GetCell(6, 10), (platform::Cell{'o', 0x07}));
  EXPECT_EQ(s.GetCell(28, 11), (platform::Cell{'v', 0x0F}));
  EXPECT_EQ(s.GetCell(77, 11), (platform::Cell{'v', 0x0F}));
  EXPECT_EQ(s.GetCell(78, 11).ch, ' ') << "only the window width of the value";
  EXPECT_EQ(s.GetCell(28, 10), (platform::Cell{'a', 0x0F}));
  // "alpha" takes columns 28 to 32, so 33 is the first padding cell; it carries the value's
  // attribute, not the label's.
  EXPECT_EQ(s.GetCell(33, 10), (platform::Cell{' ', 0x0F})) << "blanks up to the window width";
}

// The same form runs four times, and each script begins with Up. That reaches field 4 only because
// RunForm starts at field 1 again, whatever current held after the previous run.
TEST(Form, EnterTogglesAYesNoField) {
  Form form = FourFields(kTypeYesNo);
  form.values[3].clear();
  {
    // Enter is not pressed here, so the empty value must turn into "No" without any toggling.
    ScriptedKeyboard keyboard(X(sc::kUp));
    RunForm(form);
  }
  EXPECT_EQ(form.values[3].str(), "No") << "an empty switch starts as No";
  {
    ScriptedKeyboard keyboard(X(sc::kUp) + T("\r"));
    RunForm(form);
  }
  EXPECT_EQ(form.values[3].str(), "Yes");
  form.values[3].assign("maybe");
  {
    ScriptedKeyboard keyboard(X(sc::kUp) + T("\r"));
    RunForm(form);
  }
  EXPECT_EQ(form.values[3].str(), "Yes") << "anything but Yes becomes Yes";
  {
    // Starting from "Yes", the first Enter gives "No" and the second "Yes".
    ScriptedKeyboard keyboard(X(sc::kUp) + T("\r\r"));
    RunForm(form);
  }
  EXPECT_EQ(form.values[3].str(), "Yes") << "twice is back";
}

struct EditCase {
  const char* name;
  Keys keys;
  std::vector<std::string> expectValues;
};

class FormEditing : public testing::TestWithParam<EditCase> {};

TEST_P(FormEditing, ChangesOnlyWhatWasEdited) {
  const EditCase& c = GetParam();
  Form form = FourFields();
  ScriptedKeyboard keyboard(c.keys);
  RunForm(form);
  // The loop below indexes four values, so a wrong count has to stop the test first.
  ASSERT_EQ(form.values.size(), 4u);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(form.values[static_cast<std::size_t>(i)].str(), c.expectValues[static_cast<std::size_t>(i)])
        << c.name << " field " << i + 1;
  // Up, Down, Tab and the page keys pressed inside the editor do not move the selection.
  EXPECT_EQ(form.current, 1) << c.name;
}

// A restarted editor keeps the text so far but again lets the first printable key replace it:
// Right and "x" make "AXLPHA", Up restarts, and "q" leaves just "Q". Esc goes back to the value
// from before the first start, so "alpha" returns in lower case although Up had already made it
// "ALPHA".
const EditCase kEditCases[] = {
    {"enter edits, enter keeps", T("\rnew\r"), {"NEW", "beta", "gamma", "delta"}},
    {"esc in the editor restores the value, the form goes on",
     T("\rnew") + T("\x1b") + X(sc::kDown) + X(sc::kUp),
     {"alpha", "beta", "gamma", "delta"}},
    {"esc restores even after the editor upper-cased it",
     T("\r") + X(sc::kRight) + X(sc::kUp) + T("\x1b"),
     {"alpha", "beta", "gamma", "delta"}},
    {"up inside the editor restarts it on the same field",
     T("\r") + X(sc::kRight) + T("x") + X(sc::kUp) + T("q\r"),
     {"Q", "beta", "gamma", "delta"}},
    {"down inside the editor keeps the edit so far",
     T("\r") + X(sc::kEnd) + T("s") + X(sc::kDown) + T("\r"),
     {"ALPHAS", "beta", "gamma", "delta"}},
    {"tab and page keys also restart the editor",
     T("\r") + T("\t") + X(sc::kPgDn) + T("z\r"),
     {"Z", "beta", "gamma", "delta"}},
};

INSTANTIATE_TEST_SUITE_P(Keys, FormEditing, testing::ValuesIn(kEditCases), CaseName());

TEST(Palette, FadeScalesTheSavedColours) {
  std::vector<DacPalette> written;
  int retraces = 0;
  PaletteDevice saved = FormPaletteDevice();
  DacPalette source{};
  source[1] = {63, 42, 21};
  source[255] = {10, 0, 63};
  FormPaletteDevice() =
      PaletteDevice{[&] { return source; }, [&](const DacPalette& p) { written.push_back(p); }, [&] { ++retraces; }};
  // The fades scale the colours read by this call, so it must follow the installation of the
  // device and precede every fade.
  SavePalette();
  FadePalette(32);
  ASSERT_EQ(written.size(), 1u);
  // Half level with integer division: 63 gives 31, 42 gives 21 and 21 gives 10.
  EXPECT_EQ(written[0][1], (DacColor{31, 21, 10}));
  EXPECT_EQ(written[0][255], (DacColor{5, 0, 31}));
  FadePalette(64);
  EXPECT_EQ(written[1], source);

  written.clear();
  FadeOut();
  ASSERT_EQ(written.size(), 17u);
  // The two direct FadePalette calls above added no retrace; the waits belong to FadeOut and
  // FadeIn.
  EXPECT_EQ(retraces, 17);
  EXPECT_EQ(written.front()[1], (DacColor{63, 42, 21}));
  // 63 * 60 / 64 = 59, 42 * 60 / 64 = 39 and 21 * 60 / 64 = 19, all rounded down.
  EXPECT_EQ(written[1][1], (DacColor{59, 39, 19}));  // level 60
  EXPECT_EQ(written.back()[1], (DacColor{0, 0, 0}));
  written.clear();
  FadeIn();
  ASSERT_EQ(written.size(), 16u);
  EXPECT_EQ(retraces, 33);
  EXPECT_EQ(written.front()[1], (DacColor{3, 2, 1}));  // level 4
  EXPECT_EQ(written.back()[1], (DacColor{63, 42, 21}));
  // The device is shared by the whole process and its functions refer to locals of this test, so
  // it must not stay installed after the return.
  FormPaletteDevice() = saved;
}

TEST(Palette, TextModePaletteHasThePcColours) {
  DacPalette p = TextModePalette();
  EXPECT_EQ(p[0], (DacColor{0, 0, 0}));
  EXPECT_EQ(p[1], (DacColor{0, 0, 42}));     // blue
  // Text colour 6 uses register 20, not 6, and bright white uses 63, so the palette is indexed by
  // register and not by attribute value.
  EXPECT_EQ(p[20], (DacColor{42, 21, 0}));   // brown
  EXPECT_EQ(p[63], (DacColor{63, 63, 63}));  // white
}

}  // namespace
