// un-dck: extraction into the page directory, start page, page index, and
// archives from strangers that must not reach outside the page directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "dck/tests/dck_fixtures.h"
#include "dck/packer.h"
#include "dck/page_index.h"
#include "dck/unpacker.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/tests/temp_dir.h"

using namespace dck;
using namespace dck::testing;
using testing_support::ScopedCwd;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

// A board: the program's directory (board/), an upload area (up/), and a
// directory outside both that no archive may touch (outside/).
class UnDckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "board");
    fs::create_directories(root_ / "up");
    fs::create_directories(root_ / "outside");
    root_.Write("outside/victim.txt", "keep me");
    platform::SetProgramDirectory(board());
  }
  void TearDown() override { platform::SetProgramDirectory(std::nullopt); }

  std::string board() const { return root_ / "board"; }
  std::string index() const { return root_ / "board/pages.lst"; }

  ToolRun Unpack(const std::string& archive, std::string name = "page.dck") {
    root_.Write("up/" + name, archive);
    return RunTool("", [&](Console& c) { RunUnpacker({root_ / ("up/" + name), index()}, c); });
  }

  // Everything under outside/ is as it was made.
  void ExpectOutsideUntouched() {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root_ / "outside")) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"victim.txt"});
    EXPECT_EQ(root_.Read("outside/victim.txt"), "keep me");
    EXPECT_FALSE(fs::exists(root_ / "evil.htm"));
    EXPECT_FALSE(fs::exists(root_ / "up/evil.htm"));
  }

  TempDir root_;
};

TEST_F(UnDckTest, ExtractsThePageAndEntersItIntoTheIndex) {
  ToolRun run = Unpack(MakeArchive("MyPage", "Modem stories",
                                   {{"MAIN.HTM", "<html>main</html>"}, {"LOGO.GIF", SampleRandom(20000)}, {"EMPTY.TXT", ""}}));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(root_.Read("board/MyPage/MAIN.HTM"), "<html>main</html>");
  EXPECT_EQ(root_.Read("board/MyPage/LOGO.GIF"), SampleRandom(20000));
  EXPECT_TRUE(root_.Exists("board/MyPage/EMPTY.TXT"));
  EXPECT_EQ(root_.Read("board/MyPage/EMPTY.TXT"), "");
  const std::string upper = common::UpperAscii(board());
  EXPECT_EQ(run.output, "Sitedeck Unpacker v0.01\341\n"
                        "\376 processing archive " + common::UpperAscii(root_ / "up/page.dck") + "\n"
                        "- deflating " + upper + "/MYPAGE/MAIN.HTM\n"
                        "- deflating " + upper + "/MYPAGE/LOGO.GIF\n"
                        "- deflating " + upper + "/MYPAGE/EMPTY.TXT\n");
  EXPECT_EQ(root_.Read("board/pages.lst"), "\r\nitem 5 1 \"Modem stories\" 0 MYPAGE\\MAIN.HTM\r\n");
  EXPECT_TRUE(root_.Exists("board/index.bak"));
  EXPECT_EQ(root_.Read("board/index.bak"), "");
}

TEST_F(UnDckTest, TitleShowsAsUtf8OnAUtf8Console) {
  ToolRun run = RunTool("", [](Console& c) { RunUnpacker({}, c); }, false, true);
  EXPECT_EQ(run.output, "Sitedeck Unpacker v0.01\xC3\x9F\nusage: UN-DCK.EXE [pagefile] [indexfile]\n");
}

TEST_F(UnDckTest, StartPageIsMainWhenPresentElseIndex) {
  struct Case {
    const char* file;
    const char* startPage;
  } cases[] = {{"MAIN.HTM", "SITE\\MAIN.HTM"}, {"main.htm", "SITE\\MAIN.HTM"}, {"INDEX.HTM", "SITE\\INDEX.HTM"},
               {"OTHER.HTM", "SITE\\INDEX.HTM"}};
  for (const auto& c : cases) {
    fs::remove(index());
    Unpack(MakeArchive("site", "S", {{c.file, "x"}}));
    EXPECT_EQ(root_.Read("board/pages.lst"), std::string("\r\nitem 5 1 \"S\" 0 ") + c.startPage + "\r\n") << c.file;
  }
  // A directory named MAIN.HTM (kept from before: subdirectories stay) is no start file.
  fs::remove(index());
  fs::create_directories(root_ / "board/site/MAIN.HTM");
  Unpack(MakeArchive("site", "S", {{"INDEX.HTM", "x"}}));
  EXPECT_EQ(root_.Read("board/pages.lst"), "\r\nitem 5 1 \"S\" 0 SITE\\INDEX.HTM\r\n");
}

