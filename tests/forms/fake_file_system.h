#pragma once

#include <map>
#include <string>
#include <vector>

#include "forms/file_lists.h"

namespace kinfold::testing {

// Directories described in the test: each path with its entries; a name
// ending in "/" is a directory. Paths not listed cannot be read.
class FakeFileSystem : public FileSystemView {
 public:
  std::vector<std::string> drives = {"/"};
  std::string current = "/";
  std::map<std::string, std::vector<std::string>> dirs;

  std::vector<std::string> Drives() override { return drives; }
  std::string DriveOf(std::string_view path) override {
    std::string best = "/";
    for (const std::string& d : drives) {
      if (path.substr(0, d.size()) == d && d.size() > best.size()) best = d;
    }
    return best;
  }
  Result<std::vector<DirectoryEntry>> List(std::string_view directory) override {
    auto it = dirs.find(std::string(directory));
    if (it == dirs.end()) return Error{"read", std::string(directory), "Path not found"};
    std::vector<DirectoryEntry> out;
    for (const std::string& n : it->second) {
      bool dir = !n.empty() && n.back() == '/';
      out.push_back({dir ? n.substr(0, n.size() - 1) : n, dir});
    }
    return out;
  }
  std::string CurrentDirectory() override { return current; }
};

}  // namespace kinfold::testing
