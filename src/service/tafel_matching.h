#pragma once

#include <cstdint>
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

// The stored tafels, other than my_id and not hidden, that match the tafel
// my_bytes within slack years, in byte order of their ids. The store
// narrows the candidates; the matcher decides, so the answer is what `tafel
// match` says of the same files.
// with_hidden: hidden tafels too.
std::vector<ResearcherMatches> MatchStored(TafelStore& store, std::string_view my_bytes,
                                           const std::string& my_id, int slack,
                                           bool with_hidden = false);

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
