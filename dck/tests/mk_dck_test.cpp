// mk-dck through its prompts: directory replies, domains, listings, the
// archive it writes and its messages.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "dck/packer.h"
#include "dck/tests/dck_fixtures.h"
#include "platform/host/clock.h"
#include "testing/file_size_limit.h"
#include "testing/temp_dir.h"

using namespace dck;
using namespace dck::testing;
using testing_support::ScopedCwd;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

// Octal 341 is byte 0xE1, the sharp s of CP437. It comes out unchanged here; on a UTF-8 console it
// becomes C3 9F.
const std::string kTitle = "Sitedeck packager v0.1\341\n\n";
// Replies come from a string stream and are not echoed, so each prompt is followed directly by the
// line end printed after its reply.
const std::string kPrompts = "enter directory to pack: (\".\" for current): \ndomain [8]: \nDescription [50]: \n\n";

// Packs the directory pages while work is the current directory, so that the sources and the
// archive stay apart and a test can check that work holds nothing else. Three files are to be
// packed; the subdirectory and its file are there to be passed over.
class MkDckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "work");
    fs::create_directories(root_ / "pages");
    root_.Write("pages/INDEX.HTM", "<html><body>Welcome</body></html>");
    // Random bytes do not shrink, so this entry spans several codec blocks and is large enough to
    // hit the file size limit of the full disk test.
    root_.Write("pages/LOGO.GIF", SampleRandom(30000));
    root_.Write("pages/EMPTY.TXT", "");
    fs::create_directories(root_ / "pages/SUBDIR");
    root_.Write("pages/SUBDIR/SKIP.HTM", "not packed");
  }

  ToolRun Pack(const std::string& replies, bool terminal = false, bool utf8 = false) {
    // The packer creates its archive in the current directory, so the run takes place in work.
    ScopedCwd cwd(root_ / "work");
    return RunTool(
        replies, [](Console& c) { RunPacker(c); }, terminal, utf8);
  }

  // The date in the archive header comes from this clock, which makes archives of different runs
  // comparable byte for byte. It stands before scopedClock_, which refers to it: members are built
  // in this order and destroyed in reverse.
  platform::VirtualClock clock_{{2026, 12, 30}};
  platform::ScopedClock scopedClock_{clock_};
  TempDir root_;
};

TEST_F(MkDckTest, PacksEveryFileOfTheDirectoryIntoTheArchive) {
  // The / binds tighter than the +, so the path is built first and the replies are then appended
  // to it: directory, domain, description, one per line.
  ToolRun run = Pack(root_ / "pages" + "\nMYPAGE\nModem stories and more\n");
  EXPECT_EQ(run.exitCode, 0);
  // The message shows the archive's name in lower case, while the file itself keeps the case of
  // the typed domain.
  EXPECT_EQ(run.output, kTitle + kPrompts +
                            "files found: 3\n\ndck-file written \"mypage.dck\", ready to be uploaded to Sitedeck.\n");
  ASSERT_TRUE(root_.Exists("work/MYPAGE.dck"));
  ReadBack archive = ReadArchive(root_.Read("work/MYPAGE.dck"));
  ASSERT_TRUE(archive.header);
  EXPECT_EQ(archive.header->domain, "MYPAGE");
  EXPECT_EQ(archive.header->description, "Modem stories and more");
  EXPECT_EQ(archive.header->day, 30);
  EXPECT_EQ(archive.header->month, 12);
  EXPECT_EQ(archive.header->year, 2026);
  using File = std::pair<std::string, std::string>;
  // The entries are expected sorted by name, whatever order the file system lists them in, and
  // nothing of SUBDIR may appear.
  EXPECT_EQ(archive.files, (std::vector<File>{{"EMPTY.TXT", ""},
                                              {"INDEX.HTM", "<html><body>Welcome</body></html>"},
                                              {"LOGO.GIF", SampleRandom(30000)}}));
  // Entry 0 is EMPTY.TXT. Empty input encodes to no bytes at all, so its packed size is 0 and the
  // next entry follows at once.
  EXPECT_EQ(archive.sizes[0], 0);
  // The same directory and date give the same bytes.
  std::string first = root_.Read("work/MYPAGE.dck");
  Pack(root_ / "pages" + "\nMYPAGE\nModem stories and more\n");
  EXPECT_EQ(root_.Read("work/MYPAGE.dck"), first);
}

