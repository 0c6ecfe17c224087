#include "service/tafel_matching.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

#include "host/lines.h"
#include "service/tafel_admission.h"

namespace kinfold {

namespace {

// A summary build (of an upload, or of an imported tafel's first page)
// runs beside the requests of others: one tafel matched at a time while
// the next are read, 16 at a time, keeps it within a few seconds on a
// large library while it holds little and leaves the processors to them.
constexpr unsigned kBuildWorkers = 1;
constexpr std::size_t kBuildBatch = 16;
// The matches a worker holds of one tafel, and of one batch; a tafel past
// them is matched again, streamed, by the reader when its turn comes.
constexpr std::size_t kTafelMemory = 1 << 20;
constexpr std::size_t kBatchMemory = 2 << 20;
// Batches done ahead of the reader, at most, and the memory they may hold
// (past it the workers wait: each may then add a batch more).
constexpr std::size_t kAheadPerWorker = 2;
constexpr std::size_t kHeldMost = 8 << 20;
// The matches handed on at once.
constexpr std::size_t kPartMatches = 4096;
// Narrowing by the index is given up, and every tafel read, when more than
// half the tafels are candidates (little is saved), or when it would read
// more lines of the index than a few a tafel: a line of the index costs
// about a hundredth of reading and matching a tafel, so narrowing that
// leaves out half the tafels pays for 50 lines a tafel; 16 keeps its cost
// within a third of what it saves.
constexpr std::size_t kIndexRowsPerTafel = 16;
constexpr std::size_t kLeastIndexRows = 4096;
constexpr std::size_t kLeastTafels = 64;

// The characters of the ids, in byte order: ids are split into ranges at
// prefixes of them, and every id, made of them or not, falls into one.
constexpr std::string_view kIdAlphabet =
    "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
constexpr std::uint32_t kMostRanges = 4096;

// The start of range `index` of `ranges`: three characters of the alphabet
// (empty for the first, which starts at the smallest id).
std::string RangeStart(std::uint32_t index, std::uint32_t ranges) {
  if (index == 0 || index >= ranges) return "";
  const std::uint64_t span = std::uint64_t{64} * 64 * 64;
  const std::uint64_t value = span * index / ranges;
  return {kIdAlphabet[value / 4096], kIdAlphabet[value / 64 % 64], kIdAlphabet[value % 64]};
}

std::size_t HeldBytes(const TafelMatches& t) {
  return t.matches.capacity() * sizeof(FoundMatch) + t.theirs_text.capacity() +
         t.wide_shared.capacity() * sizeof(std::uint64_t);
}

}  // namespace

// A matching tafel of a batch: its matches whole, or its text, or the
// ranks of the pair, or, when they were too many, its bytes to be matched
// again in turn.
struct StoredMatchStream::Found {
  std::string id;
  std::optional<TafelMatches> matches;
  std::string text;
  bool rendered = false;
  std::size_t count = 0;  // of matches, when rendered or ranked
  std::optional<PairRanks> ranks;
  std::string bytes;
};

struct StoredMatchStream::State {
  // A batch: either ids of candidates (first to last in `candidates`) or a
  // range of ids from `from` (itself too when inclusive) below `below`
  // (empty: no end).
  struct Unit {
    std::size_t first = 0, last = 0;
    std::string from;
    bool inclusive = true;
  };
  using Found = StoredMatchStream::Found;
  struct Done {
    std::vector<Found> found;
    bool more = false;  // a range with more tafels past `last_id`
    std::string last_id;
    std::exception_ptr error;
    std::size_t bytes = 0;
  };
  // Batches in the order they are handed on: the range (or run of
  // candidates) and the part of it.
  using Key = std::pair<std::uint32_t, std::uint32_t>;

  State(TafelStore& s, std::string_view my_bytes, std::string id, StoredMatchOptions o)
      : store(s),
        matcher(SplitLines(my_bytes), o.slack),
        my_id(std::move(id)),
        options(o),
        batch(std::max<std::size_t>(o.batch, 1)) {}

  TafelStore& store;
  const Matcher matcher;
  const std::string my_id;
  const StoredMatchOptions options;
  const std::size_t batch;
  // Narrowed: the candidates' ids in byte order; else every tafel is read
  // in `ranges` ranges.
  bool narrowed = false;
  std::vector<std::string> candidates;
  std::uint32_t majors = 0;

  std::mutex mutex;
  // ready: a batch is done; room: one was taken (or the stream ends).
  std::condition_variable ready, room;
  std::uint32_t next_major = 0;  // the first range not begun
  std::map<Key, Unit> pending;   // the next parts of ranges begun
  std::map<Key, Done> done;      // waiting for the reader
  std::size_t in_flight = 0, held = 0;
  Key expected{0, 0};  // the batch the reader takes next
  bool stop = false;
  std::vector<std::thread> threads;
  // The reader's batch, handed on a tafel at a time.
  std::vector<Found> current;
  std::size_t current_at = 0;

