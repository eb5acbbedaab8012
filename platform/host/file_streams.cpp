// file_streams.cpp - streaming files and descriptor-held directories over POSIX.
#include "platform/host/file_streams.h"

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

using common::IoError;
using common::LastError;
using common::Result;
using common::Status;
using common::StatusOf;

namespace {

void CloseKeepingErrno(int fd) {
  int saved = errno;
  ::close(fd);
  errno = saved;
}

}  // namespace

namespace internal {

void GiveToDirectoryOwner(int fd, const std::string& path) {
  const std::string dir = DirectoryOf(path);
  struct stat st {};
  if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0) return;
  if (::geteuid() == 0 && (st.st_uid != 0 || st.st_gid != 0)) (void)::fchown(fd, st.st_uid, st.st_gid);
  struct stat file {};
  if ((st.st_mode & (S_ISGID | S_IWGRP)) == (S_ISGID | S_IWGRP) && ::fstat(fd, &file) == 0 &&
      (file.st_mode & S_IRGRP) != 0)
    (void)::fchmod(fd, (file.st_mode & 07777) | S_IWGRP);
}

}  // namespace internal

Result<FileInfo> GetFileInfo(const std::string& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0) return LastError();
  FileInfo info;
  info.isSymlink = S_ISLNK(link.st_mode);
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

Result<std::string> RealPath(const std::string& path) {
  char* real = ::realpath(path.empty() ? "." : path.c_str(), nullptr);
  if (!real) return LastError();
  std::string out(real);
  std::free(real);
  return out;
}

InputFile::~InputFile() {
  if (fd_ >= 0) CloseKeepingErrno(fd_);
}

Status InputFile::Open(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return LastError();
  // Linux opens a directory for reading; as a file to read it does not exist.
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    return IoError{EISDIR};
  }
  return {};
}

Result<std::uint64_t> InputFile::Size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return LastError();
  return static_cast<std::uint64_t>(st.st_size);
}

Result<std::size_t> InputFile::Read(std::uint8_t* buffer, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    ssize_t k = ::read(fd_, buffer + got, n - got);
    if (k < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    if (k == 0) break;
    got += static_cast<std::size_t>(k);
  }
  return got;
}

Status InputFile::Close() {
  int fd = fd_;
  fd_ = -1;
  return fd < 0 ? Status{} : StatusOf(::close(fd));
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
  if (fd_ >= 0) CloseKeepingErrno(fd_);
  fd_ = -1;
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
  tempPath_.clear();
  targetPath_.clear();
  signalsHeld_.reset();
}