TEST_F(MkDckTest, DirectoryRepliesWithTrailingSeparatorOrDotPackTheSameFiles) {
  Pack(root_ / "pages" + "\nplain\nx\n");
  const std::string expected = root_.Read("work/plain.dck");
  ASSERT_FALSE(expected.empty());
  // On the host a backslash is an ordinary character in a file name, so the second reply finds the
  // directory only if the packer treats it as a separator.
  for (const std::string& reply : {root_ / "pages" + "/", root_ / "pages" + "\\"}) {
    Pack(reply + "\nplain\nx\n");
    EXPECT_EQ(root_.Read("work/plain.dck"), expected) << reply;
  }
  // "." packs the current directory, without the archive being written there.
  for (const char* name : {"INDEX.HTM", "LOGO.GIF", "EMPTY.TXT"})
    fs::copy_file(root_ / ("pages/" + std::string(name)), root_ / ("work/" + std::string(name)));
  // The runs above left plain.dck in work, so a count of 3 shows that the old archive is not
  // packed into the new one.
  ToolRun here = Pack(".\nplain\nx\n");
  EXPECT_NE(here.output.find("files found: 3\n"), std::string::npos);
  // Equal bytes also show that entry names carry no directory part, as the files now come from
  // another place.
  EXPECT_EQ(root_.Read("work/plain.dck"), expected);
}

TEST_F(MkDckTest, RepliesThatEndTheProgram) {
  struct Case {
    const char* what;
    std::string replies;
    // A line end follows a prompt only once a reply was read, so with no reply at all the output
    // stops right behind the prompt.
    std::string tail;  // output after the title
  } cases[] = {
      {"empty directory reply", "\nMYPAGE\nx\n", "enter directory to pack: (\".\" for current): \n"},
      {"no reply at all", "", "enter directory to pack: (\".\" for current): "},
      {"missing directory", root_ / "nowhere" + "\nMYPAGE\nx\n",
       "enter directory to pack: (\".\" for current): \npackdir doesn't exist!\n"},
      {"reserved DOORS", root_ / "pages" + "\nDOORS\nx\n",
       "enter directory to pack: (\".\" for current): \ndomain [8]: \n"},
      {"reserved UPLOAD", root_ / "pages" + "\nUPLOAD\nx\n",
       "enter directory to pack: (\".\" for current): \ndomain [8]: \n"},
      {"reserved DCK", root_ / "pages" + "\nDCK\nx\n",
       "enter directory to pack: (\".\" for current): \ndomain [8]: \n"},
      {"reserved doors in lower case", root_ / "pages" + "\ndoors\nx\n",
       "enter directory to pack: (\".\" for current): \ndomain [8]: \n"},
      {"reserved Upload in mixed case", root_ / "pages" + "\nUpload\nx\n",
       "enter directory to pack: (\".\" for current): \ndomain [8]: \n"},
      {"a domain that names no directory", root_ / "pages" + "\nmy/page\nx\n",
       "enter directory to pack: (\".\" for current): \ndomain [8]: \ninvalid domain!\n"},
      {"a domain of two words", root_ / "pages" + "\nMY PAGE\nx\n",
       "enter directory to pack: (\".\" for current): \ndomain [8]: \ninvalid domain!\n"},
      {"a domain with a quote", root_ / "pages" + "\nmy\"page\nx\n",
       "enter directory to pack: (\".\" for current): \ndomain [8]: \ninvalid domain!\n"},
      {"a hidden name", root_ / "pages" + "\n.page\nx\n",
       "enter directory to pack: (\".\" for current): \ndomain [8]: \ninvalid domain!\n"},
  };
  // The domain is checked before the description is asked for, so no bad domain gets as far as the
  // third prompt. Reserved names end the program silently in any letter case, malformed ones with
  // a message, and both with exit code 0.
  for (const auto& c : cases) {
    ToolRun run = Pack(c.replies);
    EXPECT_EQ(run.exitCode, 0) << c.what;
    EXPECT_EQ(run.output, kTitle + c.tail) << c.what;
  }
  // Checked once after the loop: a file left by any of the cases would show here.
  EXPECT_TRUE(fs::is_empty(root_ / "work"));
}

