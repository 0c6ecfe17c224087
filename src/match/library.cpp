#include "match/library.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

#include "host/files.h"
#include "host/lines.h"

namespace kinfold {
namespace {

using FileId = std::pair<dev_t, ino_t>;

bool HasTafelExtension(std::string_view name) {
  return name.size() >= 3 && AsciiUpper(name.substr(name.size() - 3)) == ".TT";
}

std::optional<FileId> IdOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

class DirectoryWalk {
 public:
  DirectoryWalk(std::set<FileId>& walked, std::vector<Error>& errors)
      : walked_(walked), errors_(errors) {}

  // The paths below root of the tafels under it, each relative to root.
  std::vector<std::string> Tafels(const std::string& root, const std::string& shown_root) {
    std::vector<std::string> found;
    Walk(root, shown_root, "", found);
    std::sort(found.begin(), found.end());
    return found;
  }

 private:
  void Walk(const std::string& dir, const std::string& shown, const std::string& below,
            std::vector<std::string>& found) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) {
      errors_.push_back(ErrnoError("read", shown, errno));
      return;
    }
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(d)) {
      std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(d);
    for (const std::string& name : names) {
      const std::string path = JoinPath(dir, name);
      struct stat st;
      if (::lstat(path.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        // A bind mount can bring a directory back under itself.
        if (walked_.insert({st.st_dev, st.st_ino}).second) {
          Walk(path, JoinPath(shown, name), below + name + "/", found);
        }
        continue;
      }
      if (!HasTafelExtension(name)) continue;
      // A link to a directory is not followed; a link to a file is read, and
      // a link to nothing is listed so that reading it reports it.
      if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      found.push_back(below + name);
    }
  }

  std::set<FileId>& walked_;
  std::vector<Error>& errors_;
};

// The directory as given and one "/".
std::string ShownDirectoryPrefix(std::string_view dir) {
  std::size_t end = dir.size();
  while (end > 1 && dir[end - 1] == '/') --end;
  std::string prefix(dir.substr(0, end));
  if (prefix != "/") prefix += '/';
  return prefix;
}

}  // namespace

LibraryListing ListLibrary(const std::vector<std::string>& names,
                           const std::optional<std::string>& skip) {
  LibraryListing listing;
  const std::optional<FileId> skip_id = skip ? IdOf(ResolvePath(*skip)) : std::nullopt;
  auto add = [&](std::string path, std::string shown) {
    if (skip_id && IdOf(path) == skip_id) return;
    listing.files.push_back(LibraryFile{std::move(path), std::move(shown)});
  };
  std::set<FileId> walked;
  DirectoryWalk walk(walked, listing.errors);
  for (const std::string& name : names) {
    const std::string resolved = ResolvePath(name);
    struct stat st;
    if (::stat(resolved.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      add(resolved, name);
      continue;
    }
    if (!walked.insert({st.st_dev, st.st_ino}).second) continue;
    const std::string prefix = ShownDirectoryPrefix(name);
    for (const std::string& below : walk.Tafels(resolved, name)) {
      add(JoinPath(resolved, below), prefix + below);
    }
  }
  return listing;
}

LibraryRun MatchLibrary(const Matcher& matcher, const LibraryListing& listing,
                        const LibraryCallbacks& callbacks) {
  LibraryRun run;
  for (const Error& error : listing.errors) {
    run.failed = true;
    if (callbacks.failed) callbacks.failed(error);
  }
  const int total = static_cast<int>(listing.files.size());
  for (int i = 0; i < total; ++i) {
    if (callbacks.progress && !callbacks.progress(i, total)) {
      run.stopped = true;
      break;
    }
    const LibraryFile& file = listing.files[static_cast<std::size_t>(i)];
    Result<TafelMatches> result = matcher.MatchFile(file.path, file.display_path);
    if (!result) {
      run.failed = true;
      if (callbacks.failed) callbacks.failed(result.error());
      continue;
    }
    ++run.read;
    if (result->matches.empty()) continue;
    ++run.matched;
    run.match_count += static_cast<int>(result->matches.size());
    if (callbacks.found) callbacks.found(std::move(*result));
  }
  return run;
}

}  // namespace kinfold
