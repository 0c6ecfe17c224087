// Any bytes as a Tiny Tafel to check and to draw: the findings stand in order
// of line and rule, each rule at most once a line and on a line of the file,
// and are the same when the bytes come in two pieces; every bar of the
// timeline lies on its axis.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "check/tafel_check.h"
#include "check/timeline.h"
#include "check/timeline_svg.h"
#include "document/tafel_file.h"
#include "host/lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kinfold;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t line_count = SplitLines(text).size();
  const std::vector<CheckFinding> findings = CheckTafelText(text);
  for (std::size_t i = 0; i < findings.size(); ++i) {
    if (findings[i].line > line_count) std::abort();
    if (i > 0) {
      const CheckFinding& a = findings[i - 1];
      const CheckFinding& b = findings[i];
      if (!(a.line < b.line || (a.line == b.line && a.rule < b.rule))) std::abort();
    }
  }
  // Cut where the first byte says, as a read may end anywhere.
  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  TafelChecker checker;
  checker.Check(std::string(text.substr(0, cut)));
  std::size_t at = 0;
  for (const LineFindings& f : checker.Finish(text)) {
    for (RuleSet rules = f.rules; rules != 0; rules &= rules - 1, ++at) {
      if (at >= findings.size() || findings[at].line != f.line ||
          findings[at].rule != static_cast<CheckRule>(std::countr_zero(rules))) {
        std::abort();
      }
    }
  }
  if (at != findings.size()) std::abort();
  TafelDocument doc;
  LoadTafelText(doc, std::string(text));
  const Timeline timeline(doc.Lines());
  for (const TimelineBar& bar : timeline.bars()) {
    if (bar.first_year > bar.last_year || bar.first_year < timeline.earliest() ||
        bar.last_year > timeline.latest()) {
      std::abort();
    }
    if (timeline.BarCells(bar, 60).size() != 60) std::abort();
  }
  if (timeline.AxisYearCells(60).size() != 60) std::abort();
  if (TimelineSvg(timeline, doc.Header(0)).empty()) std::abort();
  (void)CheckTafelDocument(doc, CalendarDate{1994, 3, 5});
  return 0;
}
