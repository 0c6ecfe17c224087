#include "match/library.h"

#include <algorithm>
#include <set>
#include <utility>

#include "host/directory.h"
#include "host/files.h"
#include "host/lines.h"

namespace kinfold {
namespace {

bool HasTafelExtension(std::string_view name) {
  return name.size() >= 3 && AsciiUpper(name.substr(name.size() - 3)) == ".TT";
}

std::optional<FileId> IdOf(const std::string& path) {
  const std::optional<FileStatus> status = StatusOf(path);
  if (!status) return std::nullopt;
  return status->id;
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
    std::vector<DirectoryItem> entries;
    {
      // Closed again before the walk goes down, so that a deep tree does not
      // hold a directory open for each level.
      Result<OpenDirectory> d = OpenDirectory::Open(dir, shown);
      if (!d) {
        errors_.push_back(d.error());
        return;
      }
      entries = d->Entries();
    }
    for (const DirectoryItem& entry : entries) {
      const std::string& name = entry.name;
      const std::string path = JoinPath(dir, name);
      if (entry.kind == EntryKind::kDirectory) {
        // A bind mount can bring a directory back under itself.
        if (walked_.insert(entry.id).second) {
          Walk(path, JoinPath(shown, name), below + name + "/", found);
        }
        continue;
      }
      if (!HasTafelExtension(name)) continue;
      // A link to a directory is not followed; a link to a file is read, and
      // a link to nothing is listed so that reading it reports it.
      if (entry.kind == EntryKind::kLink) {
        const std::optional<FileStatus> target = StatusOf(path);
        if (target && target->kind == EntryKind::kDirectory) continue;
      }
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
    const std::optional<FileStatus> status = StatusOf(resolved);
    if (!status || status->kind != EntryKind::kDirectory) {
      add(resolved, name);
      continue;
    }
    if (!walked.insert(status->id).second) continue;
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
    if (callbacks.found_parts) {
      Result<std::uint64_t> count =
          matcher.StreamFile(file.path, file.display_path, callbacks.found_parts);
      if (!count) {
        run.failed = true;
        if (callbacks.failed) callbacks.failed(count.error());
        continue;
      }
      ++run.read;
      if (*count == 0) continue;
      ++run.matched;
      run.match_count += *count;
      continue;
    }
    Result<TafelMatches> result = matcher.MatchFile(file.path, file.display_path);
    if (!result) {
      run.failed = true;
      if (callbacks.failed) callbacks.failed(result.error());
      continue;
    }
    ++run.read;
    if (result->matches.empty()) continue;
    ++run.matched;
    run.match_count += result->matches.size();
    if (callbacks.found) callbacks.found(std::move(*result));
  }
  return run;
}

}  // namespace kinfold
