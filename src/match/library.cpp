#include "match/library.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <set>
#include <span>
#include <thread>
#include <utility>

#include "host/directory.h"
#include "host/files.h"
#include "host/lines.h"

namespace kinfold {
namespace {

// The matches handed on at once.
constexpr std::size_t kPartMatches = 4096;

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

namespace {

// What a worker made of one file: its matches (and their text, when a
// renderer made it), nothing when they were too many to hold (the file is
// then streamed in turn), or its error.
struct Matched {
  std::size_t index = 0;
  std::size_t bytes = 0;  // the memory its matches and text hold
  bool filled = false;
  std::optional<Result<std::optional<TafelMatches>>> result;
  std::string text;
};

// Matches the files of a library on a few threads, a few files ahead of the
// one whose matches are handed on, in the order of the listing. Each worker
// holds at most kWorkerMemory of one tafel's matches; a tafel with more is
// streamed by the caller's thread when its turn comes.
class ParallelMatch {
 public:
  static constexpr std::size_t kWorkerMemory = 2 << 20;
  // Files matched ahead, at most, and the memory their matches may hold
  // (past it the workers wait: each may then add kWorkerMemory more).
  static constexpr std::size_t kAhead = 64;
  static constexpr std::size_t kHeldMost = 16 << 20;
  static constexpr unsigned kMostWorkers = 4;

  ParallelMatch(const Matcher& matcher, const LibraryListing& listing,
                std::function<std::string(const TafelMatches&)> render)
      : matcher_(matcher), listing_(listing), render_(std::move(render)), slots_(kAhead) {}
  ParallelMatch(const ParallelMatch&) = delete;
  ParallelMatch& operator=(const ParallelMatch&) = delete;

  ~ParallelMatch() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    room_.notify_all();
    for (pthread_t thread : threads_) pthread_join(thread, nullptr);
  }

  // Starts up to `workers` threads (with small stacks); false when none
  // could be started.
  bool Start(unsigned workers) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_attr_setstacksize(&attributes, 1 << 20);
    for (unsigned i = 0; i < workers; ++i) {
      pthread_t thread;
      if (pthread_create(&thread, &attributes, &ParallelMatch::Run, this) != 0) break;
      threads_.push_back(thread);
    }
    pthread_attr_destroy(&attributes);
    return !threads_.empty();
  }

  // The result for file index, once a worker has it; the workers may then
  // go on past it.
  Result<std::optional<TafelMatches>> Take(std::size_t index, std::string& text) {
    std::unique_lock lock(mutex_);
    Matched& slot = slots_[index % kAhead];
    ready_.wait(lock, [&] { return slot.filled && slot.index == index; });
    Result<std::optional<TafelMatches>> result = std::move(*slot.result);
    text = std::move(slot.text);
    slot.text = std::string();
    slot.result.reset();
    slot.filled = false;
    held_ -= slot.bytes;
    taken_ = index + 1;
    lock.unlock();
    room_.notify_one();  // one slot more for one worker
    return result;
  }

 private:
  static void* Run(void* self) {
    static_cast<ParallelMatch*>(self)->Work();
    return nullptr;
  }

  void Work() {
    for (;;) {
      std::size_t index;
      {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] {
          return stop_ || next_ >= listing_.files.size() ||
                 (next_ < taken_ + kAhead && held_ <= kHeldMost);
        });
        if (stop_ || next_ >= listing_.files.size()) return;
        index = next_++;
      }
      const LibraryFile& file = listing_.files[index];
      Result<std::optional<TafelMatches>> result = Error{};
      std::string text;
      try {
        result = matcher_.MatchFileWithin(file.path, file.display_path, kWorkerMemory);
        if (result && *result && !(*result)->matches.empty() && render_) {
          text = render_(**result);
        }
      } catch (const std::bad_alloc&) {
        result = std::optional<TafelMatches>();  // streamed in turn
        text.clear();
      }
      {
        std::lock_guard lock(mutex_);
        Matched& slot = slots_[index % kAhead];
        slot.index = index;
        slot.bytes = 0;
        if (result && *result) {
          const TafelMatches& t = **result;
          slot.bytes = t.matches.capacity() * sizeof(FoundMatch) + t.theirs_text.capacity() +
                       t.wide_shared.capacity() * 8 + text.capacity();
        }
        held_ += slot.bytes;
        slot.result.emplace(std::move(result));
        slot.text = std::move(text);
        slot.filled = true;
      }
      ready_.notify_one();  // only the caller's thread waits for a file
    }
  }

  const Matcher& matcher_;
  const LibraryListing& listing_;
  const std::function<std::string(const TafelMatches&)> render_;
  std::mutex mutex_;
  // ready_: a slot was filled; room_: a slot was taken (or the run ends).
  std::condition_variable ready_, room_;
  std::vector<Matched> slots_;
  std::vector<pthread_t> threads_;
  std::size_t next_ = 0, taken_ = 0, held_ = 0;
  bool stop_ = false;
};

}  // namespace

LibraryRun MatchLibrary(const Matcher& matcher, const LibraryListing& listing,
                        const LibraryCallbacks& callbacks) {
  LibraryRun run;
  for (const Error& error : listing.errors) {
    run.failed = true;
    if (callbacks.failed) callbacks.failed(error);
  }
  const int total = static_cast<int>(listing.files.size());
  // Streamed libraries of several files are matched on a few threads.
  std::optional<ParallelMatch> parallel;
  if (callbacks.found_parts && total > 1) {
    const unsigned workers = std::min({std::thread::hardware_concurrency(),
                                       ParallelMatch::kMostWorkers, static_cast<unsigned>(total)});
    if (workers > 1) {
      parallel.emplace(matcher, listing,
                       callbacks.found_text ? callbacks.render
                                            : std::function<std::string(const TafelMatches&)>());
      if (!parallel->Start(workers)) parallel.reset();
    }
  }
  for (int i = 0; i < total; ++i) {
    if (callbacks.progress && !callbacks.progress(i, total)) {
      run.stopped = true;
      break;
    }
    const LibraryFile& file = listing.files[static_cast<std::size_t>(i)];
    if (callbacks.found_parts) {
      Result<std::uint64_t> count = std::uint64_t{0};
      if (parallel) {
        std::string text;
        Result<std::optional<TafelMatches>> held =
            parallel->Take(static_cast<std::size_t>(i), text);
        if (!held) {
          count = held.error();
        } else if (!*held) {
          count = matcher.StreamFile(file.path, file.display_path, callbacks.found_parts);
        } else if (callbacks.found_text && callbacks.render) {
          count = (*held)->matches.size();
          if (*count > 0) callbacks.found_text(text);
        } else {
          const TafelMatches& tafel = **held;
          const std::span<const FoundMatch> all(tafel.matches);
          for (std::size_t at = 0; at < all.size(); at += kPartMatches) {
            callbacks.found_parts(tafel, all.subspan(at, std::min(kPartMatches, all.size() - at)),
                                  at == 0);
          }
          count = all.size();
        }
      } else {
        count = matcher.StreamFile(file.path, file.display_path, callbacks.found_parts);
      }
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
