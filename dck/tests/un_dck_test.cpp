// un-dck: extraction into the page directory, start page, page index,
// archives from strangers that must not reach outside the page directory,
// and failures (cut archives, a full disk, a held lock) that change nothing.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "dck/packer.h"
#include "dck/page_index.h"
#include "dck/tests/dck_fixtures.h"
#include "dck/unpacker.h"
#include "platform/host/clock.h"
#include "platform/host/files.h"
#include "testing/file_size_limit.h"
#include "testing/temp_dir.h"

using namespace dck;
using namespace dck::testing;
using testing_support::ScopedCwd;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

using testing_support::ScopedFileSizeLimit;

// Runs the unpacker in-process on archives built in memory, then compares its exit code, its
// console text and the files it leaves. In the fixture, Unpack writes an archive into up/ and
// hands it to Run, which calls RunUnpacker on a captured console. Without a third argument the
// page goes under the program directory, which is shared state of the whole process, so it is set
// before a test and cleared after it. The failure tests compare complete directory listings, so a
// leftover file fails them as surely as a changed one. The last test stands outside the fixture
// and feeds the packer's own output to the unpacker.
constexpr const char* kTitle = "Sitedeck Unpacker v0.01\341\n";
// Refusals print this line first, and the tests append the detail line where one is expected.
constexpr const char* kNotAnArchive = "- the specified file is not a DCK archive\n";

// A board: the program's directory (board/), an upload area (up/), and a
// directory outside both that no archive may touch (outside/).
class UnDckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "board");
    fs::create_directories(root_ / "up");
    fs::create_directories(root_ / "outside");
    root_.Write("outside/victim.txt", "keep me");
    // The board acts as the program directory here, so runs that name no page directory put their
    // pages under board/.
    platform::SetProgramDirectory(board());
  }
  // The setting outlives the fixture object, so leaving it would point a later test at a directory
  // of this one.
  void TearDown() override { platform::SetProgramDirectory(std::nullopt); }

  std::string board() const { return root_ / "board"; }
  std::string index() const { return root_ / "board/pages.lst"; }

  // Runs un-dck with these arguments; the exit code is what it returns.
  static ToolRun Run(const std::vector<std::string>& args, const UnpackOptions& options = {}, bool utf8 = false) {
    // Stays -1 unless the callback runs, so a run that never reached RunUnpacker cannot look like
    // exit code 0.
    int code = -1;
    ToolRun run = RunTool(
        "", [&](Console& c) { code = RunUnpacker(args, c, options); }, false, utf8);
    run.exitCode = code;
    return run;
  }
  // Both paths go in as absolute names and the page directory is left out, so the page lands under
  // the program directory. The archive stays in up/ afterwards, and a second call with the same
  // name overwrites it.
  ToolRun Unpack(const std::string& archive, const std::string& name = "page.dck", const UnpackOptions& options = {}) {
    root_.Write("up/" + name, archive);
    return Run({root_ / ("up/" + name), index()}, options);
  }

  // What the output says after the "processing archive" line.
  static std::string AfterProcessing(const std::string& output) {
    // Cuts after the newline that ends the line with "processing archive". If the run stopped
    // before printing that line, the whole output comes back, title included, so a comparison then
    // fails with the full text on show.
    auto at = output.find("processing archive");
    return at == std::string::npos ? output : output.substr(output.find('\n', at) + 1);
  }

  // The names in a directory, sorted: leftovers of a failed run show here.
  std::vector<std::string> Names(const std::string& dir) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root_ / dir)) names.push_back(e.path().filename());
    // Directory iteration has no fixed order. The sort is bytewise, so capitals come before small
    // letters: "MyPage" sorts before "index.bak", and the expected lists are written in that
    // order.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Everything under outside/ is as it was made.
  void ExpectOutsideUntouched() {
    std::vector<std::string> names;
    // The listing is recursive, so a file or directory made at any depth shows up as an extra
    // name. One name is expected, so no sorting is needed.
    for (const auto& e : fs::recursive_directory_iterator(root_ / "outside")) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"victim.txt"});
    EXPECT_EQ(root_.Read("outside/victim.txt"), "keep me");
    // These are the places an escaping evil.htm would land: the domain ".." leads from board/ to
    // the root, and "../up" leads to up/.
    EXPECT_FALSE(fs::exists(root_ / "evil.htm"));
    EXPECT_FALSE(fs::exists(root_ / "up/evil.htm"));
  }

  // A page on the board from an earlier upload, and its index.
  static constexpr const char* kOldIndex = "; pages\r\nitem 5 1 \"Old\" 0 SITE\\MAIN.HTM\r\n";
  // The directory is "site" in small letters while the index names SITE, so a new archive for the
  // domain "site" meets an existing page and an existing item.
  void MakeOldPage() {
    fs::create_directories(root_ / "board/site");
    root_.Write("board/site/MAIN.HTM", "old main");
    root_.Write("board/site/OLD.GIF", "old gif");
    root_.Write("board/pages.lst", kOldIndex);
  }
  // Expects neither a lock file nor index.bak in the board, so it fits only failures that come
  // before the index is locked. Tests that fail later, while updating the index, spell out their
  // own listing with pages.lst.lock in it.
  void ExpectOldPageKept(const std::string& what) {
    EXPECT_EQ(Names("board"), (std::vector<std::string>{"pages.lst", "site"})) << what;
    EXPECT_EQ(Names("board/site"), (std::vector<std::string>{"MAIN.HTM", "OLD.GIF"})) << what;
    EXPECT_EQ(root_.Read("board/site/MAIN.HTM"), "old main") << what;
    EXPECT_EQ(root_.Read("board/pages.lst"), kOldIndex) << what;
  }

  TempDir root_;
};

