#pragma once

#include <cstddef>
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

// The largest file a reader takes in whole: 1 GiB.
inline constexpr std::size_t kReadLimit = std::size_t{1} << 30;

// Reads the whole file at the resolved path as bytes, into memory of its own:
// another program that cuts the file short or writes to it meanwhile cannot
// disturb the reader. A file (or an endless stream) longer than limit is
// refused with "File too large"; memory that cannot be had is "Cannot
// allocate memory", never an abort.
Result<std::string> ReadFile(std::string_view path, std::size_t limit = kReadLimit);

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