TEST_F(UnDckTest, PreparingTheDirectoryDeletesOnlyRegularFiles) {
  fs::create_directories(root_ / "board/site/sub");
  root_.Write("board/site/OLD.HTM", "old");
  root_.Write("board/site/sub/KEEP.HTM", "kept");
  fs::create_symlink(root_ / "outside/victim.txt", root_ / "board/site/link");
  Unpack(MakeArchive("site", "S", {{"NEW.HTM", "new"}}));
  EXPECT_FALSE(root_.Exists("board/site/OLD.HTM"));
  EXPECT_EQ(root_.Read("board/site/sub/KEEP.HTM"), "kept");
  EXPECT_TRUE(fs::is_symlink(root_ / "board/site/link"));
  EXPECT_EQ(root_.Read("board/site/NEW.HTM"), "new");
  ExpectOutsideUntouched();
}

TEST_F(UnDckTest, ALinkStandingInThePageDirectoryIsReplacedNotWrittenThrough) {
  fs::create_directories(root_ / "board/site");
  fs::create_symlink(root_ / "outside/victim.txt", root_ / "board/site/INDEX.HTM");
  fs::create_symlink(root_ / "outside/new.txt", root_ / "board/site/NEW.HTM");  // dangling: would create outside
  Unpack(MakeArchive("site", "S", {{"INDEX.HTM", "page"}, {"NEW.HTM", "more"}}));
  EXPECT_FALSE(fs::is_symlink(root_ / "board/site/INDEX.HTM"));
  EXPECT_EQ(root_.Read("board/site/INDEX.HTM"), "page");
  EXPECT_EQ(root_.Read("board/site/NEW.HTM"), "more");
  ExpectOutsideUntouched();
}

TEST_F(UnDckTest, APageDirectoryThatIsALinkIsRefused) {
  fs::create_directory_symlink(root_ / "outside", root_ / "board/site");
  root_.Write("board/pages.lst", "; old\r\n");
  ToolRun run = Unpack(MakeArchive("site", "S", {{"evil.htm", "x"}, {"victim.txt", "overwritten"}}));
  EXPECT_NE(run.output.find("- the specified file is not a DCK archive\n"), std::string::npos);
  EXPECT_EQ(run.output.find("deflating"), std::string::npos);
  ExpectOutsideUntouched();
  EXPECT_EQ(root_.Read("board/pages.lst"), "; old\r\n");
  EXPECT_FALSE(root_.Exists("board/index.bak"));
}

TEST_F(UnDckTest, DomainsThatAreNotPlainNamesAreRefused) {
  root_.Write("board/pages.lst", "; old\r\n");
  const std::string domains[] = {"..", ".", "", "a/b", "../up", "..\\x", "c:x", "/tmp", std::string("..\0x", 4)};
  for (const auto& domain : domains) {
    ToolRun run = Unpack(RawHeader(domain) + Entry("evil.htm", "x"));
    EXPECT_EQ(run.output.substr(run.output.find('\n', run.output.find("processing")) + 1),
              "- the specified file is not a DCK archive\n")
        << domain;
  }
  ExpectOutsideUntouched();
  EXPECT_EQ(fs::directory_entry(root_ / "board").exists(), true);
  std::vector<std::string> boardFiles;
  for (const auto& e : fs::directory_iterator(root_ / "board")) boardFiles.push_back(e.path().filename());
  EXPECT_EQ(boardFiles, std::vector<std::string>{"pages.lst"});
  EXPECT_EQ(root_.Read("board/pages.lst"), "; old\r\n");
}

