#pragma once

#include <string>
#include <utility>
#include <variant>

namespace kinfold {

// A failure of an operation on an outside resource: what was tried, on which
// file, and the system's own words for why it failed.
struct Error {
  std::string operation;  // a verb: "read", "write", "open", "create", "delete", ...
  std::string path;
  std::string message;  // such as "No such file or directory"

  // "cannot read /x/A.TT: No such file or directory", with control bytes
  // shown escaped: a file name must not put escape sequences on a terminal.
  // A failure that is no operation on a file (an empty operation) is its
  // message alone.
  std::string Describe() const;
};

// Builds an Error from an errno value.
Error ErrnoError(std::string operation, std::string path, int errno_value);

// A value or the Error that prevented it. Errors are values in the logic layers:
// nothing throws across the event loop.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}      // NOLINT(runtime/explicit)
  Result(Error error) : state_(std::move(error)) {}  // NOLINT(runtime/explicit)

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

// Success or an Error, for operations that return nothing.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : error_(std::move(error)), ok_(false) {}  // NOLINT(runtime/explicit)

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Error& error() const { return error_; }

 private:
  Error error_;
  bool ok_ = true;
};

}  // namespace kinfold
