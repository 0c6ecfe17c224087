#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "match/matcher.h"
#include "service/tafel_store.h"

namespace kinfold {

// One other researcher's tafel and what matched in it: `found.path` is its
// id (its contact lines are not read).
struct ResearcherMatches {
  std::string id;
  std::string name;  // its N line text, UTF-8, once NameResearchers filled it
  TafelMatches found;
};

struct StoredMatchOptions {
  int slack = 0;
  // Hidden tafels are matched too (they are left out otherwise).
  bool include_hidden = false;
  // Threads that read and match the stored tafels, at most.
  unsigned workers = 4;
  // Tafels read at once by a thread (a stored tafel is at most 64 KiB).
  std::size_t batch = 32;
  // A tafel's matches handed on in one part however many they are (the
  // caller holds them all anyway).
  bool whole_tafels = false;
  // Made for each matching tafel on the thread that matched it, when given
  // (it must be safe to call on any thread): the tafel's text for
  // StoredMatchStream::Next's `text`. A tafel of more matches than a
  // worker holds goes to `parts` instead.
  std::function<std::string(const TafelMatches&)> render;
  // Each matching tafel is folded into the ranks of the pair (RankPair) on
  // the thread that matched it, for StoredMatchStream::NextPair: nothing of
  // its matches is held.
  bool pair_ranks = false;
};

// The stored tafels, other than my_id, that match the tafel my_bytes, in
// byte order of their ids, read and matched on a few threads a little ahead
// of the reader. The store narrows the candidates (or, when nearly every
// tafel is one, every tafel is read); the matcher decides on each tafel's
// stored bytes, so the answer is what `tafel match` says of the same files.
// What is held is bounded: a few batches of tafels and their matches; a
// tafel whose matches are many is streamed by the matcher in parts when
// its turn comes. A tafel withdrawn while the stream runs may or may not be
// among them; a tafel replaced is matched as one of its versions.
class StoredMatchStream {
 public:
  // Throws StoreUnavailable when the database cannot narrow the
  // candidates.
  StoredMatchStream(TafelStore& store, std::string_view my_bytes, std::string my_id,
                    StoredMatchOptions options);
  ~StoredMatchStream();
  StoredMatchStream(const StoredMatchStream&) = delete;
  StoredMatchStream& operator=(const StoredMatchStream&) = delete;

  // Hands the next matching tafel on: its text (options.render) to `text`,
  // or its matches in order to `parts` (first set for its first part), on
  // the calling thread. False when there are no more. Throws
  // StoreUnavailable when the database failed to give a tafel.
  bool Next(const std::function<void(std::string_view text)>& text, const MatchSink& parts);
  // With options.pair_ranks: the next matching tafel's id and the ranks of
  // the pair. False when there are no more. Throws as Next does.
  bool NextPair(std::string& id, PairRanks& ranks);

  // Matches found so far.
  std::uint64_t match_count() const { return match_count_; }

 private:
  struct State;
  struct Found;
  // The next matching tafel, false when there are no more.
  bool Take(Found& found);
  std::shared_ptr<State> state_;
  std::uint64_t match_count_ = 0;
};

// The stored tafels, other than my_id and not hidden (unless
// include_hidden), that match the tafel my_bytes within slack years, in
// byte order of their ids, each whole.
std::vector<ResearcherMatches> MatchStored(TafelStore& store, std::string_view my_bytes,
                                           const std::string& my_id, int slack,
                                           bool include_hidden = false);

// Fills in the names of the researchers (those shown: a page).
void NameResearchers(TafelStore& store, std::span<ResearcherMatches> researchers);

// Strongest first: by each one's best match in the match order, then more
// matches, then by id.
void RankResearchers(std::vector<ResearcherMatches>& researchers);

// How the two tafels of the matches rank each other (the matches of mine
// with another tafel at no slack, at least one): the best match and the
// count in the order RankResearchers takes, with line numbers in place of
// my lines' indexes, which stand in the same order.
PairRanks RankPair(const TafelMatches& found);

// The same, folded part by part as a stream hands a tafel's matches on.
class PairRanker {
 public:
  void Add(const TafelMatches& tafel, std::span<const FoundMatch> part);
  // After at least one match.
  PairRanks ranks() const;

 private:
  using Key = std::tuple<std::int64_t, int, int>;
  Key mine_{INT64_MAX, 0, 0}, theirs_{INT64_MAX, 0, 0};
  int count_ = 0;
};

// The pairing of a tafel with others at no slack.
Pairing PairingOf(std::string_view my_bytes);

// The summary of the tafel my_bytes (to be stored as my_id, or stored):
// its pairs with every stored tafel, hidden ones too, from the clock read
// first.
SummaryBuild BuildSummary(TafelStore& store, std::string_view my_bytes, const std::string& my_id);

// Whether the two tafels have a match at slack years.
bool TafelsMatch(std::string_view a, std::string_view b, int slack);

}  // namespace kinfold
