#include "host/drives.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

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
  for (std::string always : {std::string("/"), DriveOf(CurrentDirectory())}) {
    if (std::find(drives.begin(), drives.end(), always) == drives.end()) drives.push_back(always);
  }
  std::sort(drives.begin(), drives.end());
  return drives;
}

std::string DriveHolding(const std::vector<std::string>& drives, std::string_view path) {
  std::string best = "/";
  for (const std::string& d : drives) {
    bool under = d == "/" || path == d ||
                 (path.size() > d.size() && path.substr(0, d.size()) == d && path[d.size()] == '/');
    if (under && d.size() > best.size()) best = d;
  }
  return best;
}

Result<std::vector<DirectoryEntry>> ListDirectory(std::string_view directory) {
  std::error_code ec;
  std::filesystem::directory_iterator it(std::string(directory), ec);
  if (ec) return ErrnoError("read", std::string(directory), ec.value());
  std::vector<DirectoryEntry> out;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return ErrnoError("read", std::string(directory), ec.value());
    std::error_code type_ec;
    bool dir = it->is_directory(type_ec);
    bool file = it->is_regular_file(type_ec);
    if (!dir && !file) continue;
    out.push_back({it->path().filename().string(), dir});
  }
  return out;
}

std::string CurrentDirectory() {
  std::error_code ec;
  auto p = std::filesystem::current_path(ec);
  return ec ? std::string("/") : p.string();
}

std::string DriveOf(std::string_view existing) {
  char resolved[PATH_MAX];
  if (realpath(std::string(existing).c_str(), resolved) == nullptr) return "/";
  std::string path = resolved;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return "/";
  const dev_t device = st.st_dev;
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
  return WithClosingSeparator(DriveOf(WithClosingSeparator(directory)));
}

std::string CurrentDriveRoot() { return DriveRoot(CurrentDirectory()); }

}  // namespace kinfold