TEST_F(UnDckTest, ExtractsThePageAndEntersItIntoTheIndex) {
  // LOGO.GIF covers data that spans many bytes without a pattern, and EMPTY.TXT an entry without
  // any data, which must still produce a file.
  ToolRun run =
      Unpack(MakeArchive("MyPage", "Modem stories",
                         {{"MAIN.HTM", "<html>main</html>"}, {"LOGO.GIF", SampleRandom(20000)}, {"EMPTY.TXT", ""}}));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(root_.Read("board/MyPage/MAIN.HTM"), "<html>main</html>");
  EXPECT_EQ(root_.Read("board/MyPage/LOGO.GIF"), SampleRandom(20000));
  // Checked apart from the content, so that a missing file cannot be taken for an empty one.
  EXPECT_TRUE(root_.Exists("board/MyPage/EMPTY.TXT"));
  EXPECT_EQ(root_.Read("board/MyPage/EMPTY.TXT"), "");
  const std::string upper = common::UpperAscii(board());
  // Messages show the whole path in capitals while the directory on disk keeps the archive's
  // spelling, MyPage. The lines follow the order of the entries in the archive.
  EXPECT_EQ(run.output, kTitle + ("\376 processing archive " + common::UpperAscii(root_ / "up/page.dck") +
                                  "\n"
                                  "- deflating " +
                                  upper +
                                  "/MYPAGE/MAIN.HTM\n"
                                  "- deflating " +
                                  upper +
                                  "/MYPAGE/LOGO.GIF\n"
                                  "- deflating " +
                                  upper + "/MYPAGE/EMPTY.TXT\n"));
  // There was no index before this run, so the new one starts with an empty line and then holds
  // the first item, numbered 1.
  EXPECT_EQ(root_.Read("board/pages.lst"), "\r\nitem 5 1 \"Modem stories\" 0 MYPAGE\\MAIN.HTM\r\n");
  // The backup is made even when there was no earlier index; it is then an empty file.
  EXPECT_EQ(root_.Read("board/index.bak"), "");
  // The complete listing proves that no working directory or temporary file stays behind. The lock
  // file does stay after a successful run.
  EXPECT_EQ(Names("board"), (std::vector<std::string>{"MyPage", "index.bak", "pages.lst", "pages.lst.lock"}));
}

TEST_F(UnDckTest, UsageAndHelpNameTheProgram) {
  // One argument is too few: the index is required, and only the page directory may be left out.
  ToolRun usage = Run({root_ / "up/page.dck"});
  EXPECT_EQ(usage.output, kTitle + std::string("usage: un-dck ARCHIVE INDEX [PAGEDIR]\n"));
  EXPECT_EQ(usage.exitCode, kUnpackUsage);
  ToolRun help = Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // rfind with start position 0 can match only at the very beginning, so this checks that the help
  // text starts with the title and the usage line.
  EXPECT_EQ(help.output.rfind(kTitle + std::string("usage: un-dck ARCHIVE INDEX [PAGEDIR]\n"), 0), 0u);
  EXPECT_NE(help.output.find("Exit codes: 0 done, 1 upload refused, 2 usage, 3 page not unpacked"), std::string::npos);
  // The title ends in byte 0xE1 (octal 341), the sharp s in code page 437. A plain console gets
  // that byte as it is, and a UTF-8 console gets the two bytes C3 9F.
  ToolRun utf8 = Run({}, {}, true);
  EXPECT_EQ(utf8.output, "Sitedeck Unpacker v0.01\xC3\x9F\nusage: un-dck ARCHIVE INDEX [PAGEDIR]\n");
}

