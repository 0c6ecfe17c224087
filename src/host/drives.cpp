/*
 * Works out which mounted file system a path lies on and what the current directory is, even once
 * that has been removed. DriveOf compares device numbers up the real path, while DriveHolding only
 * compares text against a given list. CurrentDirectory climbs from the path the kernel reports
 * until a directory is there, and MountedDrives and CurrentDriveRoot build on it. StartDirectory
 * keeps a descriptor where it can, to ask about the directory itself and not its name.
 */
#include "host/drives.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

#include "host/files.h"

namespace kinfold {

std::vector<std::string> MountedDrives() {
  static const std::set<std::string> kReal = {
      "ext2", "ext3", "ext4", "xfs",     "btrfs", "vfat", "exfat", "ntfs", "ntfs3",   "fuseblk",
      "zfs",  "f2fs", "jfs",  "overlay", "9p",    "nfs",  "nfs4",  "cifs", "hfsplus", "virtiofs"};
  std::vector<std::string> drives;
  std::ifstream mounts("/proc/self/mounts");
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device, dir, type;
    fields >> device >> dir >> type;
    if (!kReal.count(type)) continue;
    if (std::find(drives.begin(), drives.end(), dir) == drives.end()) drives.push_back(dir);
  }
  // Either may be on a type that kReal lacks, such as a current directory on tmpfs, so both are
  // added unless already listed.
  for (std::string always : {std::string("/"), DriveOf(CurrentDirectory())}) {
    if (std::find(drives.begin(), drives.end(), always) == drives.end()) drives.push_back(always);
  }
  std::sort(drives.begin(), drives.end());
  return drives;
}

std::string DriveHolding(const std::vector<std::string>& drives, std::string_view path) {
  std::string best = "/";
  for (const std::string& d : drives) {
    // The byte after the prefix must be a slash: "/home" holds "/home/x" but not "/homework",
    // whose byte 5 is 'w'.
    bool under = d == "/" || path == d ||
                 (path.size() > d.size() && path.substr(0, d.size()) == d && path[d.size()] == '/');
    if (under && d.size() > best.size()) best = d;
  }
  return best;
}

Result<std::vector<DirectoryEntry>> ListDirectory(std::string_view directory) {
  std::error_code ec;
  std::filesystem::directory_iterator it(ReachablePath(directory), ec);
  if (ec) return ErrnoError("read", std::string(directory), ec.value());
  std::vector<DirectoryEntry> out;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return ErrnoError("read", std::string(directory), ec.value());
    // Kept apart from ec, which tells of the listing itself: a link that points at nothing is
    // neither kind and is skipped without ending the list.
    std::error_code type_ec;
    bool dir = it->is_directory(type_ec);
    bool file = it->is_regular_file(type_ec);
    if (!dir && !file) continue;
    out.push_back({it->path().filename().string(), dir});
  }
  return out;
}

namespace {

// The path the kernel knows the current directory by, also once it has been
// removed (Linux names it "PATH (deleted)" then); nothing without /proc.
std::optional<std::string> CurrentDirectoryPath() {
  std::error_code ec;
  auto p = std::filesystem::current_path(ec);
  if (!ec && !p.empty() && p.native().front() == '/') return p.string();
  std::string link(PATH_MAX, '\0');
  const ssize_t n = readlink("/proc/self/cwd", link.data(), link.size());
  // A link that fills the whole buffer may have been cut short, so it is refused.
  if (n <= 0 || static_cast<std::size_t>(n) >= link.size() || link.front() != '/') {
    return std::nullopt;
  }
  link.resize(static_cast<std::size_t>(n));
  constexpr std::string_view kDeleted = " (deleted)";
  // "/a/b (deleted)" is 14 bytes and the mark 10, which leaves "/a/b".
  if (link.size() > kDeleted.size() && link.ends_with(kDeleted)) {
    link.resize(link.size() - kDeleted.size());
  }
  return link;
}

}  // namespace

std::string CurrentDirectory() {
  std::optional<std::string> path = CurrentDirectoryPath();
  if (!path) return "/";
  // A directory that is gone stands for the nearest one above its path that
  // is there.
  std::string up = *path;
  struct stat st;
  // With only "/a" left of "/a/b/c", this tries "/a/b/c", "/a/b" and "/a". A file now standing
  // under one of the names is passed over too.
  while (up != "/" && !(stat(ReachablePath(up).c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
    const std::size_t slash = up.find_last_of('/');
    up = slash == 0 || slash == std::string::npos ? std::string("/") : up.substr(0, slash);
  }
  return up;
}

StartDirectory StartDirectory::Hold() {
  StartDirectory start;
  // O_PATH: a directory the user may only pass through is held as well.
  start.fd_ = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (std::optional<std::string> path = CurrentDirectoryPath()) start.name_ = *path;
  return start;
}

// The members' defaults are set first, so the assignment finds fd_ at -1 and closes nothing.
StartDirectory::StartDirectory(StartDirectory&& other) noexcept { *this = std::move(other); }

StartDirectory& StartDirectory::operator=(StartDirectory&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
  }
  return *this;
}

StartDirectory::~StartDirectory() {
  if (fd_ >= 0) close(fd_);
}

bool StartDirectory::removed() const {
  struct stat st;
  // The held inode's link count is asked for, so a new directory under the old name does not hide
  // the removal.
  if (fd_ >= 0) return fstat(fd_, &st) == 0 && st.st_nlink == 0;
  // Not held (it could not be opened): the current directory stands for it.
  return stat(".", &st) != 0 && errno == ENOENT;
}

std::string DriveOf(std::string_view existing) {
  char resolved[PATH_MAX];
  if (realpath(std::string(existing).c_str(), resolved) == nullptr) return "/";
  std::string path = resolved;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return "/";
  const dev_t device = st.st_dev;
  // For "/home/x/docs" with "/home" on its own device, the walk reaches "/home", finds another
  // device at "/" and stops, giving "/home".
  while (path != "/") {
    const std::size_t slash = path.find_last_of('/');
    std::string parent = slash == 0 ? std::string(1, '/') : path.substr(0, slash);
    struct stat pst;
    if (stat(parent.c_str(), &pst) != 0 || pst.st_dev != device) break;
    path = parent;
  }
  return path;
}

std::string DriveRoot(std::string_view directory) {
  // The inner separator turns an empty directory into "/"; the outer one makes "/home" into
  // "/home/" and leaves "/" alone.
  return WithClosingSeparator(DriveOf(WithClosingSeparator(directory)));
}

std::string CurrentDriveRoot() { return DriveRoot(CurrentDirectory()); }

}  // namespace kinfold
