#pragma once

#include <string>
#include <string_view>

#include "host/error.h"

namespace kinfold {

// Names are matched as DOS matched them. Each component of the path that does
// not exist exactly is looked up among the entries of its directory without
// regard to ASCII case (among several matches the first in byte order). The
// result is the path as it stands on disk; from the first component that
// matches nothing on, the rest is kept as given, so writing to the result
// creates a new file spelled as the caller spelled it.
std::string ResolvePath(std::string_view path);

// Whether a regular file (or a directory) exists at the resolved path.
bool FileExists(std::string_view path);
bool DirectoryExists(std::string_view path);

// Reads the whole file at the resolved path as bytes.
Result<std::string> ReadFile(std::string_view path);

// The bytes of a whole file for reading through once, without the copy
// ReadFile makes: a regular file is mapped into memory, anything else (a
// pipe, a device) is read. Errors as ReadFile gives them.
class FileBytes {
 public:
  static Result<FileBytes> Open(std::string_view path);
  FileBytes(FileBytes&& other) noexcept;
  FileBytes& operator=(FileBytes&& other) = delete;
  ~FileBytes();

  std::string_view bytes() const { return mapped_ ? std::string_view(mapped_, size_) : read_; }

 private:
  FileBytes() = default;
  const char* mapped_ = nullptr;
  std::size_t size_ = 0;
  std::string read_;
};

// Replaces the file at the resolved path with contents, or creates it. The
// bytes go to a new file beside the target, which is renamed over the target
// only when it is complete, so a failure (disk full, no permission) leaves the
// old file whole. A target that the user may not write is refused like DOS
// refused a read-only file.
Status ReplaceFile(std::string_view path, std::string_view contents);

// Deletes the file at the resolved path. A file that is not there is no error.
Status RemoveFile(std::string_view path);

// dir + name with exactly one separator between them; an empty dir gives name.
std::string JoinPath(std::string_view dir, std::string_view name);

}  // namespace kinfold