TEST_F(UnDckTest, APageDirectoryGivenOnTheCommandLineTakesThePage) {
  fs::create_directories(root_ / "pages");
  root_.Write("up/page.dck", MakeArchive("site", "S", {{"MAIN.HTM", "x"}}));
  ToolRun run = Run({root_ / "up/page.dck", index(), root_ / "pages"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(root_.Read("pages/site/MAIN.HTM"), "x");
  EXPECT_NE(run.output.find("- deflating " + common::UpperAscii(root_ / "pages") + "/SITE/MAIN.HTM\n"),
            std::string::npos);
  // Only the page moves to the other directory. The index, its backup and its lock stay together
  // where the index argument points.
  EXPECT_EQ(Names("board"), (std::vector<std::string>{"index.bak", "pages.lst", "pages.lst.lock"}));
}

// An installed un-dck (the programs in bin/, their data in share/bbspack/)
// needs the page directory: the default beside the program would be /usr/bin.
TEST_F(UnDckTest, AnInstalledUnDckNeedsThePageDirectory) {
  fs::create_directories(root_ / "usr/bin");
  fs::create_directories(root_ / "usr/share/bbspack");
  platform::SetProgramDirectory(root_ / "usr/bin");
  root_.Write("up/page.dck", MakeArchive("site", "S", {{"MAIN.HTM", "x"}}));
  // No third argument, so the run has to stop at the usage message before it creates anything
  // beside the program or touches the index.
  ToolRun run = Run({root_ / "up/page.dck", index()});
  EXPECT_EQ(run.exitCode, kUnpackUsage);
  EXPECT_EQ(run.output,
            kTitle + std::string("usage: un-dck ARCHIVE INDEX [PAGEDIR]\n"
                                 "- give the page directory: an installed un-dck keeps no pages beside itself\n"));
  EXPECT_TRUE(fs::is_empty(root_ / "usr/bin"));
  EXPECT_FALSE(root_.Exists("board/pages.lst"));
  // The same installation works once the directory is named, which shows that the refusal above
  // came from the missing argument and not from the archive.
  ToolRun given = Run({root_ / "up/page.dck", index(), board()});
  EXPECT_EQ(given.exitCode, 0);
  EXPECT_EQ(root_.Read("board/site/MAIN.HTM"), "x");
}

TEST_F(UnDckTest, StartPageIsMainWhenPresentElseIndex) {
  struct Case {
    const char* file;
    const char* startPage;
  } cases[] = {{"MAIN.HTM", "SITE\\MAIN.HTM"},
               {"main.htm", "SITE\\MAIN.HTM"},
               {"INDEX.HTM", "SITE\\INDEX.HTM"},
               {"OTHER.HTM", "SITE\\INDEX.HTM"}};
  for (const auto& c : cases) {
    // Without an index each round starts from nothing, so the item is always number 1 and the text
    // differs only in the start page.
    fs::remove(index());
    Unpack(MakeArchive("site", "S", {{c.file, "x"}}));
    EXPECT_EQ(root_.Read("board/pages.lst"), std::string("\r\nitem 5 1 \"S\" 0 ") + c.startPage + "\r\n") << c.file;
  }
  // A directory named MAIN.HTM (kept from before: subdirectories stay) is no start file.
  fs::remove(index());
  // The loop has left a page in board/site; this adds a directory whose name would win over
  // INDEX.HTM if only the name were looked at and not the kind of entry.
  fs::create_directories(root_ / "board/site/MAIN.HTM");
  Unpack(MakeArchive("site", "S", {{"INDEX.HTM", "x"}}));
  EXPECT_EQ(root_.Read("board/pages.lst"), "\r\nitem 5 1 \"S\" 0 SITE\\INDEX.HTM\r\n");
}

TEST_F(UnDckTest, TheNewPageReplacesTheOldFilesAndKeepsSubdirectoriesAndLinks) {
  fs::create_directories(root_ / "board/site/sub");
  root_.Write("board/site/OLD.HTM", "old");
  root_.Write("board/site/sub/KEEP.HTM", "kept");
  // The link points outside and has no counterpart in the new archive, so it must stay a link, and
  // its target must not be written or removed.
  fs::create_symlink(root_ / "outside/victim.txt", root_ / "board/site/link");
  // With the usual umask of 022 a newly made directory would get 0755, so 0750 shows whether the
  // old directory's mode carries over to the new page.
  fs::permissions(root_ / "board/site", fs::perms(0750));
  ToolRun run = Unpack(MakeArchive("site", "S", {{"NEW.HTM", "new"}}));
  EXPECT_EQ(run.exitCode, 0);
  // OLD.HTM is gone because the old page's plain files give way to the new ones, while the
  // subdirectory and the link survive.
  EXPECT_EQ(Names("board/site"), (std::vector<std::string>{"NEW.HTM", "link", "sub"}));
  EXPECT_EQ(root_.Read("board/site/sub/KEEP.HTM"), "kept");
  EXPECT_TRUE(fs::is_symlink(root_ / "board/site/link"));
  EXPECT_EQ(root_.Read("board/site/NEW.HTM"), "new");
  EXPECT_EQ(fs::status(root_ / "board/site").permissions(), fs::perms(0750));
  EXPECT_EQ(Names("board"), (std::vector<std::string>{"index.bak", "pages.lst", "pages.lst.lock", "site"}));
  ExpectOutsideUntouched();
}

TEST_F(UnDckTest, ALinkStandingInThePageDirectoryIsReplacedNotWrittenThrough) {
  fs::create_directories(root_ / "board/site");
  // Writing by opening this name would follow the link and overwrite victim.txt, so the unpacker
  // has to put a new file in place of the link.
  fs::create_symlink(root_ / "outside/victim.txt", root_ / "board/site/INDEX.HTM");
  fs::create_symlink(root_ / "outside/new.txt", root_ / "board/site/NEW.HTM");  // dangling: would create outside
  Unpack(MakeArchive("site", "S", {{"INDEX.HTM", "page"}, {"NEW.HTM", "more"}}));
  // Reading INDEX.HTM would give "page" in both cases, written through the link or not. Only the
  // link check, together with the look at outside/, tells them apart.
  EXPECT_FALSE(fs::is_symlink(root_ / "board/site/INDEX.HTM"));
  EXPECT_EQ(root_.Read("board/site/INDEX.HTM"), "page");
  EXPECT_EQ(root_.Read("board/site/NEW.HTM"), "more");
  ExpectOutsideUntouched();
}

TEST_F(UnDckTest, APageDirectoryThatIsALinkIsRefused) {
  // If this link were followed, evil.htm would appear in outside/ and victim.txt would be
  // overwritten, since the archive holds a file of that very name.
  fs::create_directory_symlink(root_ / "outside", root_ / "board/site");
  root_.Write("board/pages.lst", "; old\r\n");
  ToolRun run = Unpack(MakeArchive("site", "S", {{"evil.htm", "x"}, {"victim.txt", "overwritten"}}));
  EXPECT_EQ(AfterProcessing(run.output),
            "- " + common::UpperAscii(board()) + "/SITE is a symbolic link, not a page directory; nothing changed\n");
  EXPECT_EQ(run.exitCode, kUnpackNotExtracted);
  ExpectOutsideUntouched();
  EXPECT_EQ(root_.Read("board/pages.lst"), "; old\r\n");
  // The link itself is still there, and there is no lock file: the run ends before it locks the
  // index.
  EXPECT_EQ(Names("board"), (std::vector<std::string>{"pages.lst", "site"}));
}

TEST_F(UnDckTest, DomainsThatAreNotPlainNamesAreRefused) {
  root_.Write("board/pages.lst", "; old\r\n");
  const std::string domains[] = {"..",
                                 ".",
                                 "",
                                 "a/b",
                                 "../up",
                                 "..\\x",
                                 "c:x",
                                 "/tmp",
                                 "MY PAGE",
                                 "MY\rPAGE",
                                 "a\"b",
                                 "a..b",
                                 ".ssh",
                                 "x*",
                                 "a\tb",
                                 "p\xFFq",
                                 std::string("..\0x", 4)};
  for (const auto& domain : domains) {
    // The entry is a good one, so the domain alone decides the result.
    ToolRun run = Unpack(RawHeader(domain) + Entry("evil.htm", "x"));
    std::string shown = domain;  // control characters show as "?" on a plain console
    // The cast matters for the domain with byte 0xFF: where char is signed that byte is -1, which
    // is below 0x20, and the expected text would wrongly show a question mark for it.
    for (char& c : shown) c = static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    EXPECT_EQ(AfterProcessing(run.output), kNotAnArchive + ("- the domain \"" + shown + "\" is not a plain name\n"))
        << domain;
    EXPECT_EQ(run.exitCode, kUnpackRefused) << domain;
  }
  ExpectOutsideUntouched();
  // Checked once after the loop: a directory or lock file left by any of the domains would still
  // be here.
  EXPECT_EQ(Names("board"), std::vector<std::string>{"pages.lst"});
  EXPECT_EQ(root_.Read("board/pages.lst"), "; old\r\n");
}

TEST_F(UnDckTest, TheDoorsOwnDirectoriesAreNeverPages) {
  struct Case {
    const char* domain;
    const char* keep;         // a file of the door's that must stay
    const char* indexPath;    // under board/
    const char* programDir;   // under board/, "" for board itself
    const char* archivePath;  // under root
  } cases[] = {
      {"UPLOAD", "UPLOAD/other.dck", "pages.lst", "", "up/page.dck"},
      {"upload", "UPLOAD/other.dck", "pages.lst", "", "up/page.dck"},
      {"Doors", "DOORS/keyfray", "pages.lst", "", "up/page.dck"},
      {"dck", "DCK/pending.dck", "pages.lst", "", "up/page.dck"},
      {"data", "Data/pages/old.txt", "Data/pages/pages.lst", "", "up/page.dck"},       // the index lies below it
      {"BIN", "bin/un-dck", "pages.lst", "bin", "up/page.dck"},                        // un-dck's own directory
      {"incoming", "INCOMING/other.dck", "pages.lst", "", "board/INCOMING/page.dck"},  // the upload's own
  };
  for (const auto& c : cases) {
    // Starts each row from an empty board, so a directory reserved for one row cannot affect the
    // next.
    fs::remove_all(root_ / "board");
    fs::create_directories(root_ / "board");
    const std::string keep = std::string("board/") + c.keep;
    fs::create_directories(fs::path(root_ / keep).parent_path());
    root_.Write(keep, "the door's");
    const std::string indexPath = root_ / (std::string("board/") + c.indexPath);
    root_.Write(std::string("board/") + c.indexPath, "; old\r\n");
    // With an empty programDir this is the board itself; in the BIN row it is board/bin, so the
    // domain names the directory that the program runs from.
    platform::SetProgramDirectory(root_ / (std::string("board/") + c.programDir));
    fs::create_directories(fs::path(root_ / c.archivePath).parent_path());
    root_.Write(c.archivePath, MakeArchive(c.domain, "evil", {{"MAIN.HTM", "x"}}));
    // The page directory is given each time because the BIN row moves the default to board/bin,
    // where the domain BIN would no longer meet the directory it is meant to clash with.
    ToolRun run = Run({root_ / c.archivePath, indexPath, board()});
    EXPECT_EQ(AfterProcessing(run.output), kNotAnArchive + (std::string("- the domain \"") + c.domain +
                                                            "\" names one of the door's own directories\n"))
        << c.domain;
    EXPECT_EQ(run.exitCode, kUnpackRefused) << c.domain;
    // A page taking over this directory would replace its plain files, so the survival of this
    // file shows that the page was never put in place.
    EXPECT_EQ(root_.Read(keep), "the door's") << c.domain;
    EXPECT_EQ(root_.Read(std::string("board/") + c.indexPath), "; old\r\n") << c.domain;
    EXPECT_TRUE(root_.Exists(c.archivePath)) << c.domain;
  }
}

TEST_F(UnDckTest, TheDoorsOwnFilesAreNeverPages) {
  // The name is reserved because the index will go there, even though no such file exists. The
  // domain IDX also differs from it in letter case.
  const std::string indexPath = root_ / "board/Idx";  // not made yet
  struct Case {
    const char* domain;
    const char* archive;
  } cases[] = {{"IDX", "up/page.dck"}, {"UP.DCK", "board/up.dck"}};  // (index.bak is longer than a domain)
  for (const auto& c : cases) {
    root_.Write(c.archive, MakeArchive(c.domain, "evil", {{"MAIN.HTM", "x"}}));
    ToolRun run = Run({root_ / c.archive, indexPath});
    EXPECT_EQ(AfterProcessing(run.output),
              kNotAnArchive + (std::string("- the domain \"") + c.domain + "\" names one of the door's own files\n"))
        << c.domain;
    EXPECT_EQ(run.exitCode, kUnpackRefused) << c.domain;
  }
  // Only the archive written by the second row is left. Neither run created the index, a lock or a
  // page directory.
  EXPECT_EQ(Names("board"), std::vector<std::string>{"up.dck"});
}

TEST_F(UnDckTest, EntriesThatAreNotPlainNamesAreSkippedWithAMessage) {
  // An unusable name costs only its own entry. GOOD.HTM comes last, so it is reached only if the
  // data of each skipped entry is stepped over correctly.
  std::string archive = RawHeader("site") + Entry("../evil.htm", "x") + Entry("..", "x") + Entry("a/b", "x") +
                        Entry("..\\evil.htm", "x") + Entry(std::string("ok\0/x", 5), "x") + Entry("a\r\nb", "x") +
                        Entry("GOOD.HTM", "good");
  // The page still counts as unpacked, with exit code 0, because one good file is left. A page
  // with nothing but skipped entries is refused in AFailedUploadKeepsTheOldPageAndIndex.
  ToolRun run = Unpack(archive);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(AfterProcessing(run.output),
            "- skipping \"../evil.htm\": not a plain file name\n"
            "- skipping \"..\": not a plain file name\n"
            "- skipping \"a/b\": not a plain file name\n"
            "- skipping \"..\\evil.htm\": not a plain file name\n"
            "- skipping \"ok?/x\": not a plain file name\n"
            "- skipping \"a??b\": not a plain file name\n"
            "- deflating " +
                common::UpperAscii(board()) + "/SITE/GOOD.HTM\n");
  EXPECT_EQ(Names("board/site"), std::vector<std::string>{"GOOD.HTM"});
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
    EXPECT_EQ(AfterProcessing(run.output), kNotAnArchive) << c.what;
    EXPECT_EQ(run.exitCode, kUnpackRefused) << c.what;
  }
  ToolRun missing = Run({root_ / "up/none.dck", index()});
  // The loop above left up/page.dck behind, and this asks for it in capitals. The file is found
  // without regard to letter case, so the run gets as far as "processing archive".
  ToolRun otherCase = Run({root_ / "up/PAGE.DCK", index()});
  EXPECT_NE(otherCase.output.find("processing archive"), std::string::npos);  // page.dck, named in capitals
  // A missing source stops the run before the "processing archive" line, so the output is the
  // title and this one message.
  EXPECT_EQ(missing.output, kTitle + std::string("Source file not found\n"));
  EXPECT_EQ(missing.exitCode, kUnpackRefused);
  fs::create_directories(root_ / "up/dir.dck");  // a directory is no file to open
  ToolRun directory = Run({root_ / "up/dir.dck", index()});
  EXPECT_EQ(directory.output, kTitle + std::string("Source file not found\n"));
  EXPECT_EQ(root_.Read("board/pages.lst"), "; old\r\n");
  EXPECT_EQ(Names("board"), std::vector<std::string>{"pages.lst"});
}

// An upload that fails anywhere leaves the page and the index as they were
// and says what failed in one line.
TEST_F(UnDckTest, AFailedUploadKeepsTheOldPageAndIndex) {
  const std::string whole =
      MakeArchive("site", "New", {{"MAIN.HTM", SampleText(6000)}, {"NEW.GIF", SampleRandom(3000)}});
  std::string negative = RawHeader("site") + Entry("MAIN.HTM", "x");
  // Four bytes of 0xFF are -1 as a signed 32-bit number. They overwrite the size of the first
  // entry, at offset 181, and leave the rest of the archive as it was.
  negative.replace(168 + 13, 4, "\xFF\xFF\xFF\xFF");
  struct Case {
    const char* what;
    std::string archive;
    std::string said;
  } cases[] = {
      {"cut after 180 bytes", whole.substr(0, 180), "- the archive is cut short inside an entry; nothing changed\n"},
      {"cut inside the data", whole.substr(0, whole.size() - 100),
       "- deflating " + common::UpperAscii(board()) +
           "/SITE/MAIN.HTM\n"
           "- the archive is cut short inside NEW.GIF; nothing changed\n"},
      {"cut inside the first file", whole.substr(0, 400),
       "- the archive is cut short inside MAIN.HTM; nothing changed\n"},
      {"a negative size", negative, "- the archive is damaged: MAIN.HTM has a negative size; nothing changed\n"},
      {"no files", RawHeader("site"), "- the archive holds no files to unpack; nothing changed\n"},
      {"only skipped entries", RawHeader("site") + Entry("../x", "x"),
       "- skipping \"../x\": not a plain file name\n- the archive holds no files to unpack; nothing changed\n"},
  };
  for (const auto& c : cases) {
    // The board is rebuilt for each archive, so damage from one row cannot hide in, or spill into,
    // the next.
    fs::remove_all(root_ / "board");
    fs::create_directories(root_ / "board");
    MakeOldPage();
    ToolRun run = Unpack(c.archive);
    EXPECT_EQ(AfterProcessing(run.output), c.said) << c.what;
    EXPECT_EQ(run.exitCode, kUnpackRefused) << c.what;
    ExpectOldPageKept(c.what);
  }
}

TEST_F(UnDckTest, AFullDiskWhileExtractingKeepsTheOldPage) {
  MakeOldPage();
  // Written before the limit is set, because the limit applies to this process and an archive with
  // 200000 random bytes would not fit under it either.
  root_.Write("up/page.dck", MakeArchive("site", "New", {{"MAIN.HTM", "new"}, {"BIG.BIN", SampleRandom(200000)}}));
  ToolRun run;
  {
    // MAIN.HTM with its 3 bytes fits under 65536 and BIG.BIN with 200000 does not, so the failure
    // comes after one file has already been unpacked. The inner block lifts the limit before the
    // checks and later writes.
    ScopedFileSizeLimit limit(64 * 1024);
    run = Run({root_ / "up/page.dck", index()});
  }
  EXPECT_EQ(AfterProcessing(run.output), "- deflating " + common::UpperAscii(board()) +
                                             "/SITE/MAIN.HTM\n- cannot write " + common::UpperAscii(board()) +
                                             "/SITE/BIG.BIN: File too large; nothing changed\n");
  EXPECT_EQ(run.exitCode, kUnpackNotExtracted);
  ExpectOldPageKept("full disk");

  // The page fits, the index backup does not: the new page goes again.
  std::string bigIndex;  // without the page's item, so the new index is longer
  // 500 lines of 13 bytes make an index of 6500 bytes.
  for (int i = 0; i < 500; ++i) bigIndex += "; a comment\r\n";
  root_.Write("board/pages.lst", bigIndex);
  root_.Write("up/page.dck", MakeArchive("site", "New", {{"MAIN.HTM", "new"}}));
  {
    // 4096 leaves room for the tiny page but not for a backup of the 6500-byte index. The failure
    // therefore comes after unpacking, when the new page has to be taken back.
    ScopedFileSizeLimit limit(4096);
    run = Run({root_ / "up/page.dck", index()});
  }
  EXPECT_EQ(AfterProcessing(run.output), "- deflating " + common::UpperAscii(board()) +
                                             "/SITE/MAIN.HTM\n- cannot write the index backup " + board() +
                                             "/index.bak: File too large; nothing changed\n");
  EXPECT_EQ(run.exitCode, kUnpackIndexFailed);
  // No index.bak, not even a partial one. The lock file remains, since by then the index had been
  // locked, which is why ExpectOldPageKept does not fit here.
  EXPECT_EQ(Names("board"), (std::vector<std::string>{"pages.lst", "pages.lst.lock", "site"}));
  EXPECT_EQ(Names("board/site"), (std::vector<std::string>{"MAIN.HTM", "OLD.GIF"}));
  EXPECT_EQ(root_.Read("board/site/MAIN.HTM"), "old main");
  EXPECT_EQ(root_.Read("board/pages.lst"), bigIndex);

  // The backup fits, the longer new index does not.
  {
    // The limit is 6510 bytes. The backup needs 6500 and fits; the new index adds a 32-byte item
    // line, comes to 6532 and does not.
    ScopedFileSizeLimit limit(bigIndex.size() + 10);
    run = Run({root_ / "up/page.dck", index()});
  }
  EXPECT_NE(run.output.find("- cannot write the page index " + index() + ": File too large; nothing changed\n"),
            std::string::npos);
  EXPECT_EQ(run.exitCode, kUnpackIndexFailed);
  EXPECT_EQ(root_.Read("board/site/MAIN.HTM"), "old main");
  EXPECT_EQ(root_.Read("board/pages.lst"), bigIndex);
  // This time index.bak stays, because the backup was complete before the write of the index
  // failed.
  EXPECT_EQ(Names("board"), (std::vector<std::string>{"index.bak", "pages.lst", "pages.lst.lock", "site"}));
}

// Runs body in a child process that has a tmpfs of its own mounted at dir
// (gone with the child). "" when body found nothing wrong; nullopt when
// this system allows no such mount (no root, no user namespaces).
std::optional<std::string> WithOwnTmpfs(const std::string& dir, const char* options,
                                        const std::function<std::string()>& body) {
  // The mount exists only in the child, so the parent could not look at the files afterwards. The
  // body makes its checks in the child, and its findings come back through this pipe as text.
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  pid_t pid = fork();
  if (pid < 0) return "no fork";
  if (pid == 0) {
    close(fds[0]);
    auto put = [](const char* path, const std::string& text) {
      std::ofstream out(path);
      out << text;
      // Flushing here brings out a write error that the stream's buffer would otherwise hold back;
      // the kernel refuses a bad mapping at the write and not at the open.
      return static_cast<bool>(out.flush());
    };
    // Read before unshare: inside a new user namespace without a mapping these calls return the
    // overflow id and not the caller's own.
    const std::string uid = std::to_string(getuid()), gid = std::to_string(getgid());
    // A mount namespace alone is enough with root's rights. Otherwise a user namespace is added in
    // which the caller becomes root: for uid 1000 the map reads "0 1000 1", one id, 0 inside for
    // 1000 outside. For an unprivileged caller the kernel accepts gid_map only after setgroups is
    // denied, so that write has to come first.
    bool ok = unshare(CLONE_NEWNS) == 0 ||
              (unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && put("/proc/self/setgroups", "deny") &&
               put("/proc/self/uid_map", "0 " + uid + " 1") && put("/proc/self/gid_map", "0 " + gid + " 1"));
    // Mounts may be shared between namespaces. Making the whole tree private first keeps the tmpfs
    // from spreading into the parent's view of the directory.
    ok = ok && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("tmpfs", dir.c_str(), "tmpfs", 0, options) == 0;
    // 77 is the code the parent turns into nullopt. The child leaves with _exit, so it runs no
    // destructors and no test framework cleanup, and the temporary directory that the parent still
    // uses is not removed.
    if (!ok) _exit(77);
    const std::string result = body();
    ssize_t written = write(fds[1], result.data(), result.size());
    _exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
  }
  // The parent must drop its copy of the write end, or the read loop below would never see the end
  // of the data once the child is gone.
  close(fds[1]);
  std::string result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) result.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  // Waiting comes after the pipe is drained. The other way round, a child with more text than the
  // pipe holds would block in write while the parent blocked here.
  waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return std::nullopt;
  // Covers a child killed by a signal, as well as one that could not write its whole result.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed: " + result;
  return result;
}