  // Tafels being matched now, at most options.workers: the other threads
  // wait for the database meanwhile, so that reading overlaps matching.
  std::size_t matching = 0;
  std::condition_variable slot;

  std::size_t Window() const { return std::max<std::size_t>(threads.size(), 1) * kAheadPerWorker; }

  // The batch a worker may take now, under the lock.
  std::optional<Key> Claimable() const {
    std::optional<Key> key;
    if (next_major < majors) key = Key{next_major, 0};
    if (!pending.empty() && (!key || pending.begin()->first < *key)) key = pending.begin()->first;
    if (!key) return std::nullopt;
    // The batch the reader waits for is always taken, whatever is held.
    if (*key == expected) return key;
    if (in_flight + done.size() >= Window() || held > kHeldMost) return std::nullopt;
    return key;
  }

  void Work() {
    for (;;) {
      Key key;
      Unit unit;
      {
        std::unique_lock lock(mutex);
        std::optional<Key> claim;
        room.wait(lock, [&] {
          if (stop) return true;
          claim = Claimable();
          // Nothing left to claim, and nothing in flight that could add a
          // part: this worker is done.
          return claim.has_value() || (next_major >= majors && pending.empty() && in_flight == 0);
        });
        if (stop || !claim) {
          room.notify_all();
          return;
        }
        key = *claim;
        if (key.second == 0 && key.first == next_major) {
          ++next_major;
          unit = First(key.first);
        } else {
          unit = std::move(pending.extract(key).mapped());
        }
        ++in_flight;
      }
      Done result = Match(key, unit);
      {
        std::lock_guard lock(mutex);
        --in_flight;
        if (result.more) {
          Unit next;
          next.from = result.last_id;
          next.inclusive = false;
          pending.emplace(Key{key.first, key.second + 1}, std::move(next));
        }
        held += result.bytes;
        done.emplace(key, std::move(result));
      }
      ready.notify_all();
      room.notify_all();
    }
  }

  Unit First(std::uint32_t major) const {
    Unit unit;
    if (narrowed) {
      unit.first = std::size_t{major} * batch;
      unit.last = std::min(candidates.size(), unit.first + batch);
    } else {
      unit.from = RangeStart(major, majors);
    }
    return unit;
  }

  // A tafel folded into the ranks of the pair; nothing when it does not
  // match. Matches too many to hold at once are folded as they stream.
  std::optional<Found> Ranked(StoredTafel& tafel) const {
    PairRanker ranker;
    std::size_t count = 0;
    if (std::optional<TafelMatches> matches =
            matcher.MatchTextWithin(tafel.bytes, tafel.id, kTafelMemory)) {
      ranker.Add(*matches, matches->matches);
      count = matches->matches.size();
    } else {
      const Result<std::uint64_t> streamed = matcher.StreamText(
          tafel.bytes, tafel.id,
          [&](const TafelMatches& t, std::span<const FoundMatch> part, bool) {
            ranker.Add(t, part);
          },
          Matcher::kStreamMemory);
      if (!streamed) throw std::runtime_error(streamed.error().Describe());
      count = static_cast<std::size_t>(*streamed);
    }
    if (count == 0) return std::nullopt;
    Found found;
    found.id = std::move(tafel.id);
    found.ranks = ranker.ranks();
    found.count = count;
    return found;
  }

