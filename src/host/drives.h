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

// The current directory, "/" when it cannot be read.
std::string CurrentDirectory();

// DriveOf the directory, ending in "/": the root of the drive that the data
// set search walks.
std::string DriveRoot(std::string_view directory);
// DriveRoot of the current directory: the root of the current drive.
std::string CurrentDriveRoot();

}  // namespace kinfold