// The real thing: a board on a small disk that fills up, and one mounted read-only.
TEST_F(UnDckTest, AFullOrReadOnlyBoardKeepsTheOldPage) {
  // One MiB of random data cannot fit on the 256 KiB disk used below. Both archives lie in up/,
  // outside the mount, so the child can still read them.
  root_.Write("up/big.dck", MakeArchive("site", "New", {{"MAIN.HTM", "new"}, {"BIG.BIN", SampleRandom(1 << 20)}}));
  root_.Write("up/small.dck", MakeArchive("site", "New", {{"MAIN.HTM", "new"}}));
  // Returns the body for WithOwnTmpfs. It collects problems as text and not with EXPECT, because a
  // failed expectation in the child would be lost to the parent's test result.
  auto check = [&](bool readOnly, const std::string& archive, const std::string& reason) {
    // The three parameters are copied, since they end when check returns while the body runs
    // later. The fixture outlives the body, so using it through this is fine.
    return [&, readOnly, archive, reason]() -> std::string {
      // The old page is made here and not before the fork, because the fresh tmpfs hides whatever
      // was in the board. It also has to come before the remount, after which nothing can be
      // written.
      MakeOldPage();
      if (readOnly && mount("tmpfs", board().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return "no remount";
      ToolRun run = Run({root_ / archive, index()});
      std::string problems;
      if (run.exitCode != kUnpackNotExtracted) problems += "exit code " + std::to_string(run.exitCode) + "; ";
      const std::string said = AfterProcessing(run.output);
      if (said.find(reason + "; nothing changed\n") == std::string::npos) problems += "said: " + said;
      // Neither lock file nor backup may appear: both failures happen while the page is being
      // unpacked, before the index is touched.
      if (Names("board") != std::vector<std::string>{"pages.lst", "site"}) problems += "leftovers in the board; ";
      if (Names("board/site") != std::vector<std::string>{"MAIN.HTM", "OLD.GIF"}) problems += "the old page changed; ";
      if (root_.Read("board/site/MAIN.HTM") != "old main") problems += "the old start page changed; ";
      if (root_.Read("board/pages.lst") != kOldIndex) problems += "the index changed; ";
      return problems;
    };
  };
  auto full = WithOwnTmpfs(board(), "size=256k", check(false, "up/big.dck", ": No space left on device"));
  if (!full) GTEST_SKIP() << "no tmpfs of our own on this system (the file-size limit test covers a full disk)";
  EXPECT_EQ(*full, "") << "full disk";
  auto readOnly = WithOwnTmpfs(board(), "size=256k", check(true, "up/small.dck", ": Read-only file system"));
  // The first call has shown that this system allows the mount, so a nullopt now is a failure and
  // no reason to skip.
  ASSERT_TRUE(readOnly);
  EXPECT_EQ(*readOnly, "") << "read-only board";
}

TEST_F(UnDckTest, OnePagePerDomainWhateverItsLetterCase) {
  Unpack(MakeArchive("MyPage", "Mine", {{"MAIN.HTM", "first"}, {"STALE.HTM", "stale"}}));
  // The second upload spells the domain differently and holds two names that differ only in case.
  // It must find the existing directory MyPage, and the later entry must win over the earlier one.
  ToolRun run = Unpack(MakeArchive("MYPAGE", "Mine", {{"MAIN.HTM", "second"}, {"main.htm", "third"}}));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(Names("board"), (std::vector<std::string>{"MyPage", "index.bak", "pages.lst", "pages.lst.lock"}));
  // STALE.HTM is gone with the old page, and MAIN.HTM gave way to main.htm, so a single file is
  // left in the spelling of the last entry.
  EXPECT_EQ(Names("board/MyPage"), std::vector<std::string>{"main.htm"})
      << "a later name in another case replaces the file";
  EXPECT_EQ(root_.Read("board/MyPage/main.htm"), "third");
  // The index holds the domain in capitals, so both uploads lead to the same item and no second
  // line is added.
  EXPECT_EQ(root_.Read("board/pages.lst"), "\r\nitem 5 1 \"Mine\" 0 MYPAGE\\MAIN.HTM\r\n");
}

TEST_F(UnDckTest, Cp437NamesBecomeUtf8FileNamesAndShowAsTheyAre) {
  // In code page 437 byte 0x84 is a small a umlaut and 0x94 a small o umlaut. On disk they become
  // the UTF-8 pairs C3 A4 and C3 B6.
  root_.Write("up/page.dck", MakeArchive("MyP\x84ge", "Mine", {{"MAIN.HTM", "a"}, {"\x94L.HTM", "b"}}));
  ToolRun run = Run({root_ / "up/page.dck", index()}, {}, true);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(Names("board/MyP\xC3\xA4ge"), (std::vector<std::string>{"MAIN.HTM", "\xC3\xB6L.HTM"}));
  // Only ASCII letters are put in capitals in the message, so the umlaut stays small there.
  const std::string shown = common::UpperAscii(board()) + "/MYP\xC3\xA4GE/";
  EXPECT_EQ(AfterProcessing(run.output), "- deflating " + shown + "MAIN.HTM\n- deflating " + shown + "\xC3\xB6L.HTM\n");
  // The same domain with a capital A umlaut is the same page.
  root_.Write("up/page.dck", MakeArchive("MYP\x8EGE", "Mine", {{"MAIN.HTM", "c"}}));
  EXPECT_EQ(Run({root_ / "up/page.dck", index()}).exitCode, 0);
  EXPECT_EQ(Names("board/MyP\xC3\xA4ge"), std::vector<std::string>{"MAIN.HTM"});
  EXPECT_EQ(root_.Read("board/MyP\xC3\xA4ge/MAIN.HTM"), "c");
  // The index keeps the code page 437 byte, here 0x8E, and does not take the UTF-8 form used for
  // the directory. One item in it shows that the second upload replaced the first one's.
  EXPECT_EQ(root_.Read("board/pages.lst"), "\r\nitem 5 1 \"Mine\" 0 MYP\x8EGE\\MAIN.HTM\r\n");
}

TEST_F(UnDckTest, TheCaptionIsWhatTheDoorParsesBack) {
  root_.Write("board/pages.lst", "; pages\r\n");
  // Taken as it stands, this caption would end the item's line and start a forged second item with
  // a path of its own.
  const std::string archive = MakeArchive("site", "x\r\nitem 1 1 \"pwn\" 0 ..\\..\\etc\\passwd", {{"MAIN.HTM", "x"}});
  Unpack(archive);
  // The CR, the LF and each quotation mark have become one space apiece, so x is followed by two
  // spaces and the text stays inside one quoted caption on one line.
  const std::string expected = "; pages\r\nitem 5 1 \"x  item 1 1  pwn  0 ..\\..\\etc\\passwd\" 0 SITE\\MAIN.HTM\r\n";
  EXPECT_EQ(root_.Read("board/pages.lst"), expected);
  // The cleaned caption must still lead back to the same item; otherwise each upload would add
  // another line.
  Unpack(archive);
  EXPECT_EQ(root_.Read("board/pages.lst"), expected) << "the re-upload rewrites its own item";
}

TEST_F(UnDckTest, LinkedBackupAndLockFilesAreReplacedNotFollowed) {
  root_.Write("board/pages.lst", "; pages\r\n");
  fs::create_symlink(root_ / "outside/victim.txt", root_ / "board/index.bak");
  fs::create_symlink(root_ / "outside/lock", root_ / "board/pages.lst.lock");  // dangling: would create outside
  ToolRun run = Unpack(MakeArchive("site", "S", {{"MAIN.HTM", "x"}}));
  EXPECT_EQ(run.exitCode, 0);
  ExpectOutsideUntouched();
  EXPECT_FALSE(fs::is_symlink(root_ / "board/index.bak"));
  // The backup holds the index from before the run, as a file of its own in place of the link.
  EXPECT_EQ(root_.Read("board/index.bak"), "; pages\r\n");
  EXPECT_FALSE(fs::is_symlink(root_ / "board/pages.lst.lock"));
  // is_regular_file follows links, so it is paired with the link check above; together they show a
  // real lock file at this name.
  EXPECT_TRUE(fs::is_regular_file(root_ / "board/pages.lst.lock"));
}

// The failures that used to pass without a word.
TEST_F(UnDckTest, EveryFailureIsSaidInOneLine) {
  const std::string upper = common::UpperAscii(board());
  struct Case {
    const char* what;
    std::function<void()> prepare;
    // Rows with their own arguments need the page directory as a third one; the others use the
    // default.
    std::vector<std::string> args;  // empty: the archive and the index
    int exitCode;
    std::string said;
  } cases[] = {
      {"an index that is a directory",
       [&] { fs::create_directories(index()); },
       {},
       kUnpackIndexFailed,
       "- cannot read the page index " + index() + ": Is a directory; nothing changed\n"},
      {"a page directory name taken by a file",
       [&] { root_.Write("board/SITE", "a file"); },
       {},
       kUnpackNotExtracted,
       "- " + upper + "/SITE is taken by a file that is not a directory; nothing changed\n"},
      {"a page directory that is not there",
       [] {},
       {root_ / "up/page.dck", index(), root_ / "nowhere"},
       kUnpackNotExtracted,
       "- cannot open the page directory " + root_ / "nowhere" + ": No such file or directory; nothing changed\n"},
      {"an index backup that is a directory",
       [&] { fs::create_directories(root_ / "board/index.bak"); },
       {},
       kUnpackIndexFailed,
       "- deflating " + upper + "/SITE/MAIN.HTM\n- cannot write the index backup " + board() +
           "/index.bak: Is a directory; nothing changed\n"},
  };
  for (const auto& c : cases) {
    fs::remove_all(root_ / "board");
    fs::create_directories(root_ / "board");
    c.prepare();
    // Taken after prepare, so the obstacle it puts in the way counts as part of the starting
    // state.
    const auto before = Names("board");
    root_.Write("up/page.dck", MakeArchive("site", "S", {{"MAIN.HTM", "x"}}));
    ToolRun run = Run(c.args.empty() ? std::vector<std::string>{root_ / "up/page.dck", index()} : c.args);
    EXPECT_EQ(AfterProcessing(run.output), c.said) << c.what;
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what;
    auto after = Names("board");
    // Whether a lock file exists depends on how far the run came, so it is left out of the
    // comparison. Everything else must match.
    std::erase(after, "pages.lst.lock");  // the lock file may stay
    EXPECT_EQ(after, before) << c.what;
  }
}

TEST_F(UnDckTest, RunningTwiceRewritesTheSameItemAndKeepsTheLastIndexAsBackup) {
  root_.Write("board/pages.lst", "; pages\r\nitem 5 1 \"Other\" 0 OTHER\\MAIN.HTM\r\n");
  std::string archive = MakeArchive("mine", "Mine", {{"MAIN.HTM", "x"}});
  Unpack(archive);
  std::string first = root_.Read("board/pages.lst");
  // The index already has item 5 1, so the new page gets the next number, 5 2, and the other item
  // is left as it was.
  EXPECT_EQ(first, "; pages\r\nitem 5 1 \"Other\" 0 OTHER\\MAIN.HTM\r\nitem 5 2 \"Mine\" 0 MINE\\MAIN.HTM\r\n");
  EXPECT_EQ(root_.Read("board/index.bak"), "; pages\r\nitem 5 1 \"Other\" 0 OTHER\\MAIN.HTM\r\n");
  Unpack(archive);
  EXPECT_EQ(root_.Read("board/pages.lst"), first);
  // The backup is renewed on each run: after the second one it holds the index as the first run
  // left it, no longer the original.
  EXPECT_EQ(root_.Read("board/index.bak"), first);
}

TEST_F(UnDckTest, IndexWithoutDirectoryKeepsItsBackupInTheCurrentDirectory) {
  // Both arguments below are bare names, so they resolve in up/, while the page itself still goes
  // to the program directory.
  ScopedCwd cwd(root_ / "up");
  root_.Write("up/pages.lst", "; here\r\n");
  root_.Write("up/page.dck", MakeArchive("site", "S", {{"INDEX.HTM", "x"}}));
  EXPECT_EQ(Run({"page.dck", "pages.lst"}).exitCode, 0);
  EXPECT_EQ(root_.Read("up/index.bak"), "; here\r\n");
  EXPECT_EQ(root_.Read("up/pages.lst"), "; here\r\nitem 5 1 \"S\" 0 SITE\\INDEX.HTM\r\n");
}

TEST_F(UnDckTest, AHeldIndexLockIsWaitedForABoundedTime) {
  MakeOldPage();
  // Held by this same process, so the run's own attempt has to conflict even without a second
  // process. It lasts to the end of the test, and the run can end only by losing patience.
  platform::FileLock held(index());
  ASSERT_TRUE(held.status().ok());
  UnpackOptions options;
  // Short enough for a test; the message reports it as whole seconds, 1000 ms as "1 s".
  options.lockPatience = std::chrono::milliseconds(1000);
  ToolRun run = Unpack(MakeArchive("site", "New", {{"MAIN.HTM", "new"}}), "page.dck", options);
  // The page is unpacked before the wait starts, so giving up means removing it again, and the old
  // page must still be in place afterwards.
  EXPECT_EQ(AfterProcessing(run.output), "- deflating " + common::UpperAscii(board()) +
                                             "/SITE/MAIN.HTM\n- waiting for the page index: another upload holds " +
                                             index() +
                                             ".lock\n- the page index stayed locked for 1 s; nothing changed\n");
  EXPECT_EQ(run.exitCode, kUnpackIndexFailed);
  EXPECT_EQ(Names("board"), (std::vector<std::string>{"pages.lst", "pages.lst.lock", "site"}));
  EXPECT_EQ(root_.Read("board/site/MAIN.HTM"), "old main");
  EXPECT_EQ(root_.Read("board/pages.lst"), kOldIndex);
}

TEST_F(UnDckTest, TwoUnpackersAtOnceKeepBothPages) {
  root_.Write("board/pages.lst", "; pages\r\n");
  root_.Write("up/second.dck", MakeArchive("second", "Second", {{"MAIN.HTM", "2"}}));
  const std::string said = root_ / "up/said.txt";
  // Declared outside the block because the child can finish only after the lock is gone, and the
  // lock is released where the block ends.
  std::optional<pid_t> other;
  {
    // This process is one unpacker in the middle of its index update ...
    platform::FileLock lock(index());
    ASSERT_TRUE(lock.status().ok());
    // Read while the lock is held; the second unpacker must not change the index between this and
    // the write below.
    const std::string before = root_.Read("board/pages.lst");
    // ... when a second one starts on the same index.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child gets a console of its own that writes to a file, and the parent can watch that
      // file while the child runs.
      std::istringstream in;
      std::ofstream out(said);
      Console console(in, out, false, false);
      // _exit keeps the child from running the destructors of objects copied by the fork, among
      // them the held lock and the temporary directory.
      _exit(RunUnpacker({root_ / "up/second.dck", index()}, console));
    }
    other = pid;
    // It says that it waits (Console flushes every line).
    bool waiting = false;
    int status = 0;
    // waitpid returns 0 while the child still runs. If it ends without having waited, the loop
    // stops too, so a broken lock fails the test and does not hang it.
    while (!waiting && waitpid(pid, &status, WNOHANG) == 0) {
      waiting = root_.Read("up/said.txt").find("- waiting for the page index") != std::string::npos;
      if (!waiting) usleep(1000);
    }
    EXPECT_TRUE(waiting) << "the second update did not wait for the first: " << root_.Read("up/said.txt");
    // In this case waitpid has already collected the child, so the second wait below must be
    // skipped.
    if (!waiting) other.reset();
    // This is the first unpacker's update, written while the other one waits. The second must read
    // the index after it gets the lock; with an older copy it would write the First item away.
    ASSERT_TRUE(platform::WriteFileAtomic(index(), RewritePageIndex(before, "FIRST\\MAIN.HTM", "First")));
  }
  if (other) {
    int status = 0;
    // Only now, with the lock released, can the child go on. Waiting for it inside the block would
    // hold it up until its patience ran out.
    ASSERT_EQ(waitpid(*other, &status, 0), *other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << root_.Read("up/said.txt");
  }
  EXPECT_EQ(root_.Read("board/pages.lst"),
            "; pages\r\nitem 5 1 \"First\" 0 FIRST\\MAIN.HTM\r\nitem 5 2 \"Second\" 0 SECOND\\MAIN.HTM\r\n");
}

}  // namespace

namespace {

// What mk-dck packs at home, un-dck unpacks on the board, byte for byte.
TEST(PageArchiveEndToEnd, PackedDirectoryUnpacksToTheSameFiles) {
  TempDir root;
  fs::create_directories(root / "home/pages");
  fs::create_directories(root / "board");
  // Chosen to differ in kind: markup, text, data without a pattern, binary data, a file with
  // nothing in it and a long run of one byte.
  const std::vector<std::pair<std::string, std::string>> files = {{"MAIN.HTM", SampleHtml(50000)},
                                                                  {"NOTES.TXT", SampleText(20000)},
                                                                  {"PIC.GIF", SampleRandom(40000)},
                                                                  {"DATA.BIN", SampleBinary(30000)},
                                                                  {"EMPTY.TXT", ""},
                                                                  {"ZEROS.BIN", std::string(100000, '\0')}};
  for (const auto& [name, data] : files) root.Write("home/pages/" + name, data);
  {
    // The packer is given the relative name "pages" and leaves MyPage.dck in the current
    // directory, so it runs from home/.
    ScopedCwd cwd(root / "home");
    platform::VirtualClock clock;
    platform::ScopedClock scoped(clock);
    // The three input lines answer the packer's questions: the directory to pack, the domain and
    // the caption. The last two come back below as the page directory and the text of the item.
    ToolRun packed = RunTool("pages\nMyPage\nAll sorts\n", [](Console& c) { RunPacker(c); });
    ASSERT_NE(packed.output.find("files found: 6"), std::string::npos);
  }
  // There is no fixture here to do this, so it is set by hand and cleared below. It comes after
  // the ASSERT above, which could otherwise leave the test early with the setting still in place.
  platform::SetProgramDirectory(root / "board");
  int code = -1;
  RunTool("", [&](Console& c) { code = RunUnpacker({root / "home/MyPage.dck", root / "board/pages.lst"}, c); });
  EXPECT_EQ(code, 0);
  platform::SetProgramDirectory(std::nullopt);
  // The names go through the archive and back in their original spelling, so each file is looked
  // up under the name it was packed with.
  for (const auto& [name, data] : files) EXPECT_EQ(root.Read("board/MyPage/" + name), data) << name;
  EXPECT_EQ(root.Read("board/pages.lst"), "\r\nitem 5 1 \"All sorts\" 0 MYPAGE\\MAIN.HTM\r\n");
}

}  // namespace