TEST_F(MkDckTest, DomainsAreCutToEightAndKeepTheirCase) {
  struct Case {
    const char* typed;
    const char* archive;
    // Lower case is for the message alone. VeryLongDomain is cut to VeryLong for the file and
    // shown as verylong.dck.
    const char* shown;
  } cases[] = {{"HomePg", "HomePg.dck", "homepg.dck"},
               {"VeryLongDomain", "VeryLong.dck", "verylong.dck"},
               {"MYPAGE", "MYPAGE.dck", "mypage.dck"}};
  for (const auto& c : cases) {
    ToolRun run = Pack(root_ / "pages" + "\n" + c.typed + "\nx\n");
    EXPECT_NE(run.output.find(std::string("dck-file written \"") + c.shown + "\""), std::string::npos) << c.typed;
    ASSERT_TRUE(root_.Exists(std::string("work/") + c.archive)) << c.typed;
    // The header must hold the cut domain too: 14 typed characters give 8, the 6 of HomePg stay 6.
    EXPECT_EQ(ReadArchive(root_.Read(std::string("work/") + c.archive)).header->domain.size(),
              std::min<std::size_t>(8, strlen(c.typed)));
  }
}

TEST_F(MkDckTest, DirectoriesWithoutFilesWriteNoArchive) {
  fs::create_directories(root_ / "empty");
  fs::create_directories(root_ / "dirs/A");
  fs::create_directories(root_ / "dirs/B");
  // A directory that holds nothing but subdirectories counts as empty. The message comes after all
  // three prompts, so the domain and description are still read.
  for (const std::string& dir : {root_ / "empty", root_ / "dirs"}) {
    ToolRun run = Pack(dir + "\nMYPAGE\nx\n");
    EXPECT_EQ(run.output, kTitle + kPrompts + "no files found!") << dir;
  }
  EXPECT_TRUE(fs::is_empty(root_ / "work"));
}

TEST_F(MkDckTest, NamesTheLayoutCannotCarryAreSkippedWithAMessage) {
  // The name has 21 characters. An entry is 17 bytes, one for the name's length, 12 for the name
  // and 4 for the packed size, so it has no room for more than 12.
  root_.Write("pages/a-long-file-name.html", "too long");
  ToolRun run = Pack(root_ / "pages" + "\nMYPAGE\nx\n");
  EXPECT_NE(run.output.find("- skipping a-long-file-name.html: names are at most 12 characters\nfiles found: 3\n"),
            std::string::npos);
  ReadBack archive = ReadArchive(root_.Read("work/MYPAGE.dck"));
  EXPECT_EQ(archive.files.size(), 3u);  // the count printed is the entries written
}

TEST_F(MkDckTest, FilesOf2GiBOrMoreAreRefused) {
  { std::ofstream big(root_ / "pages/BIG.BIN"); }
  // 0x80000000 is one more than the largest signed 32-bit number, the type of an entry's packed
  // size, and so the smallest size to be refused.
  fs::resize_file(root_ / "pages/BIG.BIN", 0x80000000ull);  // sparse: takes no disk
  ToolRun run = Pack(root_ / "pages" + "\nMYPAGE\nx\n");
  EXPECT_NE(run.output.find("- skipping BIG.BIN: files must be smaller than 2 GiB\nfiles found: 3\n"),
            std::string::npos);
  EXPECT_EQ(ReadArchive(root_.Read("work/MYPAGE.dck")).files.size(), 3u);
}

TEST_F(MkDckTest, ScreenIsClearedOnlyOnATerminalAndCp437ShowsAsUtf8) {
  ToolRun terminal = Pack("", true, true);
  // Finding the text at position 0 with rfind means that the output starts with it: clear the
  // screen, cursor home, then the title.
  EXPECT_EQ(terminal.output.rfind("\033[2J\033[HSitedeck packager v0.1\xC3\x9F\n\n", 0), 0u);
  ToolRun pipe = Pack("");
  EXPECT_EQ(pipe.output.find('\033'), std::string::npos);
}

