#include "service/tafel_matching.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

#include "host/lines.h"
#include "service/tafel_admission.h"

namespace kinfold {

namespace {

// The candidate lines of one tafel as the text of a file in which each
// stands at its own line number (the lines between are empty, and empty
// lines are no data lines), so that the matcher reads them as it reads the
// tafel's file.
void PlaceLines(std::span<const CandidateLines::Line> lines, std::string& text) {
  text.clear();
  int at = 1;
  for (const CandidateLines::Line& line : lines) {
    text.append(static_cast<std::size_t>(line.number - at), '\n');
    text += line.text;
    text += '\n';
    at = line.number + 1;
  }
}

// Hands each stored tafel that matches mine, in id order, with its
// matches to `each`, one tafel's at a time.
void ForEachMatchingTafel(TafelStore& store, std::string_view my_bytes, const std::string& my_id,
                          int slack, bool with_hidden,
                          const std::function<void(const std::string&, TafelMatches&&)>& each) {
  const std::vector<StoredLine> mine = StoredLines(my_bytes);
  const Matcher matcher(SplitLines(my_bytes), slack);
  const CandidateLines found = store.FindCandidateLines(mine, slack, my_id, with_hidden);
  const auto& lines = found.lines;
  std::string text;
  for (std::size_t first = 0; first < lines.size();) {
    std::size_t end = first;
    while (end < lines.size() && lines[end].tafel == lines[first].tafel) ++end;
    PlaceLines(std::span(lines).subspan(first, end - first), text);
    const std::string& id = found.ids[lines[first].tafel];
    TafelMatches matches = matcher.MatchText(text, id);
    if (!matches.matches.empty()) each(id, std::move(matches));
    first = end;
  }
}

}  // namespace

std::vector<ResearcherMatches> MatchStored(TafelStore& store, std::string_view my_bytes,
                                           const std::string& my_id, int slack, bool with_hidden) {
  std::vector<ResearcherMatches> out;
  ForEachMatchingTafel(store, my_bytes, my_id, slack, with_hidden,
                       [&](const std::string& id, TafelMatches&& matches) {
                         out.push_back(ResearcherMatches{id, "", std::move(matches)});
                       });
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
  // Each tafel's matches are folded into its ranks and let go.
  ForEachMatchingTafel(store, my_bytes, my_id, 0, true,
                       [&](const std::string& id, TafelMatches&& matches) {
                         build.pairs.push_back({id, RankPair(matches)});
                       });
  build.pairing = PairingOf(my_bytes);
  return build;
}

bool TafelsMatch(std::string_view a, std::string_view b, int slack) {
  const Matcher matcher(SplitLines(a), slack);
  return !matcher.MatchText(b, "").matches.empty();
}

}  // namespace kinfold