  Done Match(Key key, const Unit& unit) {
    Done result;
    try {
      std::vector<StoredTafel> tafels;
      if (narrowed) {
        tafels =
            store.ReadTafels(std::span(candidates).subspan(unit.first, unit.last - unit.first));
      } else {
        tafels = store.ReadTafelRange(unit.from, unit.inclusive, RangeStart(key.first + 1, majors),
                                      batch);
        if (tafels.size() == batch) {
          result.more = true;
          result.last_id = tafels.back().id;
        }
      }
      {
        std::unique_lock lock(mutex);
        slot.wait(lock, [&] { return matching < std::max(options.workers, 1u); });
        ++matching;
      }
      struct Slot {
        State& s;
        ~Slot() {
          {
            std::lock_guard lock(s.mutex);
            --s.matching;
          }
          s.slot.notify_one();
        }
      } held_slot{*this};
      for (StoredTafel& tafel : tafels) {
        if (tafel.id == my_id || (tafel.hidden && !options.include_hidden)) continue;
        if (options.pair_ranks) {
          if (std::optional<Found> found = Ranked(tafel)) result.found.push_back(std::move(*found));
          continue;
        }
        const std::size_t memory =
            result.bytes < kBatchMemory ? std::min(kTafelMemory, kBatchMemory - result.bytes) : 0;
        std::optional<TafelMatches> matches;
        if (memory > 0) matches = matcher.MatchTextWithin(tafel.bytes, tafel.id, memory);
        if (matches && matches->matches.empty()) continue;
        Found found;
        found.id = std::move(tafel.id);
        if (!matches) {
          // Too many to hold here: matched again, streamed, in turn.
          found.bytes = std::move(tafel.bytes);
          result.bytes += found.bytes.capacity();
        } else if (options.render) {
          found.text = options.render(*matches);
          found.rendered = true;
          found.count = matches->matches.size();
          result.bytes += found.text.capacity();
        } else {
          result.bytes += HeldBytes(*matches);
          found.matches = std::move(matches);
        }
        result.found.push_back(std::move(found));
      }
    } catch (...) {
      result.error = std::current_exception();
      result.found.clear();
      result.more = false;
    }
    return result;
  }
};

StoredMatchStream::StoredMatchStream(TafelStore& store, std::string_view my_bytes,
                                     std::string my_id, StoredMatchOptions options)
    : state_(std::make_shared<State>(store, my_bytes, std::move(my_id), std::move(options))) {
  State& s = *state_;
  const std::int64_t count = store.TafelCount();
  const std::vector<StoredLine> mine = StoredLines(my_bytes);
  const std::size_t most_tafels =
      std::max(kLeastTafels, static_cast<std::size_t>(std::max<std::int64_t>(count, 0)) / 2);
  const std::size_t most_rows =
      std::max(kLeastIndexRows,
               static_cast<std::size_t>(std::max<std::int64_t>(count, 0)) * kIndexRowsPerTafel);
  if (std::optional<std::vector<std::string>> ids =
          store.CandidateTafels(mine, s.options.slack, most_rows, most_tafels)) {
    s.narrowed = true;
    s.candidates = std::move(*ids);
    std::erase(s.candidates, s.my_id);
    s.majors = static_cast<std::uint32_t>((s.candidates.size() + s.batch - 1) / s.batch);
  } else {
    s.majors = static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(count / static_cast<std::int64_t>(s.batch), 1, kMostRanges));
  }
  // More threads than match at once: each waits for the database about as
  // long as it matches, or longer.
  const unsigned workers = std::clamp<unsigned>(
      std::max(store.ReadersPerMatcher(), 1u) * std::max(s.options.workers, 1u), 1,
      s.majors ? s.majors : 1);
  if (s.majors == 0) return;
  for (unsigned i = 0; i < workers; ++i) {
    try {
      s.threads.emplace_back([&s] { s.Work(); });
    } catch (const std::system_error&) {
      if (s.threads.empty()) throw;  // a few threads fewer do as well
      break;
    }
  }
}

StoredMatchStream::~StoredMatchStream() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stop = true;
  }
  state_->room.notify_all();
  for (std::thread& t : state_->threads) t.join();
}

bool StoredMatchStream::Take(Found& found) {
  State& s = *state_;
  while (s.current_at >= s.current.size()) {
    State::Done batch;
    {
      std::unique_lock lock(s.mutex);
      if (s.expected.first >= s.majors) return false;
      s.ready.wait(lock, [&] { return s.done.count(s.expected) > 0; });
      batch = std::move(s.done.extract(s.expected).mapped());
      s.held -= batch.bytes;
      s.expected = batch.more ? State::Key{s.expected.first, s.expected.second + 1}
                              : State::Key{s.expected.first + 1, 0};
      if (batch.error) s.expected.first = s.majors;  // the stream ends here
    }
    s.room.notify_all();
    if (batch.error) std::rethrow_exception(batch.error);
    s.current = std::move(batch.found);
    s.current_at = 0;
  }
  found = std::move(s.current[s.current_at++]);
  return true;
}

bool StoredMatchStream::NextPair(std::string& id, PairRanks& ranks) {
  Found found;
  if (!Take(found)) return false;
  id = std::move(found.id);
  ranks = *found.ranks;
  match_count_ += found.count;
  return true;
}

bool StoredMatchStream::Next(const std::function<void(std::string_view text)>& text,
                             const MatchSink& parts) {
  State& s = *state_;
  Found found;
  if (!Take(found)) return false;
  if (found.rendered) {
    text(found.text);
    match_count_ += found.count;
  } else if (found.matches) {
    const TafelMatches& tafel = *found.matches;
    const std::span<const FoundMatch> all(tafel.matches);
    for (std::size_t at = 0; at < all.size(); at += kPartMatches) {
      parts(tafel, all.subspan(at, std::min(kPartMatches, all.size() - at)), at == 0);
    }
    match_count_ += all.size();
  } else if (s.options.whole_tafels) {
    const TafelMatches tafel = s.matcher.MatchText(found.bytes, found.id);
    parts(tafel, tafel.matches, true);
    match_count_ += tafel.matches.size();
  } else {
    const Result<std::uint64_t> count =
        s.matcher.StreamText(found.bytes, found.id, parts, Matcher::kStreamMemory);
    if (!count) throw std::runtime_error(count.error().Describe());
    match_count_ += *count;
  }
  return true;
}

