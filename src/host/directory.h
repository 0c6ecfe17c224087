#pragma once

#include <dirent.h>

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/error.h"

namespace kinfold {

// What names one file on the host, whatever path leads to it.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  auto operator<=>(const FileId&) const = default;
};

enum class EntryKind { kFile, kDirectory, kLink, kOther };

struct DirectoryItem {
  std::string name;
  EntryKind kind = EntryKind::kOther;  // the entry itself: a link is kLink
  FileId id;                           // of the entry itself, a link not followed
};

// The kind and identity of what path leads to, links followed; nothing when
// it cannot be looked at.
struct FileStatus {
  EntryKind kind = EntryKind::kOther;
  FileId id;
};
std::optional<FileStatus> StatusOf(const std::string& path);

// A directory held open. Everything inside it is looked at relative to it, so
// the cost of a look does not grow with how deep the directory lies.
class OpenDirectory {
 public:
  // Opens the directory at path as given (not resolved). The error names the
  // directory as `shown`.
  static Result<OpenDirectory> Open(const std::string& path, std::string_view shown);

  OpenDirectory(OpenDirectory&& other) noexcept;
  OpenDirectory& operator=(OpenDirectory&& other) noexcept;
  OpenDirectory(const OpenDirectory&) = delete;
  OpenDirectory& operator=(const OpenDirectory&) = delete;
  ~OpenDirectory();

  // The subdirectory `name` of this one; a symbolic link is not followed.
  Result<OpenDirectory> OpenChild(const std::string& name, std::string_view shown) const;

  // The entries, "." and ".." left out, in byte order of their names.
  std::vector<DirectoryItem> Entries() const;

  // The name of the entry that `name` stands for without regard to ASCII
  // case, as FindEntryAt finds it.
  std::optional<std::string> FindEntry(std::string_view name) const;

  // What the entry is once links are followed; nothing when it cannot be looked at.
  std::optional<FileStatus> StatusOfEntry(const std::string& name) const;
  // The size of the regular file `name` (links followed); nothing for anything else.
  std::optional<std::uint64_t> FileSize(const std::string& name) const;
  // Opens the file `name` for reading, a link not followed: -1 when it cannot
  // be opened. CloseFile closes it again.
  int OpenFile(const std::string& name) const;

 private:
  explicit OpenDirectory(int fd) : fd_(fd) {}
  // The directory of a descriptor just opened (-1 when opening failed, errno
  // telling why).
  static Result<OpenDirectory> Adopt(int fd, std::string_view shown);
  void Close();

  int fd_ = -1;
  // The stream that lists the entries, made from fd_ when they are first
  // listed: a directory that is only opened and looked into costs no stream.
  mutable DIR* stream_ = nullptr;
};

}  // namespace kinfold
