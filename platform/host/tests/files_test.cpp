// DOS-style file lookup, atomic replacement, locking, descriptor-held
// directories and program directory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <optional>
#include <thread>

#include "platform/host/file_streams.h"
#include "platform/host/files.h"
#include "testing/file_size_limit.h"
#include "testing/temp_dir.h"

using namespace platform;
using testing_support::TempDir;

// The lookup is tried in both directions, lower-case file with upper-case request and the reverse,
// and with the exact spelling. For a file that is not there, FindFile fails with ENOENT while
// ResolvePath hands back the path as asked, so its result alone does not prove that a file exists.
TEST(FindFile, ExactThenCaseInsensitive) {
  TempDir dir;
  dir.Write("dorinfo1.def", "x");
  dir.Write("EXITINFO.BBS", "y");
  EXPECT_EQ(FindFile(dir / "DORINFO1.DEF"), dir / "dorinfo1.def");
  EXPECT_EQ(FindFile(dir / "exitinfo.bbs"), dir / "EXITINFO.BBS");
  EXPECT_EQ(FindFile(dir / "EXITINFO.BBS"), dir / "EXITINFO.BBS");
  EXPECT_EQ(FindFile(dir / "door.sys").error().code, ENOENT);
  EXPECT_EQ(ResolvePath(dir / "door.sys"), dir / "door.sys");
  EXPECT_EQ(ReadFile(dir / "Dorinfo1.Def"), "x");
}

TEST(WriteFileAtomic, ReplacesTheExistingSpellingAndKeepsMode) {
  TempDir dir;
  dir.Write("Scores.DAT", "old");
  chmod((dir / "Scores.DAT").c_str(), 0640);
  // The request is spelled in lower case, but the new contents must land in Scores.DAT. A second
  // file beside it would split the data between two spellings on a case-sensitive file system.
  ASSERT_TRUE(WriteFileAtomic(dir / "scores.dat", "new contents"));
  EXPECT_EQ(dir.Read("Scores.DAT"), "new contents");
  EXPECT_FALSE(dir.Exists("scores.dat"));
  struct stat st {};
  stat((dir / "Scores.DAT").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // No temporary file is left behind.
  int count = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++count;
  }
  EXPECT_EQ(count, 1);
}

TEST(WriteFileAtomic, FullDiskLeavesOldFileWhole) {
  TempDir dir;
  dir.Write("keep.cfg", "old");
  const common::Status written = [&] {
    // The limit lives only inside the lambda, so it covers the write and is lifted before the
    // checks run. 4096 bytes cannot fit under 1024, which makes the write fail partway.
    testing_support::ScopedFileSizeLimit full(1024);
    return WriteFileAtomic(dir / "keep.cfg", std::string(4096, 'n'));
  }();
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, EFBIG);
  EXPECT_EQ(dir.Read("keep.cfg"), "old");
  int count = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++count;
  }
  EXPECT_EQ(count, 1);  // the temporary file is gone
}

TEST(WriteFileAtomic, ReplacesTheFileALinkPointsTo) {
  TempDir dir;
  std::filesystem::create_directory(dir / "real");
  dir.Write("real/sitedeck.cfg", "old");
  // The link's target is relative, so it has to be resolved from the directory that holds the link
  // and not from the process's current directory.
  std::filesystem::create_symlink("real/sitedeck.cfg", dir / "sitedeck.cfg");
  ASSERT_TRUE(WriteFileAtomic(dir / "sitedeck.cfg", "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "sitedeck.cfg"));
  EXPECT_EQ(dir.Read("real/sitedeck.cfg"), "new");
}

TEST(WriteFileAtomic, ReplacesALinkItselfWhenAsked) {
  TempDir dir;
  dir.Write("outside.txt", "keep me");
  std::filesystem::create_symlink(dir / "outside.txt", dir / "index.bak");
  // With kReplaceLink the new file takes the place of the link itself. Following the link here
  // would overwrite outside.txt.
  ASSERT_TRUE(WriteFileAtomic(dir / "index.bak", "backup", LinkPolicy::kReplaceLink));
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "index.bak"));
  EXPECT_EQ(dir.Read("index.bak"), "backup");
  EXPECT_EQ(dir.Read("outside.txt"), "keep me");
}

