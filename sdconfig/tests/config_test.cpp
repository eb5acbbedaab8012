// sitedeck.cfg through the whole program: load, edit, save with CR LF lines.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pc/textscreen.h"
#include "sdconfig/config.h"
#include "sdconfig/form.h"
#include "sdconfig/sdconfig.h"
#include "sdconfig/tests/test_keys.h"
#include "testing/case_name.h"
#include "testing/file_size_limit.h"
#include "testing/temp_dir.h"

using namespace sdconfig;
using namespace sdconfig_test;
using testing_support::CaseName;
using testing_support::ScopedCwd;
using testing_support::TempDir;
namespace sc = platform::scan;

namespace {

using testing_support::ScopedFileSizeLimit;

// Runs the whole program in a temporary current directory, with keys fed from a script, and
// compares the bytes it leaves in the configuration file. A table of cases covers loading, editing
// and saving, and separate tests provoke an unreadable file, an interrupted write and a read-only
// file. The screen tests check the stored picture, then follow one complete session through a
// recording palette device and a callback that runs before each key. The directory must be entered
// before RunSdconfig, which looks for its file in the current directory.
struct FileCase {
  const char* name;
  const char* existingName;  // nullptr: no file
  std::string existing;
  Keys keys;
  std::string expected;
};

class SdconfigFile : public testing::TestWithParam<FileCase> {};

// Leaving the form saves even when nothing was edited. A case with no keys still ends, because
// ScriptedKeyboard appends four Esc keys to every script.
TEST_P(SdconfigFile, IsWrittenOnLeaving) {
  const FileCase& c = GetParam();
  TempDir dir;
  ScopedCwd cwd(dir.path());
  if (c.existingName) dir.Write(c.existingName, c.existing);
  {
    ScriptedKeyboard keyboard(c.keys);
    EXPECT_EQ(RunSdconfig().result, SdconfigResult::kSaved);
  }
  // The file is read back under the spelling it had before the run. A save under another letter
  // case would leave the old text here and raise the file count to 2.
  const std::string written = c.existingName ? c.existingName : "sitedeck.cfg";
  EXPECT_EQ(dir.Read(written), c.expected) << c.name;
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1) << "no second file, no temporary left behind";
}

// 120 lies between the editor's limit of 80 and the 255 characters a line keeps, so it must
// survive whole; 300 exceeds both and comes back as 255. Both strings stand above the table
// because its initialisers use them, and initialisation runs from top to bottom.
const std::string kLong(120, 'p');
const std::string kVeryLong(300, 'q');

