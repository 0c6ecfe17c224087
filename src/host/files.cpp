#include "host/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

namespace kinfold {
namespace {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of dir whose name equals name without regard to ASCII case; the
// first in byte order when there are several.
std::optional<std::string> FindIgnoringCase(const std::string& dir, std::string_view name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* entry = readdir(d)) {
    std::string_view candidate(entry->d_name);
    if (EqualsIgnoringAsciiCase(candidate, name) && (!best || candidate < *best)) {
      best = std::string(candidate);
    }
  }
  closedir(d);
  return best;
}

}  // namespace

std::string ResolvePath(std::string_view path) {
  std::string whole(path);
  if (whole.empty() || Exists(whole)) return whole;

  std::string resolved;
  std::size_t pos = 0;
  if (path.front() == '/') {
    resolved = "/";
    pos = 1;
  }
  while (pos <= path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(pos, end - pos);
    bool last = end == path.size();
    if (!part.empty()) {
      std::string dir = resolved;
      std::string candidate = resolved + std::string(part);
      if (!Exists(candidate)) {
        if (auto found = (part == "." || part == "..") ? std::nullopt
                                                        : FindIgnoringCase(dir, part)) {
          candidate = resolved + *found;
        } else {
          // Nothing matches: the rest stays as given.
          return resolved + std::string(path.substr(pos));
        }
      }
      resolved = candidate;
    }
    if (last) break;
    if (!resolved.empty() && resolved.back() != '/') resolved += '/';
    pos = end + 1;
  }
  return resolved;
}

bool FileExists(std::string_view path) {
  struct stat st;
  return stat(ResolvePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view path) {
  struct stat st;
  return stat(ResolvePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Result<std::string> ReadFile(std::string_view path) {
  const std::string resolved = ResolvePath(path);
  const std::string shown(path);
  int fd = open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrnoError("read", shown, errno);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int e = errno;
    close(fd);
    return ErrnoError("read", shown, e);
  }
  if (S_ISDIR(st.st_mode)) {
    close(fd);
    return ErrnoError("read", shown, EISDIR);
  }
  std::string data;
  if (S_ISREG(st.st_mode) && st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      close(fd);
      return ErrnoError("read", shown, e);
    }
    if (n == 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return data;
}

Result<FileBytes> FileBytes::Open(std::string_view path) {
  const std::string resolved = ResolvePath(path);
  const std::string shown(path);
  int fd = open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrnoError("read", shown, errno);
  struct stat st;
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
  void* mapped = regular ? mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ,
                                MAP_PRIVATE | MAP_POPULATE, fd, 0)
                         : MAP_FAILED;
  close(fd);
  FileBytes file;
  if (mapped != MAP_FAILED) {
    file.mapped_ = static_cast<const char*>(mapped);
    file.size_ = static_cast<std::size_t>(st.st_size);
    return file;
  }
  Result<std::string> text = ReadFile(path);
  if (!text) return text.error();
  file.read_ = std::move(*text);
  return file;
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : mapped_(std::exchange(other.mapped_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      read_(std::move(other.read_)) {}

FileBytes::~FileBytes() {
  if (mapped_ != nullptr) munmap(const_cast<char*>(mapped_), size_);
}

Status ReplaceFile(std::string_view path, std::string_view contents) {
  const std::string target = ResolvePath(path);
  const std::string shown(path);
  struct stat st;
  bool existed = stat(target.c_str(), &st) == 0;
  if (existed) {
    if (S_ISDIR(st.st_mode)) return ErrnoError("write", shown, EISDIR);
    if (access(target.c_str(), W_OK) != 0) return ErrnoError("write", shown, errno);
  }

  std::string temp = target + ".kinfold-" + std::to_string(getpid()) + ".tmp";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                existed ? (st.st_mode & 07777) : 0666);
  if (fd < 0) return ErrnoError("write", shown, errno);

  auto fail = [&](int e) -> Status {
    close(fd);
    unlink(temp.c_str());
    return ErrnoError("write", shown, e);
  };
  std::size_t done = 0;
  while (done < contents.size()) {
    ssize_t n = write(fd, contents.data() + done, contents.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return fail(errno);
  if (close(fd) != 0) {
    int e = errno;
    unlink(temp.c_str());
    return ErrnoError("write", shown, e);
  }
  if (rename(temp.c_str(), target.c_str()) != 0) {
    int e = errno;
    unlink(temp.c_str());
    return ErrnoError("write", shown, e);
  }
  return {};
}

Status RemoveFile(std::string_view path) {
  const std::string resolved = ResolvePath(path);
  if (unlink(resolved.c_str()) != 0 && errno != ENOENT) {
    return ErrnoError("delete", std::string(path), errno);
  }
  return {};
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string joined(dir);
  if (joined.back() == '/') {
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  } else if (name.empty() || name.front() != '/') {
    joined += '/';
  }
  joined += name;
  return joined;
}

}  // namespace kinfold