TEST(AppendToFile, AppendsAndCreates) {
  TempDir dir;
  ASSERT_TRUE(AppendToFile(dir / "keyfray.log", "a\r\n"));
  // The upper-case name must find the log made by the line before. Otherwise a second file would
  // appear and keyfray.log would hold only the first line.
  ASSERT_TRUE(AppendToFile(dir / "KEYFRAY.LOG", "b\r\n"));
  EXPECT_EQ(dir.Read("keyfray.log"), "a\r\nb\r\n");
}

// Runs fn with writes beyond limit bytes failing as on a full disk (also for root).
template <typename Fn>
auto WithFileSizeLimit(rlim_t limit, Fn fn) {
  // The return value is made before this object is destroyed, so the limit covers the whole of fn
  // and is gone when the caller looks at the result.
  testing_support::ScopedFileSizeLimit full(limit);
  return fn();
}

// The log holds 7 bytes, so a limit of 12 leaves room for 5 of the block's 13. After the failure
// the file must be back at 7 bytes, and the next append must continue right behind the first line.
TEST(AppendToFile, ABlockThatDoesNotFitLeavesNoPartOfItself) {
  TempDir dir;
  dir.Write("keyfray.log", "first\r\n");
  // Room for part of the block only: the part that went in is taken back.
  const common::Status appended =
      WithFileSizeLimit(12, [&] { return AppendToFile(dir / "keyfray.log", "second line\r\n"); });
  ASSERT_FALSE(appended);
  EXPECT_EQ(appended.error().code, EFBIG);
  EXPECT_EQ(dir.Read("keyfray.log"), "first\r\n");
  ASSERT_TRUE(AppendToFile(dir / "keyfray.log", "third\r\n"));
  EXPECT_EQ(dir.Read("keyfray.log"), "first\r\nthird\r\n");
}

// Holds path's lock (as another node would) until the object goes.
class HeldLock {
 public:
  // An flock belongs to the open file description, not to the process. A separate open here
  // therefore conflicts with the code under test even though both run in one process.
  explicit HeldLock(const std::string& lockFile) : fd_(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
    EXPECT_EQ(flock(fd_, LOCK_EX), 0);
  }
  // Closing the only descriptor of that open file releases the lock; no explicit unlock is needed.
  ~HeldLock() { ::close(fd_); }

 private:
  int fd_;
};

