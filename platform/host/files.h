// files.h - DOS file services on Linux: case-insensitive lookup, atomic
// replacement, directory listing, environment, current directory.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace platform {

// Every operation here that can fail returns a common::Result (a value or the
// errno it failed with) or a common::Status (done, or the errno).

inline constexpr char kPathSeparator = '/';

// Finds an existing file the way DOS names work: the exact path first, then
// a case-insensitive match of the last component in the same directory.
// Returns the path as it exists on disk; ENOENT when there is no match.
common::Result<std::string> FindFile(const std::string& path);

// The path to open for path: the existing match if there is one, else the
// path as the program spells it (a new file is created with that spelling).
std::string ResolvePath(const std::string& path);

// Reads a whole file found by FindFile (EISDIR for a directory).
common::Result<std::string> ReadFile(const std::string& path);

// What WriteFileAtomic does when path is a symbolic link: replace the file it
// points to (a configuration kept elsewhere), or replace the link itself with
// a plain file (a file that must never be written outside its directory).
enum class LinkPolicy { kWriteTarget, kReplaceLink };

// Replaces path (found by FindFile, else created as spelled) with data:
// written to a temporary file in the same directory, flushed, renamed over
// the old one, so a crash or a full disk never leaves half a file.
// On a failure the old file is intact.
common::Status WriteFileAtomic(const std::string& path, std::string_view data,
                               LinkPolicy links = LinkPolicy::kWriteTarget);

// True when descriptor fd is open and a socket (a board's inherited caller).
bool IsSocketDescriptor(int fd);

// How long a lock wait lasts, and what runs while it waits (a door keeps
// its session watch going). The wait retries every kLockRetryUs of real
// time; no timeout waits for as long as it takes.
struct LockWait {
  std::optional<std::uint64_t> timeoutUs;
  std::function<void()> whileWaiting;
};
inline constexpr std::uint64_t kLockRetryUs = 50'000;

// Appends data whole or not at all, creating the file: one write on an
// O_APPEND descriptor while holding the file's own advisory lock (flock), so
// blocks of several processes appending this way never mix; a write cut
// short (a full disk) is taken back, so no half line is left for the next
// block to continue. When the lock cannot be had within wait.timeoutUs the
// data is still appended in one write, without that undo.
common::Status AppendToFile(const std::string& path, std::string_view data, const LockWait& wait = {});

// An exclusive advisory lock (flock) on a lock file beside path, held while
// the object lives, so read-modify-write cycles of several processes do not
// mix. The lock file is path + ".lock". It is never followed when it is a
// symbolic link (or anything but a plain file): that is replaced by a lock
// file of its own.
class FileLock {
 public:
  // Blocks until the lock is held.
  explicit FileLock(const std::string& path);
  // Waits as wait says. status() fails when the lock could not be had:
  // ETIMEDOUT when the wait gave up, else the errno of the failure (the lock
  // file could not be made, say).
  FileLock(const std::string& path, const LockWait& wait);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // Done when the lock is held.
  const common::Status& status() const { return status_; }
  // The lock file: path + ".lock".
  const std::string& lockPath() const { return lockPath_; }

 private:
  int fd_ = -1;
  common::Status status_;
  std::string lockPath_;
};

struct DirEntry {
  std::string name;
  bool isDirectory = false;
  bool isRegular = false;
  bool isSymlink = false;
  std::uint64_t size = 0;
};

// The entries of a directory in the order the system lists them ("." and
// ".." left out). Symbolic links are reported as links, not followed.
common::Result<std::vector<DirEntry>> ListDirectory(const std::string& path);

// The directory of the running program (/proc/self/exe), ending in "/".
// Tests and installs may point it elsewhere with SetProgramDirectory.
std::string ProgramDirectory();
void SetProgramDirectory(std::optional<std::string> directory);

std::optional<std::string> GetEnv(const std::string& name);

std::string CurrentDirectory();
common::Status ChangeDirectory(const std::string& path);

// Joins a directory and a name with one separator.
std::string JoinPath(std::string_view directory, std::string_view name);

// The directory part of a path up to and including its last "/"; empty when none.
std::string DirectoryOf(std::string_view path);

}  // namespace platform
