#include "service/tafel_matching.h"

#include <algorithm>
#include <map>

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

}  // namespace

std::vector<ResearcherMatches> MatchStored(TafelStore& store, std::string_view my_bytes,
                                           const std::string& my_id, int slack) {
  const std::vector<StoredLine> mine = StoredLines(my_bytes);
  const Matcher matcher(SplitLines(my_bytes), slack);
  const CandidateLines found = store.FindCandidateLines(mine, slack, my_id);
  const auto& lines = found.lines;
  std::vector<ResearcherMatches> out;
  std::string text;
  for (std::size_t first = 0; first < lines.size();) {
    std::size_t end = first;
    while (end < lines.size() && lines[end].tafel == lines[first].tafel) ++end;
    PlaceLines(std::span(lines).subspan(first, end - first), text);
    const std::string& id = found.ids[lines[first].tafel];
    TafelMatches matches = matcher.MatchText(text, id);
    if (!matches.matches.empty()) out.push_back(ResearcherMatches{id, "", std::move(matches)});
    first = end;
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

bool TafelsMatch(std::string_view a, std::string_view b, int slack) {
  const Matcher matcher(SplitLines(a), slack);
  return !matcher.MatchText(b, "").matches.empty();
}

}  // namespace kinfold
