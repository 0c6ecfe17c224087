#include "host/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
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
        if (auto found =
                (part == "." || part == "..") ? std::nullopt : FindIgnoringCase(dir, part)) {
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

Result<std::string> ReadFile(std::string_view path, std::size_t limit) {
  const std::string resolved = ResolvePath(path);
  const std::string shown(path);
  int fd = open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrnoError("read", shown, errno);
  auto fail = [&](int e) -> Result<std::string> {
    close(fd);
    return ErrnoError("read", shown, e);
  };
  struct stat st;
  if (fstat(fd, &st) != 0) return fail(errno);
  if (S_ISDIR(st.st_mode)) return fail(EISDIR);
  const std::size_t size =
      S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  if (size > limit) return fail(EFBIG);
  try {
    // Read straight into the string: a regular file in one piece of its
    // size (and a byte more, to see a file that grew), anything else in
    // pieces.
    const std::size_t most = limit < SIZE_MAX ? limit + 1 : limit;
    std::string data;
    std::size_t length = 0;
    for (;;) {
      if (length == data.size()) {
        if (length == most) break;
        const std::size_t room =
            length == 0 && size > 0 ? size + 1 : std::max<std::size_t>(length, 1 << 16);
        data.resize(length + std::min(room, most - length));
      }
      ssize_t n = read(fd, data.data() + length, data.size() - length);
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(errno);
      }
      if (n == 0) break;
      length += static_cast<std::size_t>(n);
    }
    if (length > limit) return fail(EFBIG);
    data.resize(length);
    close(fd);
    return data;
  } catch (const std::bad_alloc&) {
    return fail(ENOMEM);
  }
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
