// files.h - DOS file services on Linux: case-insensitive lookup, atomic
// replacement, directory listing, environment, current directory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr char kPathSeparator = '/';

// Finds an existing file the way DOS names work: the exact path first, then
// a case-insensitive match of the last component in the same directory.
// Returns the path as it exists on disk.
std::optional<std::string> FindFile(const std::string& path);

// The path to open for path: the existing match if there is one, else the
// path as the program spells it (a new file is created with that spelling).
std::string ResolvePath(const std::string& path);

// Reads a whole file found by FindFile. nullopt when it cannot be opened.
std::optional<std::string> ReadFile(const std::string& path);

// Replaces path (found by FindFile, else created as spelled) with data:
// written to a temporary file in the same directory, flushed, renamed over
// the old one, so a crash or a full disk never leaves half a file.
// Returns false (errno set) when it could not be done; the old file is then intact.
bool WriteFileAtomic(const std::string& path, std::string_view data);

// True when descriptor fd is open and a socket (a board's inherited caller).
bool IsSocketDescriptor(int fd);

// Appends data with one write on an O_APPEND descriptor (creating the file).
bool AppendToFile(const std::string& path, std::string_view data);

// Runs fn while holding an exclusive advisory lock (flock) on a lock file
// beside path, so read-modify-write cycles of several processes do not mix.
template <typename Fn>
auto WithFileLock(const std::string& path, Fn fn);

class FileLock {
 public:
  explicit FileLock(const std::string& path);  // blocks until the lock is held
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

struct DirEntry {
  std::string name;
  bool isDirectory = false;
  bool isRegular = false;
  bool isSymlink = false;
  std::uint64_t size = 0;
};

// The entries of a directory in the order the system lists them ("." and
// ".." left out); nullopt when it cannot be listed. Symbolic links are
// reported as links, not followed.
std::optional<std::vector<DirEntry>> ListDirectory(const std::string& path);

// The directory of the running program (/proc/self/exe), ending in "/".
// Tests and installs may point it elsewhere with SetProgramDirectory.
std::string ProgramDirectory();
void SetProgramDirectory(std::optional<std::string> directory);

std::optional<std::string> GetEnv(const std::string& name);

std::string CurrentDirectory();
bool ChangeDirectory(const std::string& path);

// Joins a directory and a name with one separator.
std::string JoinPath(std::string_view directory, std::string_view name);

// The directory part of a path up to and including its last "/"; empty when none.
std::string DirectoryOf(std::string_view path);

template <typename Fn>
auto WithFileLock(const std::string& path, Fn fn) {
  FileLock lock(path);
  return fn();
}

}  // namespace platform
