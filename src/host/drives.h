#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/error.h"

namespace kinfold {

// On this host a drive is a mounted file system, named by its mount point
// ("/", "/home"); paths are absolute, without a closing "/" except the root.

struct DirectoryEntry {
  std::string name;
  bool is_directory = false;
};

// The drive that holds an existing path: the mount point of its file
// system, found by walking up its real path while the device stays the same
// ("/" at worst, and for a path that cannot be resolved).
std::string DriveOf(std::string_view path);

// The mounted real file systems (disks, network, container and virtual
// machine shares; not /proc, /sys or tmpfs), sorted, with "/" and the drive
// of the current directory always among them, so that the drive the data set
// search walks is always one of the list.
std::vector<std::string> MountedDrives();

// Of `drives`, the one that holds `path`: the longest mount point above it,
// "/" when none is.
std::string DriveHolding(const std::vector<std::string>& drives, std::string_view path);

// The entries of a directory that are files or directories, "." and ".."
// left out, hidden ones (names beginning with ".") included. A symbolic link
// counts as what it points at, as the shell shows it.
Result<std::vector<DirectoryEntry>> ListDirectory(std::string_view directory);

// The current directory. When it has been removed, the nearest directory
// above the path it had that still exists (the directory made again under
// that path, if it was), so that the lists start near where the user was;
// "/" only when no path of it is known at all.
std::string CurrentDirectory();

// The directory the program started in, held open for the whole run: its
// relative names are that directory's, so whether it is still there, and by
// what name it was known, can be told even after it has been removed.
class StartDirectory {
 public:
  // Holds the current directory.
  static StartDirectory Hold();

  StartDirectory() = default;
  StartDirectory(StartDirectory&& other) noexcept;
  StartDirectory& operator=(StartDirectory&& other) noexcept;
  StartDirectory(const StartDirectory&) = delete;
  StartDirectory& operator=(const StartDirectory&) = delete;
  ~StartDirectory();

  // Its path when it was taken, "." when none could be learnt.
  const std::string& name() const { return name_; }
  // Whether it has been removed since (a directory made again under its
  // name is another one).
  bool removed() const;

 private:
  int fd_ = -1;
  std::string name_ = ".";
};

// DriveOf the directory, ending in "/": the root of the drive that the data
// set search walks.
std::string DriveRoot(std::string_view directory);
// DriveRoot of the current directory: the root of the current drive.
std::string CurrentDriveRoot();

}  // namespace kinfold
