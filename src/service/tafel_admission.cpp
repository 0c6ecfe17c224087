/*
 * Turns the raw bytes of a tafel into either a record ready to store or a list of reasons against
 * it. Size is tested first, then the checker's findings are sorted into reasons and warnings, then
 * the data lines are parsed and counted. The record is filled only if no reason was collected, so
 * callers must look at accepted() before using it. Both public entry points share this path and
 * differ in how strictly they take a Soundex mismatch.
 */
#include "service/tafel_admission.h"

#include "check/tafel_check.h"
#include "host/cp437.h"
#include "host/lines.h"
#include "match/matcher.h"

namespace kinfold {
namespace {

constexpr std::size_t kMaxFindings = 200;

// A rule not listed here falls to the default and only warns, so a new checker rule that should
// refuse a tafel must be added.
bool Refuses(CheckRule rule, bool library) {
  switch (rule) {
    case CheckRule::kSoundex:
      return !library;
    case CheckRule::kCode:
    case CheckRule::kControl:
    case CheckRule::kName:
    case CheckRule::kOrder:
    case CheckRule::kYear:
      return true;
    default:
      return false;
  }
}

// Findings past the limit are dropped silently. That cannot turn a refusal into an acceptance,
// since a full list is not empty.
void Add(std::vector<AdmissionFinding>& list, AdmissionFinding finding) {
  if (list.size() < kMaxFindings) list.push_back(std::move(finding));
}

}  // namespace

std::string TafelName(std::string_view bytes) {
  std::string name;
  bool found = false;
  ForEachLine(bytes, [&](std::string_view line, std::size_t) {
    // `found` is separate from `name` because a first N line with nothing but blanks still counts:
    // the name is then empty and later N lines are ignored.
    if (found || line.size() < 2 || line[0] != 'N' || line[1] != ' ') return;
    found = true;
    name = Cp437ToUtf8(StripTrailingBlanks(TrimLeadingBlanks(line.substr(2))));
  });
  return name;
}

std::vector<StoredLine> StoredLines(std::string_view bytes) {
  std::vector<StoredLine> lines;
  int number = 0;
  ForEachLine(bytes, [&](std::string_view line, std::size_t) {
    // Counted before parsing, so that lines that hold no data count too: a data line right after
    // an N line gets number 2.
    ++number;
    std::optional<MatchedLineFields> fields = ParseDataLine(line);
    if (!fields) return;
    lines.push_back(StoredLine{number, CodeNumber(fields->code), fields->range,
                               Cp437ToUtf8(fields->surname_key), std::string(line)});
  });
  return lines;
}

namespace {

Admission Admit(std::string_view bytes, bool hidden, bool library) {
  Admission a;
  // Returns before the checker or the parser sees oversized input. Exactly 64 KiB is still
  // accepted.
  if (bytes.size() > kMaxTafelBytes) {
    Add(a.reasons, {0, "size", "the tafel is larger than 64 KiB"});
    return a;
  }
  for (const CheckFinding& f : CheckTafelText(bytes)) {
    AdmissionFinding finding{f.line, std::string(RuleName(f.rule)),
                             std::string(RuleAdvice(f.rule))};
    Add(Refuses(f.rule, library) ? a.reasons : a.warnings, std::move(finding));
  }
  std::vector<StoredLine> lines = StoredLines(bytes);
  if (lines.empty()) {
    Add(a.reasons, {0, "lines", "the tafel has no surname lines"});
  } else if (lines.size() > static_cast<std::size_t>(kMaxTafelDataLines)) {
    Add(a.reasons, {0, "lines", "the tafel has more than 1,000 surname lines"});
  }
  // Refused input returns with its warnings too, but with the tafel left as it was
  // default-constructed.
  if (!a.reasons.empty()) return a;
  a.tafel.bytes = std::string(bytes);
  a.tafel.name = TafelName(bytes);
  a.tafel.hidden = hidden;
  a.tafel.lines = std::move(lines);
  return a;
}

}  // namespace

Admission AdmitTafel(std::string_view bytes, bool hidden) { return Admit(bytes, hidden, false); }

Admission AdmitLibraryTafel(std::string_view bytes) { return Admit(bytes, false, true); }

}  // namespace kinfold
