// temp_dir.h - a scratch directory for a test, removed afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace testing_support {

// Creates a uniquely named directory under the system's temporary path and removes it with its
// contents on destruction; the file helpers take names relative to it. A second class switches the
// process's working directory for a scope.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "bbspack-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer.
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    // With an error_code, remove_all reports file system errors without throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  void Write(const std::string& name, const std::string& data) const {
    // The temporary stream closes at the end of this statement, so a later Read sees the data.
    std::ofstream(path_ + "/" + name, std::ios::binary) << data;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(path_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(path_ + "/" + name); }

 private:
  std::string path_;
};

// Changes the current directory for the life of a scope.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& dir) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ScopedCwd() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

}  // namespace testing_support
