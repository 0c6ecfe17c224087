#include "service/tafel_matching.h"

#include <algorithm>

#include "host/lines.h"
#include "service/tafel_admission.h"

namespace kinfold {

std::vector<ResearcherMatches> MatchStored(TafelStore& store, std::string_view my_bytes,
                                           const std::string& my_id, int slack) {
  const std::vector<StoredLine> mine = StoredLines(my_bytes);
  const Matcher matcher(SplitLines(my_bytes), slack);
  std::vector<ResearcherMatches> out;
  for (TafelRecord& other : store.Candidates(mine, slack, my_id)) {
    TafelMatches found = matcher.MatchText(other.bytes, other.id);
    if (found.matches.empty()) continue;
    out.push_back(ResearcherMatches{other.id, std::move(other.name), std::move(found)});
  }
  return out;
}

void RankResearchers(std::vector<ResearcherMatches>& researchers) {
  std::stable_sort(researchers.begin(), researchers.end(),
                   [](const ResearcherMatches& a, const ResearcherMatches& b) {
                     const FoundMatch& best_a = a.found.matches.front();
                     const FoundMatch& best_b = b.found.matches.front();
                     if (MatchOrderLess(best_a, best_b)) return true;
                     if (MatchOrderLess(best_b, best_a)) return false;
                     if (a.found.matches.size() != b.found.matches.size()) {
                       return a.found.matches.size() > b.found.matches.size();
                     }
                     return a.id < b.id;
                   });
}

bool TafelsMatch(std::string_view a, std::string_view b, int slack) {
  const Matcher matcher(SplitLines(a), slack);
  return !matcher.MatchText(b, "").matches.empty();
}

}  // namespace kinfold
