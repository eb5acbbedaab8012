// sitedeck.cfg through the whole program: load, edit, save with CR LF lines.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/tests/temp_dir.h"
#include "platform/textscreen.h"
#include "sdconfig/config.h"
#include "sdconfig/form.h"
#include "sdconfig/sdconfig.h"
#include "sdconfig/tests/case_name.h"
#include "sdconfig/tests/test_keys.h"

using namespace sdconfig;
using namespace sdconfig_test;
using testing_support::ScopedCwd;
using testing_support::TempDir;
namespace sc = platform::scan;

namespace {

struct FileCase {
  const char* name;
  const char* existingName;  // nullptr: no file
  std::string existing;
  Keys keys;
  std::string expected;
};

class SdconfigFile : public testing::TestWithParam<FileCase> {};

TEST_P(SdconfigFile, IsWrittenOnLeaving) {
  const FileCase& c = GetParam();
  TempDir dir;
  ScopedCwd cwd(dir.path());
  if (c.existingName) dir.Write(c.existingName, c.existing);
  {
    ScriptedKeyboard keyboard(c.keys);
    EXPECT_TRUE(RunSdconfig());
  }
  const std::string written = c.existingName ? c.existingName : "sitedeck.cfg";
  EXPECT_EQ(dir.Read(written), c.expected) << c.name;
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1) << "no second file, no temporary left behind";
}

const std::string kLong(120, 'p');
const std::string kVeryLong(300, 'q');

const FileCase kFileCases[] = {
    {"no file and esc at once writes four empty lines", nullptr, "", T("\x1b"), "\r\n\r\n\r\n\r\n"},
    {"values keep their case unless edited", "sitedeck.cfg", "c:\\proto\\dsz.exe\r\ndoor\r\nup\r\ndck\r\n", {},
     "c:\\proto\\dsz.exe\r\ndoor\r\nup\r\ndck\r\n"},
    {"an edited value is upper-cased", "sitedeck.cfg", "a\r\nb\r\nc\r\nd\r\n",
     X(sc::kDown) + T("\r") + X(sc::kEnd) + T("/x\r"), "a\r\nB/X\r\nc\r\nd\r\n"},
    {"values longer than 80 survive unedited", "sitedeck.cfg", kLong + "\r\n\r\n\r\n\r\n", {},
     kLong + "\r\n\r\n\r\n\r\n"},
    {"lines are cut at 255", "sitedeck.cfg", kVeryLong + "\r\n", {}, kVeryLong.substr(0, 255) + "\r\n\r\n\r\n\r\n"},
    {"lines after the fourth are dropped", "sitedeck.cfg", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", {},
     "1\r\n2\r\n3\r\n4\r\n"},
    {"missing lines read empty, LF-only lines too", "sitedeck.cfg", "one\ntwo", {}, "one\r\ntwo\r\n\r\n\r\n"},
    {"an existing upper-case name is the one replaced", "SITEDECK.CFG", "x\r\n", X(sc::kUp) + T("\rlast\r"),
     "x\r\n\r\n\r\nLAST\r\n"},
    {"esc in the editor keeps the old value in the file", "sitedeck.cfg", "old\r\n", T("\rnew\x1b"),
     "old\r\n\r\n\r\n\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Files, SdconfigFile, testing::ValuesIn(kFileCases), CaseName());

TEST(SdconfigConfig, UnwritableFileLeavesWithoutHarm) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  std::filesystem::create_directory(dir / "sitedeck.cfg");  // cannot be replaced by a file
  {
    ScriptedKeyboard keyboard(T("\rabc\r"));
    EXPECT_FALSE(RunSdconfig());
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "sitedeck.cfg"));
  EXPECT_FALSE(SaveSiteDeckConfig({"a", "b", "c", "d"}));
}

// Lets files grow to a few bytes only (a disk that fills up during the save);
// with the default SIGXFSZ action a write past the limit kills the process.
class ScopedFileSizeLimit {
 public:
  ScopedFileSizeLimit(rlim_t bytes, bool killed) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    savedSignal_ = std::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
    rlimit small = saved_;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~ScopedFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, savedSignal_);
  }

 private:
  rlimit saved_{};
  void (*savedSignal_)(int) = SIG_DFL;
};

TEST(SdconfigConfig, ASaveCutShortLeavesTheOldFileWhole) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  const std::string old = "c:\\proto\\dsz.exe\r\nd:\\door\r\nd:\\upload\r\nd:\\dck\r\n";
  dir.Write("sitedeck.cfg", old);
  const Keys edit = T("\r") + X(sc::kEnd) + T("\\x\r");

  // Killed in the middle of writing.
  EXPECT_EXIT(
      {
        ScriptedKeyboard keyboard(edit);
        ScopedFileSizeLimit limit(8, true);
        RunSdconfig();
        std::exit(0);
      },
      testing::KilledBySignal(SIGXFSZ), "");
  EXPECT_EQ(dir.Read("sitedeck.cfg"), old);
  for (auto& e : std::filesystem::directory_iterator(dir.path()))  // the killed save's temporary file
    if (e.path().filename().string()[0] == '.') std::filesystem::remove(e.path());

  // The write refused: reported, and nothing left behind.
  bool saved = true;
  int error = 0;
  {
    ScriptedKeyboard keyboard(edit);
    ScopedFileSizeLimit limit(8, false);
    saved = RunSdconfig();
    error = errno;
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(dir.Read("sitedeck.cfg"), old);
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST(SdconfigScreen, PictureLeavesTheFormAreaBlackAndTheTitleIsWhite) {
  // Everything the form draws sits on black cells of the picture.
  auto cell = [](int col, int row) {
    std::size_t i = static_cast<std::size_t>(((row - 1) * 80 + (col - 1)) * 2);
    return platform::Cell{kScreenPicture[i], kScreenPicture[i + 1]};
  };
  for (int col = 9; col < 9 + 31; ++col) EXPECT_EQ(cell(col, 8).attr & 0x70, 0) << "title column " << col;
  for (int row = 10; row <= 13; ++row)
    for (int col = 4; col <= 78; ++col) EXPECT_EQ(cell(col, row).attr & 0x70, 0) << col << "," << row;

  // Drawn as the program draws it, just before the form starts.
  platform::TextScreen& s = platform::LocalScreen();
  s.LoadImage(kScreenPicture, sizeof kScreenPicture);
  s.GotoXY(9, 8);
  s.TextColor(15);
  s.SetTextAttr(0x0F);
  s.WriteGlyphs(kTitle);
  EXPECT_EQ(s.RowText(8).substr(8, 31), "SiteDeck! Configuration Utility");
  EXPECT_EQ(s.GetCell(9, 8).attr, 0x0F);
}

}  // namespace