Status OutputFile::CreateReplacing(const std::string& path, LinkPolicy links) {
  Discard();
  std::string target = ResolvePath(path);
  // A file that is a symbolic link (a config kept elsewhere) is replaced
  // where the link points, and the link stays; or the rename replaces the link.
  struct stat linkStat {};
  if (links == LinkPolicy::kWriteTarget && lstat(target.c_str(), &linkStat) == 0 && S_ISLNK(linkStat.st_mode)) {
    if (char* real = realpath(target.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  // A directory in the way would only be found at the rename, after all the writing.
  struct stat inWay {};
  if ((links == LinkPolicy::kWriteTarget ? ::stat(target.c_str(), &inWay) : ::lstat(target.c_str(), &inWay)) == 0 &&
      S_ISDIR(inWay.st_mode)) {
    return IoError{EISDIR};
  }
  std::string dir = DirectoryOf(target);
  std::string base = target.substr(dir.size());
  std::string temp = dir + "." + base + ".XXXXXX";
  std::vector<char> tmpl(temp.begin(), temp.end());
  tmpl.push_back('\0');
  // A hang-up or termination from here on would leave the temporary file
  // behind: it waits until the file is in place (or removed).
  signalsHeld_.emplace();
  int fd = mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) {
    const IoError error = LastError();
    signalsHeld_.reset();
    return error;
  }
  fd_ = fd;
  tempPath_ = tmpl.data();
  targetPath_ = target;
  // Keep the old file's permissions; a new file gets the usual 0644 less umask.
  // A new file also gets its directory's owner when root makes it; a
  // replaced one keeps its owner. Both are best effort: a file system without
  // owners or modes (a FAT share) refuses them, and the data still goes in.
  struct stat st {};
  if ((links == LinkPolicy::kWriteTarget ? stat(target.c_str(), &st) : lstat(target.c_str(), &st)) == 0 &&
      S_ISREG(st.st_mode)) {
    if (::geteuid() == 0) (void)::fchown(fd, st.st_uid, st.st_gid);
    (void)::fchmod(fd, st.st_mode & 07777);
  } else {
    mode_t mask = umask(0);
    umask(mask);
    (void)::fchmod(fd, 0666 & ~mask);
    internal::GiveToDirectoryOwner(fd, target);
  }
  return {};
}

Status OutputFile::Write(const void* data, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (n > 0) {
    ssize_t k = ::write(fd_, p, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return {};
}

Result<std::uint64_t> OutputFile::Position() const {
  off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0) return LastError();
  return static_cast<std::uint64_t>(at);
}

Status OutputFile::Seek(std::uint64_t position) {
  return StatusOf(::lseek(fd_, static_cast<off_t>(position), SEEK_SET));
}

Status OutputFile::Sync() { return StatusOf(::fsync(fd_)); }

Status OutputFile::Close() {
  if (!tempPath_.empty()) {
    Discard();
    return {};
  }
  int fd = fd_;
  fd_ = -1;
  return fd < 0 ? Status{} : StatusOf(::close(fd));
}

Status OutputFile::Commit() {
  if (tempPath_.empty()) return IoError{EBADF};
  Status done = Sync();
  const int fd = fd_;
  fd_ = -1;
  if (Status closed = StatusOf(::close(fd)); done) done = closed;
  if (done) done = StatusOf(::rename(tempPath_.c_str(), targetPath_.c_str()));
  if (done) tempPath_.clear();  // in place: nothing to remove
  Discard();
  return done;
}

namespace {

// Opens the directory path in dirFd: ENOENT when nothing is there, ELOOP for
// a link that is not to be followed, ENOTDIR for anything but a directory.
Status OpenDirectoryAt(int dirFd, const char* path, bool followLink, int& fd) {
  fd = ::openat(dirFd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
  if (fd >= 0) return {};
  const IoError error = LastError();
  if (error.missing()) return error;
  struct stat st {};
  if (::fstatat(dirFd, path, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(st.st_mode)) return IoError{followLink ? ENOTDIR : ELOOP};
    if (!S_ISDIR(st.st_mode)) return IoError{ENOTDIR};
  }
  return error;
}

// renameat2 with flags; EINVAL where the file system cannot.
Status RenameAt(int fromDir, const std::string& from, int toDir, const std::string& to, unsigned flags) {
  return StatusOf(::renameat2(fromDir, from.c_str(), toDir, to.c_str(), flags));
}

Status RemoveTreeAt(int dirFd, const std::string& name) {
  struct stat st {};
  if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    const IoError error = LastError();
    return error.missing() ? Status{} : Status{error};
  }
  if (!S_ISDIR(st.st_mode)) {
    if (::unlinkat(dirFd, name.c_str(), 0) == 0 || errno == ENOENT) return {};
    return LastError();
  }
  int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return LastError();
  // A read-only directory of our own is emptied all the same; where the mode
  // cannot be changed the removals below tell why.
  (void)::fchmod(fd, 0700);
  int listFd = ::dup(fd);
  DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
  if (!dir) {
    const IoError error = LastError();
    if (listFd >= 0) ::close(listFd);
    ::close(fd);
    return error;
  }
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir)) {
    std::string entry = e->d_name;
    if (entry != "." && entry != "..") names.push_back(entry);
  }
  ::closedir(dir);
  Status done;
  for (const auto& entry : names) {
    if (Status removed = RemoveTreeAt(fd, entry); !removed && done) done = removed;
  }
  ::close(fd);
  if (done) done = StatusOf(::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR));
  return done;
}

}  // namespace

DirectoryHandle::~DirectoryHandle() { Close(); }

void DirectoryHandle::Close() {
  if (fd_ >= 0) CloseKeepingErrno(fd_);
  fd_ = -1;
}