// Each expected text has exactly four CR LF lines. In the upper-casing case, Down selects field 2
// and Enter opens it on "b"; End comes first so that typing appends instead of replacing, and "/x"
// then Enter gives "B/X". The other three lines stay in lower case because their fields were never
// opened.
const FileCase kFileCases[] = {
    {"no file and esc at once writes four empty lines", nullptr, "", T("\x1b"), "\r\n\r\n\r\n\r\n"},
    {"values keep their case unless edited",
     "sitedeck.cfg",
     "c:\\proto\\dsz.exe\r\ndoor\r\nup\r\ndck\r\n",
     {},
     "c:\\proto\\dsz.exe\r\ndoor\r\nup\r\ndck\r\n"},
    {"an edited value is upper-cased", "sitedeck.cfg", "a\r\nb\r\nc\r\nd\r\n",
     X(sc::kDown) + T("\r") + X(sc::kEnd) + T("/x\r"), "a\r\nB/X\r\nc\r\nd\r\n"},
    {"values longer than 80 survive unedited",
     "sitedeck.cfg",
     kLong + "\r\n\r\n\r\n\r\n",
     {},
     kLong + "\r\n\r\n\r\n\r\n"},
    {"lines are cut at 255", "sitedeck.cfg", kVeryLong + "\r\n", {}, kVeryLong.substr(0, 255) + "\r\n\r\n\r\n\r\n"},
    {"lines after the fourth are dropped",
     "sitedeck.cfg",
     "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n",
     {},
     "1\r\n2\r\n3\r\n4\r\n"},
    {"missing lines read empty, LF-only lines too", "sitedeck.cfg", "one\ntwo", {}, "one\r\ntwo\r\n\r\n\r\n"},
    {"an existing upper-case name is the one replaced", "SITEDECK.CFG", "x\r\n", X(sc::kUp) + T("\rlast\r"),
     "x\r\n\r\n\r\nLAST\r\n"},
    {"esc in the editor keeps the old value in the file", "sitedeck.cfg", "old\r\n", T("\rnew\x1b"),
     "old\r\n\r\n\r\n\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Files, SdconfigFile, testing::ValuesIn(kFileCases), CaseName());

// A directory bearing the file's name exists but fails to read with EISDIR, whatever permissions
// the test runs with. RunSdconfig must return before it touches the screen or asks for a key.
TEST(SdconfigConfig, AFileThatCannotBeReadIsLeftAlone) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  std::filesystem::create_directory(dir / "sitedeck.cfg");  // there, but no file to read
  bool formShown = false;
  {
    // The callback runs just before a key is handed over, so the flag stays false only if the
    // program never waited for input.
    ScriptedKeyboard keyboard(T("\rabc\r"), [&](std::size_t) { formShown = true; });
    const SdconfigOutcome outcome = RunSdconfig();
    EXPECT_EQ(outcome.result, SdconfigResult::kNotRead);
    EXPECT_EQ(outcome.reason.code, EISDIR);
  }
  EXPECT_FALSE(formShown) << "no form whose leaving would replace the file";
  EXPECT_TRUE(std::filesystem::is_directory(dir / "sitedeck.cfg"));
  EXPECT_FALSE(LoadSiteDeckConfig());
  // A missing file is a successful load, unlike the directory above; that is what lets a first run
  // start with an empty form.
  EXPECT_EQ(LoadSiteDeckConfig("no-such.cfg"), SiteDeckConfig{}) << "a missing file reads as four empty values";
}

TEST(SdconfigConfig, ASaveCutShortLeavesTheOldFileWhole) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  const std::string old = "c:\\proto\\dsz.exe\r\nd:\\door\r\nd:\\upload\r\nd:\\dck\r\n";
  dir.Write("sitedeck.cfg", old);
  // Opens field 1, appends "\x" and accepts; the spare Esc keys then leave the form and trigger
  // the save. The first line alone becomes 18 characters, well past the 8-byte limit set below, so
  // the write cannot complete.
  const Keys edit = T("\r") + X(sc::kEnd) + T("\\x\r");

  // Killed in the middle of writing.
  EXPECT_EXIT(
      {
        ScriptedKeyboard keyboard(edit);
        ScopedFileSizeLimit limit(8, true);
        (void)RunSdconfig();
        std::exit(0);
      },
      testing::KilledBySignal(SIGXFSZ), "");
  // The old text can survive a kill during writing only if the new text goes to a different file
  // first.
  EXPECT_EQ(dir.Read("sitedeck.cfg"), old);
  // A killed process cannot clean up after itself. Its dot file has to go before the second half,
  // which expects to count a single file.
  for (auto& e : std::filesystem::directory_iterator(dir.path()))  // the killed save's temporary file
    if (e.path().filename().string()[0] == '.') std::filesystem::remove(e.path());

  // The write refused: reported, and nothing left behind.
  SdconfigOutcome outcome;
  {
    ScriptedKeyboard keyboard(edit);
    // With true above, crossing the limit ends the process with SIGXFSZ; with false the write
    // fails with EFBIG and the program carries on, so the error path can be checked in this
    // process.
    ScopedFileSizeLimit limit(8, false);
    outcome = RunSdconfig();
  }
  EXPECT_EQ(outcome.result, SdconfigResult::kNotSaved);
  EXPECT_EQ(outcome.reason.code, EFBIG);
  EXPECT_EQ(dir.Read("sitedeck.cfg"), old);
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

// Mode 0444 does not prevent replacing a file by renaming another over it, since that needs write
// permission only on the directory. The program therefore has to check the mode itself, and both
// text and mode are compared afterwards.
TEST(SdconfigConfig, AReadOnlyFileIsKeptAndSaidSoOnExit) {
  const std::string old = "c:\\proto\\dsz.exe\r\nd:\\door\r\n";
  struct Case {
    const char* what;
    const char* file;  // the read-only file
    const char* link;  // a link named sitedeck.cfg to it, or nullptr
  } cases[] = {{"plain", "sitedeck.cfg", nullptr},
               {"another letter case", "SITEDECK.CFG", nullptr},
               {"behind a link", "real.cfg", "sitedeck.cfg"}};
  for (const auto& c : cases) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    dir.Write(c.file, old);
    std::filesystem::permissions(dir / c.file, std::filesystem::perms(0444));
    if (c.link) std::filesystem::create_symlink(c.file, dir / c.link);
    {
      ScriptedKeyboard keyboard(T("\r") + X(sc::kEnd) + T("\\x\r\x1b"));
      EXPECT_EQ(RunSdconfig().result, SdconfigResult::kReadOnly) << c.what;
    }
    EXPECT_EQ(dir.Read(c.file), old) << c.what;
    // status follows links, so in the third case this is the mode of the target.
    EXPECT_EQ(std::filesystem::status(dir / c.file).permissions(), std::filesystem::perms(0444)) << c.what;
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
      (void)e;
      ++files;
    }
    // The iterator lists a link as an entry of its own, so the linked case has two: the link and
    // real.cfg.
    EXPECT_EQ(files, c.link ? 2 : 1) << c.what << ": no temporary left behind";
    // RunSdconfig returns before saving when the file is read-only, so the save's own refusal is
    // reached only by calling it directly.
    const common::Status saved = SaveSiteDeckConfig(SiteDeckConfig{});
    ASSERT_FALSE(saved) << c.what;
    EXPECT_EQ(saved.error().code, EACCES) << c.what;
  }
  EXPECT_EQ(SdconfigReport(SdconfigResult::kReadOnly, 0),
            "sdconfig: sitedeck.cfg is read-only: not saved, old file kept.");
  EXPECT_EQ(SdconfigReport(SdconfigResult::kNotSaved, EFBIG),
            "sdconfig: sitedeck.cfg not saved (File too large); old file kept.");
  EXPECT_EQ(SdconfigReport(SdconfigResult::kSaved, 0), "");
}

