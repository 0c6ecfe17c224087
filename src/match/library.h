#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/error.h"
#include "match/matcher.h"

namespace kinfold {

// One other tafel to read: where it is and how it is shown.
struct LibraryFile {
  std::string path;
  std::string display_path;
};

struct LibraryListing {
  std::vector<LibraryFile> files;
  std::vector<Error> errors;  // directories that could not be read
};

// The tafels the names stand for, in order: a file stands for itself (found
// without regard to case, shown as given); a directory for every file under
// it whose name ends in ".TT" in any case, in byte order of their paths,
// shown as the directory given, one "/" and the path below it. Directory
// symbolic links are not followed, nor a directory already walked. A file
// that is the same file as skip (my own tafel) is left out.
LibraryListing ListLibrary(const std::vector<std::string>& names,
                           const std::optional<std::string>& skip = std::nullopt);

struct LibraryRun {
  int read = 0;                   // tafels read
  int matched = 0;                // tafels with at least one match
  std::uint64_t match_count = 0;  // matches in all
  bool stopped = false;
  bool failed = false;  // some file or directory could not be read
};

struct LibraryCallbacks {
  // Each tafel with matches, as soon as it is read.
  std::function<void(TafelMatches&&)> found;
  // Or, in place of found, each tafel's matches in parts as the matcher
  // streams them, so that no tafel's matches are held whole.
  MatchSink found_parts;
  // With found_parts, a library of several files is matched on a few
  // threads, and a tafel whose matches fit in a little memory is handed to
  // render on one of them (it must be safe to call on any thread) and its
  // text to found_text in order instead; the others go to found_parts.
  std::function<std::string(const TafelMatches&)> render;
  std::function<void(std::string_view text)> found_text;
  std::function<void(const Error&)> failed;
  // Before each file: how many are done of how many; false stops the run.
  std::function<bool(int done, int total)> progress;
};

// Matches every listed tafel in turn; a file that cannot be read is reported
// and the others are still read.
LibraryRun MatchLibrary(const Matcher& matcher, const LibraryListing& listing,
                        const LibraryCallbacks& callbacks);

}  // namespace kinfold
