// result.h - the outcome of a file or device operation: its value, or the
// system's reason it failed. Every I/O operation of the programs returns one.
#pragma once

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <variant>

namespace common {

// Why an operation failed: the errno value it failed with.
struct IoError {
  int code = EIO;

  // The system's text for the code ("No such file or directory").
  std::string message() const { return std::strerror(code); }
  // The file (or a directory on its path) is not there.
  bool missing() const { return code == ENOENT; }

  friend bool operator==(const IoError&, const IoError&) = default;
};

// The error the last failed system call left in errno (EIO when it left none).
inline IoError LastError() { return {errno != 0 ? errno : EIO}; }

// A value of type T, or the IoError that kept the operation from making one.
// [[nodiscard]]: a caller that drops a Result drops a failure unseen; one
// that means to (a clean-up after an error already told) says so with (void).
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: a value is a success
  Result(IoError error) : state_(std::in_place_index<1>, error) {}       // NOLINT: an error is a failure

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // The value; std::bad_variant_access when the operation failed.
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  template <typename U>
  T value_or(U&& fallback) const& {
    return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
  }

  // The reason; only for a failed operation.
  const IoError& error() const { return std::get<1>(state_); }

  // Equal to a value when it succeeded with that value (as std::expected).
  template <typename U>
  friend bool operator==(const Result& result, const U& other) {
    return result.ok() && result.value() == other;
  }

 private:
  std::variant<T, IoError> state_;
};

// The outcome of an operation that makes no value: done, or why not.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(IoError error) : error_(error), failed_(true) {}  // NOLINT: an error is a failure

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  // The reason; only for a failed operation.
  const IoError& error() const { return error_; }

 private:
  IoError error_{0};
  bool failed_ = false;
};

using Status = Result<void>;

// Status of a system call's return value: done when it is not negative, else errno's error.
inline Status StatusOf(long systemCallResult) {
  if (systemCallResult < 0) return LastError();
  return {};
}

}  // namespace common