std::vector<ResearcherMatches> MatchStored(TafelStore& store, std::string_view my_bytes,
                                           const std::string& my_id, int slack,
                                           bool include_hidden) {
  std::vector<ResearcherMatches> out;
  StoredMatchOptions options;
  options.slack = slack;
  options.include_hidden = include_hidden;
  options.whole_tafels = true;
  StoredMatchStream stream(store, my_bytes, my_id, options);
  // Each tafel's matches come whole, in parts of one TafelMatches.
  while (stream.Next({}, [&](const TafelMatches& tafel, std::span<const FoundMatch>, bool first) {
    if (first) out.push_back(ResearcherMatches{tafel.path, "", tafel});
  })) {
  }
  return out;
}

void NameResearchers(TafelStore& store, std::span<ResearcherMatches> researchers) {
  std::vector<std::string> ids;
  for (const ResearcherMatches& r : researchers) ids.push_back(r.id);
  const std::map<std::string, std::string> names = store.Names(ids);
  for (ResearcherMatches& r : researchers) {
    auto it = names.find(r.id);
    if (it != names.end()) r.name = it->second;
  }
}

void RankResearchers(std::vector<ResearcherMatches>& researchers) {
  std::stable_sort(researchers.begin(), researchers.end(),
                   [](const ResearcherMatches& a, const ResearcherMatches& b) {
                     // The same lines of mine on both sides: the order of
                     // matches within a tafel orders them across tafels.
                     const FoundMatch& best_a = a.found.matches.front();
                     const FoundMatch& best_b = b.found.matches.front();
                     if (best_a < best_b) return true;
                     if (best_b < best_a) return false;
                     if (a.found.matches.size() != b.found.matches.size()) {
                       return a.found.matches.size() > b.found.matches.size();
                     }
                     return a.id < b.id;
                   });
}

void PairRanker::Add(const TafelMatches& tafel, std::span<const FoundMatch> part) {
  // The rank without its low bits, which hold my line's index: the line
  // numbers that follow order the same way, and are the same seen from
  // either side.
  for (const FoundMatch& m : part) {
    const auto rank = static_cast<std::int64_t>(m.rank >> 24);
    const int my_number = tafel.Mine(m).number, their_number = static_cast<int>(m.theirs_number);
    mine_ = std::min(mine_, Key(rank, my_number, their_number));
    theirs_ = std::min(theirs_, Key(rank, their_number, my_number));
  }
  count_ += static_cast<int>(part.size());
}

PairRanks PairRanker::ranks() const {
  auto rank = [this](const Key& k) {
    return PairRank{std::get<0>(k), std::get<1>(k), std::get<2>(k), count_};
  };
  return PairRanks{rank(mine_), rank(theirs_)};
}

PairRanks RankPair(const TafelMatches& found) {
  PairRanker ranker;
  ranker.Add(found, found.matches);
  return ranker.ranks();
}

Pairing PairingOf(std::string_view my_bytes) {
  auto matcher = std::make_shared<const Matcher>(SplitLines(my_bytes), 0);
  return [matcher](std::string_view theirs) -> std::optional<PairRanks> {
    const TafelMatches found = matcher->MatchText(theirs, "");
    if (found.matches.empty()) return std::nullopt;
    return RankPair(found);
  };
}

SummaryBuild BuildSummary(TafelStore& store, std::string_view my_bytes, const std::string& my_id) {
  SummaryBuild build;
  build.clock = store.SummaryClock();
  // Each tafel's matches are folded into its ranks where they are found.
  StoredMatchOptions options;
  options.include_hidden = true;
  options.pair_ranks = true;
  options.workers = kBuildWorkers;
  options.batch = kBuildBatch;
  StoredMatchStream stream(store, my_bytes, my_id, options);
  SummaryBuild::Pair pair;
  while (stream.NextPair(pair.other, pair.ranks)) build.pairs.push_back(std::move(pair));
  build.pairing = PairingOf(my_bytes);
  return build;
}

bool TafelsMatch(std::string_view a, std::string_view b, int slack) {
  const Matcher matcher(SplitLines(a), slack);
  return !matcher.MatchText(b, "").matches.empty();
}

}  // namespace kinfold
