#pragma once

#include <cstddef>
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
  kSlot,        // a header line with no slot left for its kind
  kSoundex,     // the code is not the surname's Soundex
  kSurname,     // the surname is empty
  kUnknown,     // neither a header line nor a data line
  kYear,        // a year is neither four digits nor four blanks
};

// "late-header", as the rule is named in reports.
std::string_view RuleName(CheckRule rule);
// What is wrong and how to mend it, one sentence.
std::string_view RuleAdvice(CheckRule rule);

// One finding: the line it stands on (from 1; 0 for the file as a whole).
struct CheckFinding {
  std::size_t line = 0;
  CheckRule rule = CheckRule::kCode;
  bool operator==(const CheckFinding&) const = default;
};

// Checks the bytes of a Tiny Tafel, its lines split as Open splits them and
// numbered as they stand in the file, empty or blank lines included (they
// are skipped). Each rule is found at most once per line; the findings come
// in order of line, then of rule name.
std::vector<CheckFinding> CheckTafelText(std::string_view text);

// A finding of a document as Save would write it, with the text of its line
// ("" for the file as a whole) and, when it stands on a data line, that
// line's index in the document.
struct DocumentFinding {
  CheckFinding finding;
  std::string text;
  std::optional<std::size_t> data_line;
};

// Checks the bytes that saving the document on `date` would write.
std::vector<DocumentFinding> CheckTafelDocument(const TafelDocument& doc, const CalendarDate& date);

// Column 16 up to the first "\" or "/", without the blanks around it.
std::string_view DataLineSurname(std::string_view line);

}  // namespace kinfold