TEST_F(UnDckTest, EntriesThatAreNotPlainNamesAreSkipped) {
  std::string archive = RawHeader("site") + Entry("../evil.htm", "x") + Entry("..", "x") + Entry("a/b", "x") +
                        Entry("..\\evil.htm", "x") + Entry(std::string("ok\0/x", 5), "x") + Entry("GOOD.HTM", "good");
  ToolRun run = Unpack(archive);
  EXPECT_EQ(root_.Read("board/site/GOOD.HTM"), "good");
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(root_ / "board/site")) files.push_back(e.path().filename());
  EXPECT_EQ(files, std::vector<std::string>{"GOOD.HTM"});
  ExpectOutsideUntouched();
}

TEST_F(UnDckTest, NotAnArchiveOrMissingLeavesEverythingAlone) {
  root_.Write("board/pages.lst", "; old\r\n");
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {{"too short", std::string("\x00\x01", 2) + std::string(98, 'x')},
               {"wrong signature", std::string(200, 'x')},
               {"empty file", ""}};
  for (const auto& c : cases) {
    ToolRun run = Unpack(c.bytes);
    EXPECT_NE(run.output.find("- the specified file is not a DCK archive"), std::string::npos) << c.what;
  }
  ToolRun missing = RunTool("", [&](Console& con) { RunUnpacker({root_ / "up/none.dck", index()}, con); });
  ToolRun otherCase = RunTool("", [&](Console& con) { RunUnpacker({root_ / "up/PAGE.DCK", index()}, con); });
  EXPECT_NE(otherCase.output.find("processing archive"), std::string::npos);  // page.dck, named in capitals
  EXPECT_EQ(missing.output, "Sitedeck Unpacker v0.01\341\nSource file not found\n");
  fs::create_directories(root_ / "up/dir.dck");  // a directory is no file to open
  ToolRun directory = RunTool("", [&](Console& con) { RunUnpacker({root_ / "up/dir.dck", index()}, con); });
  EXPECT_EQ(directory.output, "Sitedeck Unpacker v0.01\341\nSource file not found\n");
  ToolRun usage = RunTool("", [&](Console& con) { RunUnpacker({root_ / "up/page.dck"}, con); });
  EXPECT_EQ(usage.output, "Sitedeck Unpacker v0.01\341\nusage: UN-DCK.EXE [pagefile] [indexfile]\n");
  EXPECT_EQ(root_.Read("board/pages.lst"), "; old\r\n");
  EXPECT_FALSE(root_.Exists("board/index.bak"));
}

TEST_F(UnDckTest, TruncatedArchiveExtractsWhatIsThere) {
  std::string text = SampleText(6000);
  std::string archive = MakeArchive("site", "S", {{"MAIN.HTM", text}});
  Unpack(archive.substr(0, archive.size() - 100));
  std::string got = root_.Read("board/site/MAIN.HTM");
  EXPECT_GT(got.size(), 1000u);
  EXPECT_EQ(got, text.substr(0, got.size()));
}

TEST_F(UnDckTest, RunningTwiceRewritesTheSameItemAndKeepsTheLastIndexAsBackup) {
  root_.Write("board/pages.lst", "; pages\r\nitem 5 1 \"Other\" 0 OTHER\\MAIN.HTM\r\n");
  std::string archive = MakeArchive("mine", "Mine", {{"MAIN.HTM", "x"}});
  Unpack(archive);
  std::string first = root_.Read("board/pages.lst");
  EXPECT_EQ(first, "; pages\r\nitem 5 1 \"Other\" 0 OTHER\\MAIN.HTM\r\nitem 5 2 \"Mine\" 0 MINE\\MAIN.HTM\r\n");
  EXPECT_EQ(root_.Read("board/index.bak"), "; pages\r\nitem 5 1 \"Other\" 0 OTHER\\MAIN.HTM\r\n");
  Unpack(archive);
  EXPECT_EQ(root_.Read("board/pages.lst"), first);
  EXPECT_EQ(root_.Read("board/index.bak"), first);
}

TEST_F(UnDckTest, IndexWithoutDirectoryKeepsItsBackupInTheCurrentDirectory) {
  ScopedCwd cwd(root_ / "up");
  root_.Write("up/pages.lst", "; here\r\n");
  root_.Write("up/page.dck", MakeArchive("site", "S", {{"INDEX.HTM", "x"}}));
  RunTool("", [](Console& c) { RunUnpacker({"page.dck", "pages.lst"}, c); });
  EXPECT_EQ(root_.Read("up/index.bak"), "; here\r\n");
  EXPECT_EQ(root_.Read("up/pages.lst"), "; here\r\nitem 5 1 \"S\" 0 SITE\\INDEX.HTM\r\n");
}

