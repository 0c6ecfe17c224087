// Any bytes as my tafel and another one (split at the first NUL): matching
// never fails, gives the same matches whatever pieces the other tafel is read
// in, every match joins lines of one code, and the report holds one
// tab-separated line per match.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/lines.h"
#include "match/match_report.h"
#include "match/matcher.h"

namespace {

bool SameMatches(const kinfold::TafelMatches& a, const kinfold::TafelMatches& b) {
  if (a.header_lines != b.header_lines || a.matches.size() != b.matches.size()) return false;
  for (std::size_t i = 0; i < a.matches.size(); ++i) {
    const kinfold::FoundMatch &x = a.matches[i], &y = b.matches[i];
    if (a.Mine(x).number != b.Mine(y).number || x.theirs_number != y.theirs_number ||
        a.Theirs(x) != b.Theirs(y) || !(a.Match(x) == b.Match(y))) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kinfold;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view mine = input.substr(0, split);
  const std::string_view theirs = split == std::string_view::npos ? input : input.substr(split + 1);
  const Matcher matcher(SplitLines(mine), static_cast<int>(size % 7));
  const TafelMatches whole = matcher.MatchText(theirs, "T.TT");
  const TafelMatches pieces = matcher.MatchText(theirs, "T.TT", 1 + size % 13);
  if (!SameMatches(whole, pieces)) std::abort();
  std::size_t tabs_lines = 0;
  for (char c : FormatMatchesTsv(whole)) tabs_lines += c == '\n';
  if (tabs_lines != whole.matches.size()) std::abort();
  for (const FoundMatch& m : whole.matches) {
    if (AsciiUpper(whole.Mine(m).text.substr(0, 4)) != AsciiUpper(whole.Theirs(m).substr(0, 4))) {
      std::abort();
    }
  }
  (void)FormatMatchReport(whole);
  return 0;
}
