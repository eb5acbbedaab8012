// file_streams.cpp - streaming files and descriptor-held directories over POSIX.
#include "platform/file_streams.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace platform {
namespace {

// Wraps POSIX descriptors in objects that own them: streams that move whole buffers, and directory
// handles that reach their entries relative to the held descriptor, so renaming the directory's
// path does not redirect later work. Callers learn the cause of a failure from errno, so cleanup
// must not disturb it; this helper restores the value after closing, and the destructors use it. A
// stream's own Close reports the result of closing, which its destructor drops.
void CloseKeepingErrno(int fd) {
  int saved = errno;
  ::close(fd);
  errno = saved;
}

}  // namespace

std::optional<FileInfo> GetFileInfo(const std::string& path) {
  struct stat link{};
  if (::lstat(path.c_str(), &link) != 0) return std::nullopt;
  FileInfo info;
  info.isSymlink = S_ISLNK(link.st_mode);
  // A path that is no link needs no second call; for a link, stat replaces this copy with the
  // target's data. If that fails, only isSymlink is set and the other fields keep their defaults.
  struct stat st = link;
  if (info.isSymlink && ::stat(path.c_str(), &st) != 0) return info;  // dangling link
  info.isRegular = S_ISREG(st.st_mode);
  info.isDirectory = S_ISDIR(st.st_mode);
  info.size = static_cast<std::uint64_t>(st.st_size);
  info.device = static_cast<std::uint64_t>(st.st_dev);
  info.inode = static_cast<std::uint64_t>(st.st_ino);
  // No write bit counts as read-only also for root, who may write anyway.
  info.readOnly = (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
  return info;
}

std::optional<std::string> RealPath(const std::string& path) {
  // An empty path means the current directory. The null buffer makes realpath allocate the result,
  // which has to be freed after copying.
  char* real = ::realpath(path.empty() ? "." : path.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string out(real);
  std::free(real);
  return out;
}

InputFile::~InputFile() {
  if (fd_ >= 0) CloseKeepingErrno(fd_);
}

bool InputFile::Open(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  // Linux opens a directory for reading; as a file to read it does not exist.
  struct stat st{};
  if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    // Set after the close, which could otherwise overwrite it.
    errno = EISDIR;
    return false;
  }
  return true;
}

std::optional<std::uint64_t> InputFile::Size() const {
  struct stat st{};
  if (::fstat(fd_, &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

// Loops because one read may return less than asked. With n = 100, reads of 60 and 40 give 100,
// while 60 and then 0 (end of file) give 60. An error after a partial read yields nullopt, though
// the buffer has already been written to.
std::optional<std::size_t> InputFile::Read(std::uint8_t* buffer, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    ssize_t k = ::read(fd_, buffer + got, n - got);
    if (k < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (k == 0) break;
    got += static_cast<std::size_t>(k);
  }
  return got;
}

bool InputFile::Close() {
  // The member is cleared before closing, so a failed close is not repeated by the destructor on a
  // number that may by then belong to another file. Closing again returns true.
  int fd = fd_;
  fd_ = -1;
  return fd < 0 || ::close(fd) == 0;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) CloseKeepingErrno(fd_);
}

bool OutputFile::Create(const std::string& path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd_ >= 0;
}

// Continues after short writes: of 10 bytes, 4 may go first and then 6. On failure, the part
// already written stays in the file.
bool OutputFile::Write(const void* data, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (n > 0) {
    ssize_t k = ::write(fd_, p, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

std::optional<std::uint64_t> OutputFile::Position() const {
  // Seeking by 0 from the current position reports the offset without moving it.
  off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0) return std::nullopt;
  return static_cast<std::uint64_t>(at);
}

bool OutputFile::Seek(std::uint64_t position) {
  return ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) >= 0;
}

bool OutputFile::Sync() { return ::fsync(fd_) == 0; }

bool OutputFile::Close() {
  int fd = fd_;
  fd_ = -1;
  return fd < 0 || ::close(fd) == 0;
}

namespace {

DirectoryHandle::OpenResult OpenDirectoryAt(int dirFd, const char* path, bool followLink, int& fd) {
  using R = DirectoryHandle::OpenResult;
  fd = ::openat(dirFd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
  if (fd >= 0) return R::kOpened;
  // When links are followed, a dangling link also counts as missing, because the open looks for
  // its target.
  if (errno == ENOENT) return R::kMissing;
  struct stat st{};
  if (::fstatat(dirFd, path, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(st.st_mode)) return followLink ? R::kNotADirectory : R::kLink;
    if (!S_ISDIR(st.st_mode)) return R::kNotADirectory;
  }
  return R::kFailed;
}

// renameat2 with flags; false with errno EINVAL where the file system cannot.
bool RenameAt(int fromDir, const std::string& from, int toDir, const std::string& to, unsigned flags) {
  return ::renameat2(fromDir, from.c_str(), toDir, to.c_str(), flags) == 0;
}

// Works depth first, each level relative to its parent's descriptor. A name that is already gone
// counts as removed.
bool RemoveTreeAt(int dirFd, const std::string& name) {
  struct stat st{};
  if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(dirFd, name.c_str(), 0) == 0 || errno == ENOENT;
  int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  ::fchmod(fd, 0700);  // a read-only directory of our own is emptied all the same
  // closedir closes the descriptor given to fdopendir, so the stream gets a duplicate and fd stays
  // usable for the entries below.
  int listFd = ::dup(fd);
  DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
  if (!dir) {
    if (listFd >= 0) ::close(listFd);
    CloseKeepingErrno(fd);
    return false;
  }
  // Names are collected before anything is deleted, since removing entries during readdir can
  // affect what it still returns.
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir)) {
    std::string entry = e->d_name;
    if (entry != "." && entry != "..") names.push_back(entry);
  }
  ::closedir(dir);
  bool ok = true;
  int firstError = 0;
  for (const auto& entry : names) {
    // A failure does not stop the loop. If b of a, b and c cannot be removed, a and c still go,
    // the directory stays, and errno reports b's error.
    if (!RemoveTreeAt(fd, entry) && ok) {
      ok = false;
      firstError = errno;
    }
  }
  ::close(fd);
  if (ok && ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0) return false;
  if (!ok) errno = firstError;
  return ok;
}

}  // namespace

DirectoryHandle::~DirectoryHandle() { Close(); }

void DirectoryHandle::Close() {
  if (fd_ >= 0) CloseKeepingErrno(fd_);
  fd_ = -1;
}

DirectoryHandle::OpenResult DirectoryHandle::Open(const std::string& path) {
  Close();
  return OpenDirectoryAt(AT_FDCWD, path.empty() ? "." : path.c_str(), true, fd_);
}

DirectoryHandle::OpenResult DirectoryHandle::OpenIn(const DirectoryHandle& parent, const std::string& name) {
  // Closes this handle first, so parent must be a different object.
  Close();
  return OpenDirectoryAt(parent.fd_, name.c_str(), false, fd_);
}

std::optional<std::vector<DirEntry>> DirectoryHandle::List() const {
  // The duplicate shares its read position with fd_, so without the rewind below a second listing
  // would start where the last one ended.
  int listFd = fd_ >= 0 ? ::dup(fd_) : -1;
  DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
  if (!dir) {
    if (listFd >= 0) CloseKeepingErrno(listFd);
    return std::nullopt;
  }
  ::rewinddir(dir);
  std::vector<DirEntry> out;
  while (dirent* e = ::readdir(dir)) {
    DirEntry entry;
    entry.name = e->d_name;
    if (entry.name == "." || entry.name == "..") continue;
    struct stat st{};
    // An entry that cannot be examined is still listed, by name alone with default flags and size.
    if (::fstatat(fd_, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      entry.isSymlink = S_ISLNK(st.st_mode);
      entry.isDirectory = S_ISDIR(st.st_mode);
      entry.isRegular = S_ISREG(st.st_mode);
      entry.size = static_cast<std::uint64_t>(st.st_size);
    }
    out.push_back(std::move(entry));
  }
  ::closedir(dir);
  return out;
}

bool DirectoryHandle::MakeTemporaryDirectory(const std::string& prefix, std::string& name) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  std::minstd_rand pick(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = prefix;
    // The array size includes the terminating zero, hence the minus one: 62 characters, so a draw
    // of 63 picks index 1, 'b'.
    for (int i = 0; i < 6; ++i) candidate.push_back(kLetters[pick() % (sizeof kLetters - 1)]);
    if (::mkdirat(fd_, candidate.c_str(), 0777) == 0) {
      name = candidate;
      return true;
    }
    // mkdirat both tests and claims the name, so only a taken name is worth another try.
    if (errno != EEXIST) return false;
  }
  return false;
}

std::optional<unsigned> DirectoryHandle::Mode() const {
  struct stat st{};
  if (::fstat(fd_, &st) != 0) return std::nullopt;
  // Keeps the permission, setuid, setgid and sticky bits and drops the file type: 040755 becomes
  // 0755.
  return static_cast<unsigned>(st.st_mode & 07777);
}

bool DirectoryHandle::SetMode(unsigned mode) { return ::fchmod(fd_, static_cast<mode_t>(mode)) == 0; }

bool DirectoryHandle::Sync() { return ::fsync(fd_) == 0; }

bool DirectoryHandle::CreateFile(const std::string& name, OutputFile& file) {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  struct stat st{};
  // Unlinking instead of truncating leaves a link's target and other hard links untouched. A
  // directory is left alone, and the exclusive open then fails with EEXIST.
  if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
    ::unlinkat(fd_, name.c_str(), 0);
  }
  int fd = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  file.Adopt(fd);
  return true;
}

bool DirectoryHandle::RemoveFile(const std::string& name) { return ::unlinkat(fd_, name.c_str(), 0) == 0; }

bool DirectoryHandle::RemoveTree(const std::string& name) { return RemoveTreeAt(fd_, name); }

bool DirectoryHandle::MoveTo(const std::string& name, const DirectoryHandle& to, const std::string& newName) {
  // The kernel checks for newName and renames in one operation. Only an unsupported flag leads to
  // the fallback; other errors, such as EEXIST, are final.
  if (RenameAt(fd_, name, to.fd_, newName, RENAME_NOREPLACE)) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: test first (the directories are ours).
  struct stat st{};
  if (::fstatat(to.fd_, newName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::renameat(fd_, name.c_str(), to.fd_, newName.c_str()) == 0;
}

bool DirectoryHandle::Exchange(const std::string& a, const std::string& b) {
  if (RenameAt(fd_, a, fd_, b, RENAME_EXCHANGE)) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: three renames through an empty
  // directory of our own (a directory may be renamed over an empty one).
  std::string spare;
  if (!MakeTemporaryDirectory(".swap-", spare)) return false;
  // With a holding X and b holding Y, X moves to spare, Y to a, then X to b. Here a must be a
  // directory, because a file cannot be renamed over the spare one.
  bool ok = ::renameat(fd_, a.c_str(), fd_, spare.c_str()) == 0;
  if (ok && ::renameat(fd_, b.c_str(), fd_, a.c_str()) != 0) {
    // Puts a back under its name, and keeps the errno of the failed rename rather than that of the
    // undo.
    int saved = errno;
    ::renameat(fd_, spare.c_str(), fd_, a.c_str());
    errno = saved;
    return false;
  }
  if (!ok) {
    // Nothing has moved yet, so the spare directory is still empty and can be removed.
    int saved = errno;
    ::unlinkat(fd_, spare.c_str(), AT_REMOVEDIR);
    errno = saved;
    return false;
  }
  return ::renameat(fd_, spare.c_str(), fd_, b.c_str()) == 0;
}

}  // namespace platform