TEST_F(MkDckTest, Utf8RepliesBecomeCp437InTheArchive) {
  // The two bytes C3 BC become 0x81 and the three bytes E2 96 91 become 0xB0, so each character
  // takes one byte in the header.
  Pack(root_ / "pages" + "\nMYPAGE\nM\xC3\xBCller's \xE2\x96\x91 page\n", false, true);
  EXPECT_EQ(ReadArchive(root_.Read("work/MYPAGE.dck")).header->description, "M\x81ller's \xB0 page");
  // The domain too; the archive's file name stays UTF-8.
  Pack(root_ / "pages" + "\nMyP\xC3\xA4ge\nx\n", false, true);
  ASSERT_TRUE(root_.Exists("work/MyP\xC3\xA4ge.dck"));
  // The g after the escape is no hex digit, so 0x84 ends there and the domain is six bytes long.
  EXPECT_EQ(ReadArchive(root_.Read("work/MyP\xC3\xA4ge.dck")).header->domain, "MyP\x84ge");
}

// An archive of empty entries would unpack into empty pages: without its
// work areas the packer stops, and an archive already there stays as it was.
TEST_F(MkDckTest, WithoutCodecWorkAreasNothingIsWritten) {
  root_.Write("work/MYPAGE.dck", "the archive of last week");
  LzssFailStartupForTesting(true);
  ToolRun run = Pack(root_ / "pages" + "\nMYPAGE\nx\n");
  // The switch outlasts the run, so it is set back before anything is checked; otherwise each
  // later LzssStartup would fail too.
  LzssFailStartupForTesting(false);
  EXPECT_EQ(run.exitCode, 8);  // the run-time error for memory
  // The files are counted before the work areas are asked for, so the count still appears ahead of
  // the error.
  EXPECT_NE(run.output.find("files found: 3\n\nerror: cannot pack \"MYPAGE.dck\": Cannot allocate memory\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(root_.Read("work/MYPAGE.dck"), "the archive of last week");
  // Counts the directory's entries: 1 means the old archive and no temporary file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "work"), fs::directory_iterator()), 1);
}

TEST_F(MkDckTest, AFailedFileOperationStopsWithAnErrorReport) {
  // A directory of that name blocks the archive even for a user whom file permissions would not
  // stop.
  fs::create_directories(root_ / "work/MYPAGE.dck");  // the archive cannot be created
  ToolRun run = Pack(root_ / "pages" + "\nMYPAGE\nx\n");
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.output.find("error: cannot create \"MYPAGE.dck\": Is a directory\n"), std::string::npos);
}

// The archive replaces an old one only once it is whole: a disk that fills up
// while packing leaves the old archive and no part of the new one.
TEST_F(MkDckTest, AnArchiveCutShortByAFullDiskLeavesTheOldOne) {
  root_.Write("work/MYPAGE.dck", "the archive of last week");
  ToolRun run;
  {
    // The header takes 168 bytes, EMPTY.TXT 17, INDEX.HTM at most 17 + 38 and LOGO.GIF's entry 17,
    // so its data starts by byte 257 and runs far past 4096. The block lifts the limit before the
    // second Pack, which needs the room.
    testing_support::ScopedFileSizeLimit full(4096);  // past the header and the small files, inside LOGO.GIF's data
    run = Pack(root_ / "pages" + "\nMYPAGE\nx\n");
  }
  EXPECT_EQ(run.exitCode, 101);  // disk write error
  EXPECT_NE(run.output.find("error: cannot write \"MYPAGE.dck\": File too large\n"), std::string::npos) << run.output;
  EXPECT_EQ(root_.Read("work/MYPAGE.dck"), "the archive of last week");
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "work"), fs::directory_iterator()), 1)
      << "no temporary file left behind";
  // With room again the new archive takes the old one's place.
  EXPECT_EQ(Pack(root_ / "pages" + "\nMYPAGE\nx\n").exitCode, 0);
  EXPECT_EQ(ReadArchive(root_.Read("work/MYPAGE.dck")).files.size(), 3u);
}

}  // namespace
