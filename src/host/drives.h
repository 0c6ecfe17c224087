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

// The mounted real file systems (disks, network, container and virtual
// machine shares; not /proc, /sys or tmpfs), sorted, with "/" always among
// them.
std::vector<std::string> MountedDrives();

// Of `drives`, the one that holds `path`: the longest mount point above it,
// "/" when none is.
std::string DriveHolding(const std::vector<std::string>& drives, std::string_view path);

// The entries of a directory that are files or directories, "." and ".."
// left out, hidden ones (names beginning with ".") included. A symbolic link
// counts as what it points at, as the shell shows it.
Result<std::vector<DirectoryEntry>> ListDirectory(std::string_view directory);

// The current directory, "/" when it cannot be read.
std::string CurrentDirectory();

// The mount point of the file system holding the directory ("/" at worst),
// ending in "/": the root of the drive that the data set search walks.
std::string DriveRoot(std::string_view directory);
// DriveRoot of the current directory: the root of the current drive.
std::string CurrentDriveRoot();

}  // namespace kinfold
