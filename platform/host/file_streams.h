// file_streams.h - file operations beyond platform/host/files.h, used by the archive tools:
// streaming reads, a seekable writer that replaces its file whole, and
// directories that are written only through their own descriptor and never
// through a symbolic link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/files.h"
#include "platform/host/signals.h"

namespace platform {

struct FileInfo {
  bool isRegular = false;
  bool isDirectory = false;
  bool isSymlink = false;  // the path itself is a link (not followed for this flag)
  std::uint64_t size = 0;  // of what the path names (links followed)
  std::uint64_t device = 0, inode = 0;
  bool readOnly = false;  // a file this process may not write (no write bit, or no access)
};

// What path names, links followed; isSymlink tells whether path itself is one.
common::Result<FileInfo> GetFileInfo(const std::string& path);

// The absolute path with every link and "." / ".." resolved.
common::Result<std::string> RealPath(const std::string& path);

// A file open for reading.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Fails for a directory too (EISDIR), as on DOS.
  common::Status Open(const std::string& path);
  common::Result<std::uint64_t> Size() const;
  // Reads up to n bytes (fewer only at the end).
  common::Result<std::size_t> Read(std::uint8_t* buffer, std::size_t n);
  common::Status Close();
  bool isOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// A file being written: create, write, tell, seek, close. A file made by
// CreateReplacing takes the place of the old one only at Commit.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Starts the file that is to replace path: written as a temporary file
  // beside it, it takes path's place (found the DOS way, any letter case,
  // else as spelled) only when Commit succeeds, so a failure or a crash
  // before that leaves the old file whole. Without Commit the temporary
  // file is removed when this object closes.
  // links: as for WriteFileAtomic.
  common::Status CreateReplacing(const std::string& path, LinkPolicy links = LinkPolicy::kWriteTarget);
  // Takes an already opened descriptor (owned from then on).
  void Adopt(int fd) { fd_ = fd; }
  common::Status Write(const void* data, std::size_t n);
  common::Result<std::uint64_t> Position() const;
  common::Status Seek(std::uint64_t position);
  // Flushes the written data to the disk.
  common::Status Sync();
  // Closes the file. A file from CreateReplacing that was not committed is removed.
  common::Status Close();
  // For a file from CreateReplacing: flushes it, closes it and renames it
  // over the file it replaces.
  common::Status Commit();
  bool isOpen() const { return fd_ >= 0; }

 private:
  void Discard();
  int fd_ = -1;
  std::string tempPath_, targetPath_;       // set by CreateReplacing until Commit
  std::optional<SignalsHeld> signalsHeld_;  // while a temporary file stands
};

// A directory held open by descriptor: every name given to it is one
// component looked up inside it, and nothing follows a link out of it.
class DirectoryHandle {
 public:
  DirectoryHandle() = default;
  ~DirectoryHandle();
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;

  // Opens the directory path (a link to a directory is followed: the sysop's
  // path). Fails with ENOENT when it is missing, ENOTDIR when it is no directory.
  common::Status Open(const std::string& path);
  // Opens the subdirectory name of parent; a link there is refused (ELOOP).
  common::Status OpenIn(const DirectoryHandle& parent, const std::string& name);
  void Close();
  bool isOpen() const { return fd_ >= 0; }

  // The entries ("." and ".." left out), links reported as links.
  common::Result<std::vector<DirEntry>> List() const;
  // Makes a new empty subdirectory prefix + six random characters; returns its name.
  common::Result<std::string> MakeTemporaryDirectory(const std::string& prefix);
  common::Result<unsigned> Mode() const;
  common::Status SetMode(unsigned mode);
  // Flushes the directory's entries to the disk.
  common::Status Sync();

  // Creates name anew: whatever stands under that name (a file or a link,
  // not a directory) is removed first, and the new file is made exclusively
  // without following links.
  common::Status CreateFile(const std::string& name, OutputFile& file);
  common::Status RemoveFile(const std::string& name);
  // Removes name and, when it is a directory, everything in it; links are
  // removed, never followed. Fails when something stays.
  common::Status RemoveTree(const std::string& name);
  // Moves name to newName in directory to; never replaces what is there.
  common::Status MoveTo(const std::string& name, const DirectoryHandle& to, const std::string& newName);
  // Swaps the entries a and b of this directory in one step.
  common::Status Exchange(const std::string& a, const std::string& b);

 private:
  int fd_ = -1;
};

namespace internal {
// A file root makes (the sysop running the door by hand) belongs to whoever
// owns its directory, so the door's own user can still write it later. In a
// directory shared by a group (group-writable and set-group-ID, as the
// package makes the state directory) a new file is group-writable too, so
// every user of that group can append to it.
void GiveToDirectoryOwner(int fd, const std::string& path);
}  // namespace internal

}  // namespace platform
