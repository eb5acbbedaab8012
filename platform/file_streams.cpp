// file_streams.cpp - streaming files and descriptor-held directories over POSIX.
#include "platform/file_streams.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace platform {
namespace {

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
  struct stat st = link;
  if (info.isSymlink && ::stat(path.c_str(), &st) != 0) return info;  // dangling link
  info.isRegular = S_ISREG(st.st_mode);
  info.isDirectory = S_ISDIR(st.st_mode);
  info.size = static_cast<std::uint64_t>(st.st_size);
  info.device = static_cast<std::uint64_t>(st.st_dev);
  info.inode = static_cast<std::uint64_t>(st.st_ino);
  return info;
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
  off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0) return std::nullopt;
  return static_cast<std::uint64_t>(at);
}

bool OutputFile::Seek(std::uint64_t position) {
  return ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) >= 0;
}

bool OutputFile::Close() {
  int fd = fd_;
  fd_ = -1;
  return fd < 0 || ::close(fd) == 0;
}

PageDirectory::~PageDirectory() {
  if (fd_ >= 0) CloseKeepingErrno(fd_);
}

bool PageDirectory::IsLink(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  struct stat st{};
  return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

PageDirectory::OpenResult PageDirectory::Open(const std::string& path) {
  if (IsLink(path)) return OpenResult::kRefused;
  fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ < 0 && errno == ENOENT) {
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return OpenResult::kFailed;
    fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd_ < 0) return errno == ELOOP ? OpenResult::kRefused : OpenResult::kFailed;
  return OpenResult::kOpened;
}

void PageDirectory::DeleteRegularFiles() {
  if (fd_ < 0) return;
  int listFd = ::dup(fd_);
  if (listFd < 0) return;
  DIR* dir = ::fdopendir(listFd);
  if (!dir) {
    ::close(listFd);
    return;
  }
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st{};
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
  }
  ::closedir(dir);
  for (const auto& name : names) ::unlinkat(fd_, name.c_str(), 0);  // a file that will not go stays
}

bool PageDirectory::CreateFile(const std::string& name, OutputFile& file) {
  if (fd_ < 0) return false;
  struct stat st{};
  if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
    ::unlinkat(fd_, name.c_str(), 0);
  }
  int fd = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  file.Adopt(fd);
  return true;
}

}  // namespace platform
