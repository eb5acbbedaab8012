// file_streams.h - file operations beyond platform/files.h, used by the archive tools:
// streaming reads, a seekable archive writer, and a page directory that is
// written only through its own descriptor and never through a symbolic link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct FileInfo {
  bool isRegular = false;
  bool isDirectory = false;
  bool isSymlink = false;      // the path itself is a link (not followed for this flag)
  std::uint64_t size = 0;      // of what the path names (links followed)
  std::uint64_t device = 0, inode = 0;
};

// What path names, links followed; isSymlink tells whether path itself is one.
std::optional<FileInfo> GetFileInfo(const std::string& path);

// A file open for reading. Every failing call leaves errno set.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // False for a directory too (errno EISDIR), as on DOS.
  bool Open(const std::string& path);
  std::optional<std::uint64_t> Size() const;
  // Reads up to n bytes (fewer only at the end); nullopt on a read error.
  std::optional<std::size_t> Read(std::uint8_t* buffer, std::size_t n);
  bool Close();
  bool isOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// An archive being written: create (replacing), write, tell, seek, close.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Create(const std::string& path);
  // Takes an already opened descriptor (owned from then on).
  void Adopt(int fd) { fd_ = fd; }
  bool Write(const void* data, std::size_t n);
  std::optional<std::uint64_t> Position() const;
  bool Seek(std::uint64_t position);
  bool Close();
  bool isOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// A page's directory on the board, held open by descriptor so that every name
// is looked up inside it and nothing follows a link out of it.
class PageDirectory {
 public:
  enum class OpenResult { kOpened, kRefused, kFailed };

  PageDirectory() = default;
  ~PageDirectory();
  PageDirectory(const PageDirectory&) = delete;
  PageDirectory& operator=(const PageDirectory&) = delete;

  // A path that is itself a symbolic link is refused without touching it.
  static bool IsLink(const std::string& path);
  // Opens path, creating it (one level) when it does not exist.
  OpenResult Open(const std::string& path);
  // Deletes the regular files in it; links, subdirectories and files that
  // cannot be deleted stay.
  void DeleteRegularFiles();
  // Creates name anew inside the directory: whatever stands under that name
  // (a file or a link) is removed first, and the new file is made exclusively
  // without following links. False when it cannot be made.
  bool CreateFile(const std::string& name, OutputFile& file);

 private:
  int fd_ = -1;
};

}  // namespace platform