// True when process pid waits for a file lock (a "->" line of /proc/locks).
bool WaitsForALock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  std::string line;
  const std::string tag = " " + std::to_string(pid) + " ";
  while (std::getline(locks, line)) {
    if (line.find("->") != std::string::npos && line.find(tag) != std::string::npos) return true;
  }
  return false;
}

TEST_F(UnDckTest, TwoUnpackersAtOnceKeepBothPages) {
  if (!std::ifstream("/proc/locks")) GTEST_SKIP() << "no /proc/locks to see a waiting process";
  root_.Write("board/pages.lst", "; pages\r\n");
  std::optional<pid_t> other;
  {
    // This process is one unpacker in the middle of its index update ...
    platform::FileLock lock(index());
    ASSERT_TRUE(lock.held());
    const std::string before = root_.Read("board/pages.lst");
    // ... when a second one starts on the same index.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = UpdatePageIndex(index(), "SECOND\\MAIN.HTM", "Second");
      _exit(ok ? 0 : 1);
    }
    other = pid;
    bool waiting = false;
    int status = 0;
    while (!waiting && waitpid(pid, &status, WNOHANG) == 0) {
      waiting = WaitsForALock(pid);
      if (!waiting) usleep(1000);
    }
    EXPECT_TRUE(waiting) << "the second update did not wait for the first";
    if (!waiting) other.reset();
    ASSERT_TRUE(platform::WriteFileAtomic(index(), RewritePageIndex(before, "FIRST\\MAIN.HTM", "First")));
  }
  if (other) {
    int status = 0;
    ASSERT_EQ(waitpid(*other, &status, 0), *other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(root_.Read("board/pages.lst"),
            "; pages\r\nitem 5 1 \"First\" 0 FIRST\\MAIN.HTM\r\nitem 5 2 \"Second\" 0 SECOND\\MAIN.HTM\r\n");
}

TEST_F(UnDckTest, AnUnreadableIndexIsLeftAsItIs) {
  fs::create_directories(index());  // a directory where the index should be
  Unpack(MakeArchive("site", "S", {{"INDEX.HTM", "x"}}));
  EXPECT_TRUE(fs::is_directory(index()));
  EXPECT_FALSE(root_.Exists("board/index.bak"));
  EXPECT_EQ(root_.Read("board/site/INDEX.HTM"), "x");
}

}  // namespace

namespace {

// What mk-dck packs at home, un-dck unpacks on the board, byte for byte.
TEST(PageArchiveEndToEnd, PackedDirectoryUnpacksToTheSameFiles) {
  TempDir root;
  fs::create_directories(root / "home/pages");
  fs::create_directories(root / "board");
  const std::vector<std::pair<std::string, std::string>> files = {
      {"MAIN.HTM", SampleHtml(50000)}, {"NOTES.TXT", SampleText(20000)}, {"PIC.GIF", SampleRandom(40000)},
      {"DATA.BIN", SampleBinary(30000)}, {"EMPTY.TXT", ""}, {"ZEROS.BIN", std::string(100000, '\0')}};
  for (const auto& [name, data] : files) root.Write("home/pages/" + name, data);
  {
    ScopedCwd cwd(root / "home");
    platform::VirtualClock clock;
    platform::ScopedClock scoped(clock);
    ToolRun packed = RunTool("pages\nMyPage\nAll sorts\n", [](Console& c) { RunPacker(c); });
    ASSERT_NE(packed.output.find("files found: 6"), std::string::npos);
  }
  platform::SetProgramDirectory(root / "board");
  RunTool("", [&](Console& c) { RunUnpacker({root / "home/MyPage.dck", root / "board/pages.lst"}, c); });
  platform::SetProgramDirectory(std::nullopt);
  for (const auto& [name, data] : files) EXPECT_EQ(root.Read("board/MyPage/" + name), data) << name;
  EXPECT_EQ(root.Read("board/pages.lst"), "\r\nitem 5 1 \"All sorts\" 0 MYPAGE\\MAIN.HTM\r\n");
}

}  // namespace
