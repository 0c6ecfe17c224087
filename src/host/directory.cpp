/*
 * Looks at files by path, and at the entries of a directory through one held descriptor. Both ways
 * of opening a directory run through Adopt, which makes either an object that owns the descriptor
 * or an error from errno. Lookups hand that descriptor to the kernel with an entry's name; a
 * listing also wraps it in a stream, which then owns it, so Close releases one or the other.
 */
#include "host/directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "host/files.h"

namespace kinfold {
namespace {

EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kFile;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  // Comes up only for a status taken without following links, as Entries does; StatusOf and
  // StatusOfEntry see the target instead.
  if (S_ISLNK(mode)) return EntryKind::kLink;
  return EntryKind::kOther;
}

FileStatus StatusFrom(const struct stat& st) {
  return {KindOf(st.st_mode),
          {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)}};
}

}  // namespace

std::optional<FileStatus> StatusOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return StatusFrom(st);
}

Result<OpenDirectory> OpenDirectory::Open(const std::string& path, std::string_view shown) {
  return Adopt(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), shown);
}

Result<OpenDirectory> OpenDirectory::Adopt(int fd, std::string_view shown) {
  // errno is read here, so a caller passes the result of its open call straight in.
  if (fd < 0) return ErrnoError("read", std::string(shown), errno);
  return OpenDirectory(fd);
}

OpenDirectory::OpenDirectory(OpenDirectory&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), stream_(std::exchange(other.stream_, nullptr)) {}

OpenDirectory& OpenDirectory::operator=(OpenDirectory&& other) noexcept {
  // Without this check a move onto itself would close the descriptor it is about to keep.
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    stream_ = std::exchange(other.stream_, nullptr);
  }
  return *this;
}

OpenDirectory::~OpenDirectory() { Close(); }

void OpenDirectory::Close() {
  // The stream owns the descriptor it was made from.
  if (stream_ != nullptr) {
    ::closedir(stream_);
  } else if (fd_ >= 0) {
    ::close(fd_);
  }
  stream_ = nullptr;
  fd_ = -1;
}

Result<OpenDirectory> OpenDirectory::OpenChild(const std::string& name,
                                               std::string_view shown) const {
  return Adopt(::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), shown);
}

std::vector<DirectoryItem> OpenDirectory::Entries() const {
  std::vector<DirectoryItem> items;
  // The first listing makes the stream and later ones rewind it. fd_ stays set because the lookups
  // still use it.
  if (stream_ == nullptr) {
    stream_ = ::fdopendir(fd_);
    if (stream_ == nullptr) return items;
  } else {
    ::rewinddir(stream_);
  }
  while (dirent* entry = ::readdir(stream_)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    struct stat st;
    // An entry that vanished since readdir named it is left out.
    if (::fstatat(fd_, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const FileStatus status = StatusFrom(st);
    items.push_back({std::string(name), status.kind, status.id});
  }
  std::sort(items.begin(), items.end(),
            [](const DirectoryItem& a, const DirectoryItem& b) { return a.name < b.name; });
  return items;
}

std::optional<std::string> OpenDirectory::FindEntry(std::string_view name) const {
  return FindEntryAt(fd_, name);
}

std::optional<FileStatus> OpenDirectory::StatusOfEntry(const std::string& name) const {
  struct stat st;
  if (::fstatat(fd_, name.c_str(), &st, 0) != 0) return std::nullopt;
  return StatusFrom(st);
}

std::optional<std::uint64_t> OpenDirectory::FileSize(const std::string& name) const {
  struct stat st;
  // Links are followed here but not in OpenFile, so a link to a regular file has a size and still
  // cannot be opened there.
  if (::fstatat(fd_, name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

int OpenDirectory::OpenFile(const std::string& name) const {
  return ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace kinfold