TEST(SdconfigScreen, PictureLeavesTheFormAreaBlack) {
  // Everything the form draws sits on black cells of the picture.
  auto attr = [](int col, int row) { return kScreenPicture[((row - 1) * 80 + (col - 1)) * 2 + 1]; };
  for (int col = 9; col < 9 + 31; ++col) EXPECT_EQ(attr(col, 8) & 0x70, 0) << "title column " << col;
  for (int row = 10; row <= 13; ++row)
    for (int col = 4; col <= 78; ++col) EXPECT_EQ(attr(col, row) & 0x70, 0) << col << "," << row;
}

// Replaces the palette device by one that records each fade step (as the
// level a full-white register shows) for the life of a scope.
class RecordedFades {
 public:
  // The current device is copied before the body replaces it. The installed functions hold this
  // object's address, so it must stay in place until the destructor puts the copy back.
  RecordedFades() : saved_(FormPaletteDevice()) {
    DacPalette white{};
    white.fill({63, 63, 63});
    FormPaletteDevice() = PaletteDevice{
        [white] { return white; }, [this](const DacPalette& p) { levels.push_back(p[0].red); }, [this] { ++retraces; }};
  }
  ~RecordedFades() { FormPaletteDevice() = saved_; }
  // The full-white register after a step to level 64, 60, ... or 4, 8, ...
  static std::vector<int> Steps(int from, int to, int by) {
    std::vector<int> v;
    // The sign of by picks the end test, and both ends are included; by must not be 0. From 64
    // down to 0 by 4 gives 17 values starting 63, 59, since 63 * 60 / 64 = 59.
    for (int level = from; by > 0 ? level <= to : level >= to; level += by) v.push_back(63 * level / 64);
    return v;
  }
  std::vector<int> levels;
  int retraces = 0;

