#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/tafel_document.h"
#include "host/clock.h"

namespace kinfold {

// The rules a Tiny Tafel is checked against, in the order of their names,
// which is the order of the findings of one line.
enum class CheckRule {
  kCode,        // columns 1-4 are not a letter and three digits
  kControl,     // a byte below 32, or 127
  kCount,       // the count line is missing or does not count the data lines
  kDate,        // the date line is missing or not a date
  kDuplicate,   // the same bytes stood on an earlier data line
  kLateHeader,  // a header line after the first data line
  kLength,      // longer than the 79 characters a saved file keeps
  kMark,        // column 10 or 15 is not a blank, ".", ":" or "*"
  kName,        // there is no name line
  kOrder,       // the first year is later than the last
  kOverlap,     // the same lineage as an earlier data line, years apart
  kSlot,        // a header line with no slot left for its kind
  kSoundex,     // the code is not the surname's Soundex
  kSurname,     // the surname is empty
  kUnknown,     // neither a header line nor a data line
  kYear,        // a year is neither four digits nor four blanks
};

inline constexpr std::size_t kRuleCount = static_cast<std::size_t>(CheckRule::kYear) + 1;

// "late-header", as the rule is named in reports.
std::string_view RuleName(CheckRule rule);
// What is wrong and how to mend it, one sentence.
std::string_view RuleAdvice(CheckRule rule);
// The same for a finding on the line `line`: a wrong Soundex code names the
// code the surname has.
std::string FindingAdvice(CheckRule rule, std::string_view line);

// One finding: the line it stands on (from 1; 0 for the file as a whole).
struct CheckFinding {
  std::size_t line = 0;
  CheckRule rule = CheckRule::kCode;
  bool operator==(const CheckFinding&) const = default;
};

// A set of rules: bit r stands for CheckRule r, so the set lists its rules
// in the order of their names.
using RuleSet = std::uint32_t;

// The findings of one line (0 for the file as a whole).
struct LineFindings {
  std::uint32_t line = 0;
  RuleSet rules = 0;
};

// Two data lines of the same lineage (see LineageKey): the later one, the
// earlier one (numbers from 1) and the one line they merge into.
struct Overlap {
  std::uint32_t line = 0;
  std::uint32_t first = 0;
  std::string merged;
};

// "this line says what line 4 says, with other years; merge the two into
// B260 1700 1900 BAKER".
std::string OverlapAdvice(const Overlap& overlap);

// Checks a Tiny Tafel as its bytes come in. Each call to Check is given every
// byte of the file read so far, from the first, wherever they now stand in
// memory; it checks the lines that are complete and leaves the rest for the
// next call. Finish is given the whole file and ends the check. Its lines
// are split as Open splits them and numbered as they stand in the file, empty
// or blank lines included (they are skipped). The file must be shorter than
// 4 GiB.
class TafelChecker {
 public:
  // Room is taken at once for the lines of a file of about expected_size
  // bytes.
  explicit TafelChecker(std::size_t expected_size = 0);
  void Check(std::string_view text) { CheckLines(text, false); }
  // The lines with findings, in order of line, each rule at most once.
  std::vector<LineFindings> Finish(std::string_view text);

 private:
  struct DataLine {
    std::uint32_t offset;
    std::uint32_t size;
    std::uint32_t number;
  };
  void CheckLines(std::string_view text, bool whole);
  void CheckLine(std::string_view text, std::uint32_t number, std::size_t start, std::size_t end,
                 bool control);
  std::vector<std::uint32_t> FindDuplicates(std::string_view text);
  std::vector<std::uint32_t> FindOverlaps(std::string_view text);

  std::size_t line_start_ = 0;  // where the line not yet checked begins
  std::size_t scanned_ = 0;     // how far its bytes have been looked at
  bool line_control_ = false;   // whether those hold a control byte
  std::uint32_t line_count_ = 0;
  std::array<int, 256> seen_{};  // header lines of each kind
  bool after_data_ = false;
  std::uint32_t count_line_ = 0;  // the first Z line, 0 when there is none
  std::size_t count_start_ = 0, count_end_ = 0;
  std::vector<LineFindings> found_;
  std::vector<DataLine> data_lines_;
  // A hash of each data line's bytes, above its index among the data lines.
  std::vector<std::uint64_t> data_keys_;
  std::vector<Overlap> overlaps_;

 public:
  // The lines an overlap finding stands on, each with the earlier line of its
  // lineage and the line both become; known after Finish.
  const std::vector<Overlap>& overlaps() const { return overlaps_; }
};

// Checks the bytes of a Tiny Tafel in memory, as TafelChecker does. The
// findings come in order of line, then of rule name.
std::vector<CheckFinding> CheckTafelText(std::string_view text);

// A finding of a document as Save would write it, with the text of its line
// ("" for the file as a whole) and, when it stands on a data line, that
// line's index in the document.
struct DocumentFinding {
  CheckFinding finding;
  std::string text;
  std::optional<std::size_t> data_line;
  // For an overlap: the earlier line of its lineage (its index in the
  // document) and the merged line.
  std::optional<std::size_t> first_data_line;
  std::string merged;
};

// Checks the bytes that saving the document on `date` would write.
std::vector<DocumentFinding> CheckTafelDocument(const TafelDocument& doc, const CalendarDate& date);

// Column 16 up to the first "\" or "/", without the blanks around it.
std::string_view DataLineSurname(std::string_view line);

}  // namespace kinfold
