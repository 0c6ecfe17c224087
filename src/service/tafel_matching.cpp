#include "service/tafel_matching.h"

#include <algorithm>
#include <map>

#include "host/lines.h"
#include "service/tafel_admission.h"

namespace kinfold {

std::vector<ResearcherMatches> MatchStored(TafelStore& store, std::string_view my_bytes,
                                           const std::string& my_id, int slack) {
  const std::vector<StoredLine> mine = StoredLines(my_bytes);
  const Matcher matcher(SplitLines(my_bytes), slack);
  std::vector<ResearcherMatches> out;
  auto finish = [&] {
    if (out.empty()) return;
    if (out.back().found.matches.empty()) {
      out.pop_back();
    } else {
      SortMatches(out.back().found.matches);
    }
  };
  for (const CandidateLine& line : store.CandidateLines(mine, slack, my_id)) {
    if (out.empty() || out.back().id != line.tafel_id) {
      finish();
      out.push_back(ResearcherMatches{line.tafel_id, "", TafelMatches{}});
      out.back().found.path = line.tafel_id;
    }
    matcher.MatchLine(line.text, line.number, out.back().found.matches);
  }
  finish();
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