 private:
  PaletteDevice saved_;
};

TEST(SdconfigScreen, TheProgramAsTheSysopSeesIt) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  dir.Write("sitedeck.cfg", "c:\\proto\\dsz.exe\r\nd:\\door\r\n");
  platform::TextScreen& s = platform::LocalScreen();
  s.SetCursorShape(0x0607);
  // Must be in place before RunSdconfig, which reads the colours and fades out before it draws
  // anything.
  RecordedFades fades;
  const auto fadeOut = RecordedFades::Steps(64, 0, -4), fadeIn = RecordedFades::Steps(4, 64, 4);

  std::vector<bool> cursorShown;
  auto look = [&](std::size_t n) {
    cursorShown.push_back(s.cursorVisible());
    // Only the first wait shows the untouched form; later keys change the value and the highlight.
    if (n != 0) return;
    // The form as it waits for its first key.
    std::vector<int> expected = fadeOut;
    expected.insert(expected.end(), fadeIn.begin(), fadeIn.end());
    EXPECT_EQ(fades.levels, expected) << "faded out, then in";
    EXPECT_EQ(s.RowText(8).substr(8, 31), "SiteDeck! Configuration Utility");
    for (int col = 9; col < 40; ++col) EXPECT_EQ(s.GetCell(col, 8).attr, 0x0F) << "title column " << col;
    const char* labels[] = {" protocol path + name ", " door path            ", " upload path          ",
                            " dck directory        "};
    const char* values[] = {"c:\\proto\\dsz.exe", "d:\\door", "", ""};
    for (int i = 0; i < 4; ++i) {
      const int row = 10 + i;
      const std::string text = s.RowText(row);
      EXPECT_EQ(text.substr(4, 22), labels[i]) << "row " << row;
      for (int col = 5; col < 27; ++col) EXPECT_EQ(s.GetCell(col, row).attr, i == 0 ? 0x1F : 0x07) << col << "," << row;
      EXPECT_EQ(text.substr(27, 50), std::string(values[i]) + std::string(50 - std::strlen(values[i]), ' '));
      for (int col = 28; col < 78; ++col) EXPECT_EQ(s.GetCell(col, row).attr, 0x0F) << col << "," << row;
    }
  };
  {
    ScriptedKeyboard keyboard(T("\r") + X(sc::kEnd) + T("\\x\r\x1b"), look);
    EXPECT_EQ(RunSdconfig().result, SdconfigResult::kSaved);
  }
  // Stops the test here if too few waits were recorded, as begin() + 6 would otherwise run past
  // the end.
  ASSERT_GE(cursorShown.size(), 6u);
  EXPECT_EQ(std::vector<bool>(cursorShown.begin(), cursorShown.begin() + 6),
            (std::vector<bool>{false, true, true, true, true, false}))
      << "hidden in the form (Enter, Esc), shown in the editor (End, \\, x, Enter)";
  std::vector<int> expected = fadeOut;
  expected.insert(expected.end(), fadeIn.begin(), fadeIn.end());
  expected.insert(expected.end(), fadeOut.begin(), fadeOut.end());
  EXPECT_EQ(fades.levels, expected);
  // RunSdconfig calls FadeOut once, before drawing; the fade-in and the closing fade-out happen
  // while RunForm runs. That makes 50 steps with one wait each.
  EXPECT_EQ(fades.retraces, 17 + 16 + 17);
  EXPECT_EQ(s.cursorShape(), 0x0607);
  EXPECT_TRUE(s.cursorVisible()) << "cursor given back as it was";
  EXPECT_EQ(s.rows(), 25);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(s.RowText(row), std::string(80, ' ')) << "screen cleared, row " << row;
  EXPECT_EQ(dir.Read("sitedeck.cfg"), "C:\\PROTO\\DSZ.EXE\\X\r\nd:\\door\r\n\r\n\r\n");
}

}  // namespace
