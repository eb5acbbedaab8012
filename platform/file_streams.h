// file_streams.h - file operations beyond platform/files.h, used by the archive tools:
// streaming reads, a seekable archive writer, and directories that are
// written only through their own descriptor and never through a symbolic link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

struct FileInfo {
  bool isRegular = false;
  bool isDirectory = false;
  bool isSymlink = false;      // the path itself is a link (not followed for this flag)
  std::uint64_t size = 0;      // of what the path names (links followed)
  std::uint64_t device = 0, inode = 0;
  bool readOnly = false;       // a file this process may not write (no write bit, or no access)
};

// What path names, links followed; isSymlink tells whether path itself is one.
std::optional<FileInfo> GetFileInfo(const std::string& path);

// The absolute path with every link and "." / ".." resolved; nullopt when it does not exist.
std::optional<std::string> RealPath(const std::string& path);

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
  // Flushes the written data to the disk.
  bool Sync();
  bool Close();
  bool isOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// A directory held open by descriptor: every name given to it is one
// component looked up inside it, and nothing follows a link out of it.
class DirectoryHandle {
 public:
  enum class OpenResult { kOpened, kMissing, kLink, kNotADirectory, kFailed };

  DirectoryHandle() = default;
  ~DirectoryHandle();
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;

  // Opens the directory path (a link to a directory is followed: the sysop's path).
  OpenResult Open(const std::string& path);
  // Opens the subdirectory name of parent; a link there is refused (kLink).
  OpenResult OpenIn(const DirectoryHandle& parent, const std::string& name);
  void Close();
  bool isOpen() const { return fd_ >= 0; }

  // The entries ("." and ".." left out), links reported as links.
  std::optional<std::vector<DirEntry>> List() const;
  // Makes a new empty subdirectory prefix + six random characters; its name in name.
  bool MakeTemporaryDirectory(const std::string& prefix, std::string& name);
  std::optional<unsigned> Mode() const;
  bool SetMode(unsigned mode);
  // Flushes the directory's entries to the disk.
  bool Sync();

  // Creates name anew: whatever stands under that name (a file or a link,
  // not a directory) is removed first, and the new file is made exclusively
  // without following links. False (errno set) when it cannot be made.
  bool CreateFile(const std::string& name, OutputFile& file);
  bool RemoveFile(const std::string& name);
  // Removes name and, when it is a directory, everything in it; links are
  // removed, never followed. False (errno set) when something stays.
  bool RemoveTree(const std::string& name);
  // Moves name to newName in directory to; never replaces what is there.
  bool MoveTo(const std::string& name, const DirectoryHandle& to, const std::string& newName);
  // Swaps the entries a and b of this directory in one step.
  bool Exchange(const std::string& a, const std::string& b);

 private:
  int fd_ = -1;
};

}  // namespace platform
