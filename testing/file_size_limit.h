// file_size_limit.h - a full disk for tests: files may grow to a given size
// only, and a write past it fails with EFBIG (SIGXFSZ is ignored meanwhile),
// or, with killed, kills the process as SIGXFSZ does by default (a crash in
// the middle of a write). It works for root too, where a read-only or full
// file system is hard to have.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace testing_support {

class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes, bool killed = false) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    savedSignal_ = std::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
    rlimit small = saved_;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~ScopedFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, savedSignal_);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*savedSignal_)(int) = SIG_DFL;
};

}  // namespace testing_support