Status DirectoryHandle::Open(const std::string& path) {
  Close();
  return OpenDirectoryAt(AT_FDCWD, path.empty() ? "." : path.c_str(), true, fd_);
}

Status DirectoryHandle::OpenIn(const DirectoryHandle& parent, const std::string& name) {
  Close();
  return OpenDirectoryAt(parent.fd_, name.c_str(), false, fd_);
}

Result<std::vector<DirEntry>> DirectoryHandle::List() const {
  int listFd = fd_ >= 0 ? ::dup(fd_) : -1;
  DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
  if (!dir) {
    const IoError error = fd_ >= 0 ? LastError() : IoError{EBADF};
    if (listFd >= 0) ::close(listFd);
    return error;
  }
  ::rewinddir(dir);
  std::vector<DirEntry> out;
  while (dirent* e = ::readdir(dir)) {
    DirEntry entry;
    entry.name = e->d_name;
    if (entry.name == "." || entry.name == "..") continue;
    struct stat st {};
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

Result<std::string> DirectoryHandle::MakeTemporaryDirectory(const std::string& prefix) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  std::minstd_rand pick(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = prefix;
    for (int i = 0; i < 6; ++i) candidate.push_back(kLetters[pick() % (sizeof kLetters - 1)]);
    if (::mkdirat(fd_, candidate.c_str(), 0777) == 0) return candidate;
    if (errno != EEXIST) return LastError();
  }
  return IoError{EEXIST};
}

Result<unsigned> DirectoryHandle::Mode() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return LastError();
  return static_cast<unsigned>(st.st_mode & 07777);
}

Status DirectoryHandle::SetMode(unsigned mode) { return StatusOf(::fchmod(fd_, static_cast<mode_t>(mode))); }

Status DirectoryHandle::Sync() { return StatusOf(::fsync(fd_)); }

Status DirectoryHandle::CreateFile(const std::string& name, OutputFile& file) {
  if (fd_ < 0) return IoError{EBADF};
  struct stat st {};
  if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
    // What cannot be removed makes the exclusive create below fail with EEXIST.
    (void)::unlinkat(fd_, name.c_str(), 0);
  }
  int fd = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return LastError();
  file.Adopt(fd);
  return {};
}

Status DirectoryHandle::RemoveFile(const std::string& name) { return StatusOf(::unlinkat(fd_, name.c_str(), 0)); }

Status DirectoryHandle::RemoveTree(const std::string& name) { return RemoveTreeAt(fd_, name); }

Status DirectoryHandle::MoveTo(const std::string& name, const DirectoryHandle& to, const std::string& newName) {
  Status moved = RenameAt(fd_, name, to.fd_, newName, RENAME_NOREPLACE);
  if (moved || (moved.error().code != EINVAL && moved.error().code != ENOSYS)) return moved;
  // A file system without the flag: test first (the directories are ours).
  struct stat st {};
  if (::fstatat(to.fd_, newName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return IoError{EEXIST};
  return StatusOf(::renameat(fd_, name.c_str(), to.fd_, newName.c_str()));
}

Status DirectoryHandle::Exchange(const std::string& a, const std::string& b) {
  Status swapped = RenameAt(fd_, a, fd_, b, RENAME_EXCHANGE);
  if (swapped || (swapped.error().code != EINVAL && swapped.error().code != ENOSYS)) return swapped;
  // A file system without the flag: three renames through an empty
  // directory of our own (a directory may be renamed over an empty one).
  auto spare = MakeTemporaryDirectory(".swap-");
  if (!spare) return spare.error();
  if (Status first = StatusOf(::renameat(fd_, a.c_str(), fd_, spare->c_str())); !first) {
    (void)::unlinkat(fd_, spare->c_str(), AT_REMOVEDIR);  // still empty: nothing of ours in it
    return first;
  }
  if (Status second = StatusOf(::renameat(fd_, b.c_str(), fd_, a.c_str())); !second) {
    // a back in its place; should that fail too, a stays under the spare name
    // and the failure of the second step is what the caller hears.
    (void)::renameat(fd_, spare->c_str(), fd_, a.c_str());
    return second;
  }
  return StatusOf(::renameat(fd_, spare->c_str(), fd_, b.c_str()));
}

}  // namespace platform