TEST(FileLock, WaitForAHeldLockIsBoundedAndKeepsTheWatchGoing) {
  TempDir dir;
  // The lock is taken on a companion file, the data file's path plus ".lock", so the holder has to
  // lock exactly that name to be in the way.
  HeldLock other(dir / "scores.dat.lock");
  int watched = 0;
  FileLock lock(dir / "scores.dat", LockWait{200'000, [&] { ++watched; }});
  EXPECT_FALSE(lock.status().ok());
  EXPECT_EQ(lock.status().error().code, ETIMEDOUT);
  EXPECT_EQ(lock.lockPath(), dir / "scores.dat.lock");
  // At least two calls show that the callback runs repeatedly during the wait, not just once at
  // its start.
  EXPECT_GE(watched, 2);
}

TEST(FileLock, WaitEndsWhenTheHolderLetsGo) {
  TempDir dir;
  // The optional lets the callback destroy the holder in the middle of the wait. Building it in
  // place matters: a temporary HeldLock would close the shared descriptor in its destructor and
  // drop the lock early.
  std::optional<HeldLock> other(std::in_place, dir / "scores.dat.lock");
  int watched = 0;
  // The holder lets go while the waiter watches.
  FileLock lock(dir / "scores.dat", LockWait{std::uint64_t{60'000'000}, [&] {
                                               if (++watched == 3) other.reset();
                                             }});
  EXPECT_TRUE(lock.status().ok());
  // Exactly three calls: once the third has released the lock, the waiter takes it without calling
  // back again.
  EXPECT_EQ(watched, 3);
}

TEST(AppendToFile, LockedLogIsStillAppendedAfterTheWait) {
  TempDir dir;
  dir.Write("keyfray.log", "a\r\n");
  // Here the log itself is locked, not a ".lock" companion. The lock stays held throughout the
  // append, so the line can only get in by going ahead without it when the wait runs out.
  HeldLock other(dir / "keyfray.log");
  EXPECT_TRUE(AppendToFile(dir / "keyfray.log", "b\r\n", LockWait{100'000, {}}));
  EXPECT_EQ(dir.Read("keyfray.log"), "a\r\nb\r\n");
}

TEST(Files, RootMakesFilesThatTheDirectorysOwnerCanStillWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  TempDir dir;
  ASSERT_EQ(chown(dir.path().c_str(), 65534, 65534), 0);  // the door's user owns its directory
  dir.Write("sysop.dat", "old");
  // The old file gets an owner different from the directory's, which tells two rules apart: a
  // replaced file keeps its own owner (1234), while a new one takes the directory's (65534).
  ASSERT_EQ(chown((dir / "sysop.dat").c_str(), 1234, 1234), 0);
  ASSERT_TRUE(AppendToFile(dir / "keyfray.log", "a\r\n"));
  ASSERT_TRUE(WriteFileAtomic(dir / "scores.dat", "new"));
  ASSERT_TRUE(WriteFileAtomic(dir / "sysop.dat", "replaced"));
  { FileLock lock(dir / "scores.dat"); }
  const struct {
    const char* name;
    uid_t owner;
  } files[] = {{"keyfray.log", 65534}, {"scores.dat", 65534}, {"scores.dat.lock", 65534}, {"sysop.dat", 1234}};
  for (const auto& f : files) {
    struct stat st {};
    ASSERT_EQ(stat((dir / f.name).c_str(), &st), 0) << f.name;
    EXPECT_EQ(st.st_uid, f.owner) << f.name;
    EXPECT_EQ(st.st_gid, f.owner) << f.name;
  }
}

TEST(FileLock, ALockFileThatCannotBeWrittenStillLocks) {
  TempDir dir;
  dir.Write("scores.dat.lock", "");
  ASSERT_EQ(chmod((dir / "scores.dat.lock").c_str(), 0444), 0);
  // Permission bits do not stop root, so as root the check has to run in a child process that has
  // given up its privileges.
  if (geteuid() == 0) {
    // A lock file root left behind, seen by the door's user.
    ASSERT_EQ(chown(dir.path().c_str(), 65534, 65534), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group must change first, because after setuid the process no longer has the right to
      // change it.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
      FileLock lock(dir / "scores.dat");
      // _exit skips destructors and the test framework's exit work, so the child does not remove
      // the directory that the parent still uses. The codes tell a failed change of user (10) from
      // a failed lock (11).
      _exit(lock.status().ok() ? 0 : 11);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  } else {
    FileLock lock(dir / "scores.dat");
    EXPECT_TRUE(lock.status().ok());
  }
}

TEST(FileLock, SerialisesReadModifyWrite) {
  TempDir dir;
  dir.Write("counter", "0");
  auto bump = [&] {
    for (int i = 0; i < 100; ++i) {
      // The lock is held to the end of the iteration and so spans both the read and the write.
      // Without it both threads could read 41 and both write 42, losing one step, and the total
      // would fall short of 2 x 100.
      FileLock lock(dir / "counter");
      int v = std::stoi(*ReadFile(dir / "counter"));
      EXPECT_TRUE(WriteFileAtomic(dir / "counter", std::to_string(v + 1)));
    }
  };
  std::thread a(bump), b(bump);
  a.join();
  b.join();
  EXPECT_EQ(dir.Read("counter"), "200");
}

TEST(FileLock, ABoundedWaitGivesUpOrTakesTheLockOnceFree) {
  TempDir dir;
  std::optional<FileLock> held(std::in_place, dir / "pages.lst");
  ASSERT_TRUE(held->status().ok());
  int waits = 0;
  {
    FileLock late(dir / "pages.lst", LockWait{200'000, [&] { ++waits; }});
    EXPECT_FALSE(late.status().ok());
    EXPECT_EQ(late.status().error().code, ETIMEDOUT);
    EXPECT_GE(waits, 1) << "told that it waits";
  }
  // Freed while it waits: taken.
  waits = 0;
  FileLock late(dir / "pages.lst", LockWait{std::uint64_t{60'000'000}, [&] {
                                              ++waits;
                                              // Releasing the first lock inside the callback frees
                                              // it during the wait. The count of 1 below shows
                                              // that the next attempt succeeds without another
                                              // callback.
                                              held.reset();
                                            }});
  EXPECT_TRUE(late.status().ok());
  EXPECT_EQ(waits, 1);
  // Free from the start: taken without waiting.
  FileLock other(dir / "other", LockWait{0, [&] { ++waits; }});
  EXPECT_TRUE(other.status().ok());
  EXPECT_EQ(waits, 1);
}

TEST(FileLock, ALinkedLockFileIsReplacedNotFollowed) {
  TempDir dir;
  dir.Write("victim.txt", "keep me");
  std::filesystem::create_symlink(dir / "victim.txt", dir / "pages.lst.lock");
  {
    FileLock lock(dir / "pages.lst");
    EXPECT_TRUE(lock.status().ok());
  }
  // symlink_status looks at the directory entry itself. A plain status call would follow a link
  // and report the victim as a regular file, hiding a link left in place.
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir / "pages.lst.lock")));
  EXPECT_EQ(dir.Read("victim.txt"), "keep me");
  // A dangling link would create its target: it is replaced too.
  std::filesystem::remove(dir / "pages.lst.lock");
  std::filesystem::create_symlink(dir / "elsewhere", dir / "pages.lst.lock");
  {
    FileLock lock(dir / "pages.lst", LockWait{1'000'000, {}});
    EXPECT_TRUE(lock.status().ok());
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir / "pages.lst.lock")));
}

TEST(Directories, ListingProgramDirectoryAndPaths) {
  TempDir dir;
  dir.Write("A.HTM", "12345");
  std::filesystem::create_directory(dir / "sub");
  std::filesystem::create_symlink("A.HTM", dir / "link");
  auto list = ListDirectory(dir.path());
  ASSERT_TRUE(list);
  // Three entries are what the test made, so "." and ".." must not be listed.
  ASSERT_EQ(list->size(), 3u);
  for (const auto& e : *list) {
    if (e.name == "A.HTM") {
      EXPECT_TRUE(e.isRegular);
      EXPECT_EQ(e.size, 5u);
    }
    if (e.name == "sub") {
      EXPECT_TRUE(e.isDirectory);
    }
    if (e.name == "link") {
      // The link points to a regular file, yet isRegular is false: the flags describe the entry
      // itself, not its target.
      EXPECT_TRUE(e.isSymlink);
      EXPECT_FALSE(e.isRegular);
    }
  }
  EXPECT_FALSE(ListDirectory(dir / "missing"));
  std::string own = ProgramDirectory();
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(own.back(), '/');
  EXPECT_TRUE(std::filesystem::exists(own));
  SetProgramDirectory(dir.path());
  EXPECT_EQ(ProgramDirectory(), dir.path() + "/");
  // Passing nullopt drops the override and brings back the directory found before, so the setting
  // does not carry over into later tests.
  SetProgramDirectory(std::nullopt);
  EXPECT_EQ(ProgramDirectory(), own);
  EXPECT_EQ(JoinPath("a", "b"), "a/b");
  EXPECT_EQ(JoinPath("a/", "b"), "a/b");
  // The directory part keeps its slash, and a bare name gives an empty string, so a file name can
  // be appended directly in both cases.
  EXPECT_EQ(DirectoryOf("x/y/z.txt"), "x/y/");
  EXPECT_EQ(DirectoryOf("z.txt"), "");
}

// The archive writer's file: written beside the old one, in its place only at Commit.
TEST(OutputFile, AReplacementTakesThePlaceOnlyAtCommit) {
  TempDir dir;
  dir.Write("PAGE.dck", "old");
  std::filesystem::permissions(dir / "PAGE.dck", std::filesystem::perms(0640));
  // Counts every entry in the directory, so a temporary file left behind would show up as one too
  // many.
  auto entries = [&] { return std::distance(std::filesystem::directory_iterator(dir.path()), {}); };
  {
    OutputFile file;
    ASSERT_TRUE(file.CreateReplacing(dir / "page.dck"));  // the existing spelling is the one replaced
    ASSERT_TRUE(file.Write("new", 3));
    EXPECT_EQ(dir.Read("PAGE.dck"), "old");
    EXPECT_TRUE(file.Close()) << "given up: the temporary file goes";
  }
  EXPECT_EQ(dir.Read("PAGE.dck"), "old");
  EXPECT_EQ(entries(), 1);
  {
    OutputFile file;
    ASSERT_TRUE(file.CreateReplacing(dir / "page.dck"));
    ASSERT_TRUE(file.Write("newer", 5));
  }  // dropped without Commit: the same
  EXPECT_EQ(entries(), 1);
  OutputFile file;
  ASSERT_TRUE(file.CreateReplacing(dir / "page.dck"));
  ASSERT_TRUE(file.Write("new", 3));
  // Going back and overwriting one byte turns "new" into "New", which shows that earlier parts can
  // be patched before Commit.
  ASSERT_TRUE(file.Seek(0));
  ASSERT_TRUE(file.Write("N", 1));
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(dir.Read("PAGE.dck"), "New");
  EXPECT_EQ(std::filesystem::status(dir / "PAGE.dck").permissions(), std::filesystem::perms(0640));
  EXPECT_EQ(entries(), 1);
  // A directory in the way is found before anything is written.
  std::filesystem::create_directory(dir / "SUB.dck");
  OutputFile blocked;
  const common::Status created = blocked.CreateReplacing(dir / "SUB.dck");
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().code, EISDIR);
  EXPECT_EQ(entries(), 2);
}

TEST(DirectoryHandle, OpeningSaysWhyItCannot) {
  TempDir dir;
  std::filesystem::create_directory(dir / "page");
  dir.Write("file", "x");
  std::filesystem::create_directory_symlink("page", dir / "link");
  DirectoryHandle base;
  ASSERT_TRUE(base.Open(dir.path()));
  struct Case {
    const char* name;
    int openIn;  // errno of OpenIn (0: opened)
    int open;    // errno of Open by path, which follows a link
  } cases[] = {{"page", 0, 0}, {"missing", ENOENT, ENOENT}, {"file", ENOTDIR, ENOTDIR}, {"link", ELOOP, 0}};
  for (const auto& c : cases) {
    DirectoryHandle in, byPath;
    // The same name is opened in two ways: relative to the base handle, where a link is refused
    // with ELOOP, and by path, where it is followed.
    const common::Status inside = in.OpenIn(base, c.name);
    const common::Status opened = byPath.Open(dir / c.name);
    EXPECT_EQ(inside ? 0 : inside.error().code, c.openIn) << c.name;
    EXPECT_EQ(opened ? 0 : opened.error().code, c.open) << c.name;
  }
  auto made = base.MakeTemporaryDirectory(".new-");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->rfind(".new-", 0), 0u);
  // The 5 characters of the prefix are followed by 6 generated ones.
  EXPECT_EQ(made->size(), 11u);
  // The directory "page" is empty, and a plain rename would silently replace an empty directory.
  // The move therefore has to refuse an existing target explicitly, with EEXIST.
  const common::Status moved = base.MoveTo(*made, base, "page");
  ASSERT_FALSE(moved) << "never replaces what is there";
  EXPECT_EQ(moved.error().code, EEXIST);
  EXPECT_TRUE(base.RemoveTree(*made));
  EXPECT_TRUE(base.RemoveTree("missing")) << "nothing there is nothing left";
}

// A directory shared by a group (the package's state directory: set-group-ID
// and group-writable) gets files its whole group can write, whoever made
// them; elsewhere files keep the umask's mode.
TEST(Files, NewFilesInAGroupDirectoryAreGroupWritable) {
  // A umask of 022 strips group write from new files, so the bit can only be there if the file
  // code sets it itself. The umask belongs to the whole process, hence the saved value.
  const mode_t oldMask = ::umask(022);
  for (bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared directory" : "plain directory");
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), shared ? 02775 : 0755), 0);
    ASSERT_TRUE(AppendToFile(dir / "keyfray.log", "a\n"));
    ASSERT_TRUE(WriteFileAtomic(dir / "scores.dat", "table"));
    { FileLock lock(dir / "scores.dat"); }
    for (const char* name : {"keyfray.log", "scores.dat", "scores.dat.lock"}) {
      struct stat st {};
      ASSERT_EQ(::stat((dir / name).c_str(), &st), 0) << name;
      EXPECT_EQ((st.st_mode & S_IWGRP) != 0, shared) << name;
      // Even in the shared directory, write permission must not extend beyond the group.
      EXPECT_EQ(st.st_mode & S_IWOTH, 0u) << name;
    }
  }
  ::umask(oldMask);
}
