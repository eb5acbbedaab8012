// files.cpp - DOS file services over POSIX.
#include "platform/host/files.h"

#include "platform/host/file_streams.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>

namespace platform {

using common::IoError;
using common::LastError;
using common::Result;
using common::Status;

namespace {

std::optional<std::string> gProgramDirectory;

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

Status WriteAll(int fd, std::string_view data) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

Result<std::string> FindFile(const std::string& path) {
  if (path.empty()) return IoError{ENOENT};
  if (Exists(path)) return path;
  std::string dir = DirectoryOf(path);
  std::string name = path.substr(dir.size());
  if (name.empty()) return IoError{ENOENT};
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return IoError{ENOENT};  // a directory that cannot be searched holds no match
  Result<std::string> found = IoError{ENOENT};
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      found = dir + e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

std::string ResolvePath(const std::string& path) { return FindFile(path).value_or(path); }

Result<std::string> ReadFile(const std::string& path) {
  auto found = FindFile(path);
  if (!found) return found.error();
  int fd = ::open(found->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return LastError();
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return IoError{EISDIR};
  }
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const IoError error = LastError();
      ::close(fd);
      return error;
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return data;
}

bool IsSocketDescriptor(int fd) {
  struct stat st {};
  return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

Status WriteFileAtomic(const std::string& path, std::string_view data, LinkPolicy links) {
  OutputFile file;
  if (Status created = file.CreateReplacing(path, links); !created) return created;
  if (Status written = file.Write(data.data(), data.size()); !written) return written;
  return file.Commit();
}

namespace {

// Takes an flock on fd as wait says (ETIMEDOUT when the wait gave up). The
// holder is another real process, so the wait runs on real time even where
// the program's clock is a test's virtual one.
Status LockDescriptor(int fd, const LockWait& wait) {
  using Steady = std::chrono::steady_clock;
  const Steady::time_point start = Steady::now();
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return {};
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return LastError();
    if (!wait.timeoutUs && !wait.whileWaiting) {
      // Nothing to do meanwhile: block until the holder lets go.
      while (flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) return LastError();
      return {};
    }
    if (wait.timeoutUs && Steady::now() - start >= std::chrono::microseconds(*wait.timeoutUs)) {
      return IoError{ETIMEDOUT};
    }
    if (wait.whileWaiting) wait.whileWaiting();
    std::this_thread::sleep_for(std::chrono::microseconds(kLockRetryUs));
  }
}

}  // namespace

Status AppendToFile(const std::string& path, std::string_view data, const LockWait& wait) {
  std::string target = ResolvePath(path);
  int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) internal::GiveToDirectoryOwner(fd, target);
  }
  if (fd < 0) return LastError();
  bool locked = false;
  try {
    // Not locked within the wait: the block still goes in one write, only without the undo.
    locked = LockDescriptor(fd, wait).ok();
  } catch (...) {  // the program ends from inside the wait
    ::close(fd);
    throw;
  }
  struct stat st {};
  const bool canUndo = locked && fstat(fd, &st) == 0;
  Status written = WriteAll(fd, data);
  if (!written && canUndo) {
    // Only blocks appended under the lock follow ours: cutting back to where
    // ours began removes nobody else's.
    while (::ftruncate(fd, st.st_size) != 0 && errno == EINTR) {
    }
  }
  Status closed = common::StatusOf(::close(fd));  // closing also lets go of the lock
  return written ? closed : written;
}

namespace {

// Opens the lock file without following a link; whatever else stands under
// its name (a link, a pipe) is removed and a plain file made in its place.
// A lock file someone else owns (made by root, say) is opened for reading
// when it cannot be written: flock needs no write access.
int OpenLockFile(const std::string& lockPath) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  for (int attempt = 0; attempt < 4; ++attempt) {
    bool created = false;
    int fd = ::open(lockPath.c_str(), O_RDWR | kFlags);
    if (fd < 0 && errno == ENOENT) {
      fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | kFlags, 0666);
      if (fd < 0 && errno == EEXIST) continue;  // another process made it first
      created = fd >= 0;
    }
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
      const int refused = errno;
      fd = ::open(lockPath.c_str(), O_RDONLY | kFlags);
      if (fd < 0 && errno != ELOOP) {
        errno = refused;  // why it could not be made, not that it is missing
        return -1;
      }
    }
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      if (created) internal::GiveToDirectoryOwner(fd, lockPath);
      return fd;
    }
    if (fd >= 0) {
      ::close(fd);
    } else if (errno != ELOOP && errno != ENXIO) {
      return -1;
    }
    if (::unlink(lockPath.c_str()) != 0 && errno != ENOENT) return -1;
  }
  errno = ELOOP;
  return -1;
}

// True when fd is still the file named lockPath (not unlinked or replaced
// while this process waited for it).
bool StillNamed(int fd, const std::string& lockPath) {
  struct stat held {
  }, named{};
  return fstat(fd, &held) == 0 && lstat(lockPath.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace

FileLock::FileLock(const std::string& path) : FileLock(path, LockWait{}) {}

FileLock::FileLock(const std::string& path, const LockWait& wait) : lockPath_(ResolvePath(path) + ".lock") {
  for (;;) {
    fd_ = OpenLockFile(lockPath_);
    if (fd_ < 0) {
      status_ = LastError();
      return;
    }
    try {
      status_ = LockDescriptor(fd_, wait);
    } catch (...) {  // the program ends from inside the wait
      ::close(fd_);
      fd_ = -1;
      throw;
    }
    if (status_ && StillNamed(fd_, lockPath_)) return;
    ::close(fd_);  // replaced while we waited: lock the one that is there now
    fd_ = -1;
    if (!status_) return;
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) {
    flock(fd_, LOCK_UN);
    ::close(fd_);
  }
}

Result<std::vector<DirEntry>> ListDirectory(const std::string& path) {
  DIR* d = opendir(path.empty() ? "." : path.c_str());
  if (!d) return LastError();
  std::vector<DirEntry> out;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    DirEntry entry;
    entry.name = name;
    struct stat st {};
    std::string full = JoinPath(path.empty() ? "." : path, name);
    if (lstat(full.c_str(), &st) == 0) {
      entry.isSymlink = S_ISLNK(st.st_mode);
      entry.isDirectory = S_ISDIR(st.st_mode);
      entry.isRegular = S_ISREG(st.st_mode);
      entry.size = static_cast<std::uint64_t>(st.st_size);
    }
    out.push_back(std::move(entry));
  }
  closedir(d);
  return out;
}

std::string ProgramDirectory() {
  if (gProgramDirectory) return *gProgramDirectory;
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  std::string exe(buf, static_cast<std::size_t>(n));
  return DirectoryOf(exe);
}

void SetProgramDirectory(std::optional<std::string> directory) {
  if (directory && !directory->empty() && directory->back() != kPathSeparator) directory->push_back(kPathSeparator);
  gProgramDirectory = std::move(directory);
}

std::optional<std::string> GetEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

std::string CurrentDirectory() {
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) return ".";
  return buf;
}

Status ChangeDirectory(const std::string& path) { return common::StatusOf(::chdir(path.c_str())); }

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string out(directory);
  if (!out.empty() && out.back() != kPathSeparator) out.push_back(kPathSeparator);
  out += name;
  return out;
}

std::string DirectoryOf(std::string_view path) {
  auto slash = path.rfind(kPathSeparator);
  if (slash == std::string_view::npos) return "";
  return std::string(path.substr(0, slash + 1));
}

}  // namespace platform
