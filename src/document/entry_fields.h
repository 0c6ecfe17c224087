#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kinfold {

// The submitter's interest in one end of a surname line, marked in the line
// by " ", ".", ":" or "*".
enum class InterestLevel { kNone = 0, kLow = 1, kMedium = 2, kHigh = 3 };

char InterestMark(InterestLevel level);
// Any other character reads as kNone.
InterestLevel InterestFromMark(char mark);

// The year in the four columns of a surname line that begin at index `at`
// (5 for the earliest, 10 for the latest): four digits other than "0000".
// Anything else, or a line that ends before them, is no known year.
std::optional<int> KnownYear(std::string_view line, std::size_t at);

// A surname line taken apart into the fields of the surname dialog.
struct DataLineFields {
  std::string soundex;                                     // columns 1-4
  std::string earliest_year;                               // columns 6-9, blanks included
  InterestLevel earliest_interest = InterestLevel::kNone;  // column 10
  std::string latest_year;                                 // columns 11-14
  InterestLevel latest_interest = InterestLevel::kNone;    // column 15
  std::string surname;                                     // column 16 up to the first "\" or "/"
  std::string earliest_place;                              // after "\" up to "/"
  std::string latest_place;                                // after "/"
  bool operator==(const DataLineFields&) const = default;
};

// Splits a line into its fields. Separators are looked for from column 16
// on, since the code and year columns hold none; when the first "/" comes
// before the first "\", the line has no earliest place and the "\" belongs
// to the latest place, so that composing the fields again gives the line back.
DataLineFields FillFromDataLine(std::string_view line);

// "Soundex: " + the code of the surname, "Soundex: _000" for an empty one.
std::string SoundexDisplay(std::string_view surname);

// How a composed surname line writes its two years.
enum class YearStyle {
  kAsTyped,     // right-aligned in four columns; a longer text keeps its first four
  kZeroPadded,  // zeros before the text up to four characters; a longer text kept whole
};

// The fields of a surname line as views of texts held elsewhere.
struct DataLineParts {
  std::string_view soundex;
  std::string_view earliest_year;
  InterestLevel earliest_interest = InterestLevel::kNone;
  std::string_view latest_year;
  InterestLevel latest_interest = InterestLevel::kNone;
  std::string_view surname;
  std::string_view earliest_place;
  std::string_view latest_place;
};

// Appends the line of parts to out: code, blank, the earliest year and its
// mark, the latest year and its mark, the surname, then "\" + earliest place
// and "/" + latest place when not empty. out grows at most once.
void AppendDataLine(std::string& out, const DataLineParts& parts, YearStyle years);

// The line as the surname dialog and adoption build it: AppendDataLine with
// the years as typed, cut to 80.
std::string ComposeDataLine(const DataLineFields& fields);

// The line that adopting a not-added entry gives: its code, " 0000 0000 " and
// the surname from column 3 with trailing blanks removed.
std::string AdoptedSurnameLine(std::string_view entry);

// A header slot's text as its dialog shows it: without the first character
// and the blanks that follow it. (The name dialog keeps the blanks: it shows
// everything from the third character on.)
std::string SlotBoxText(std::string_view slot);
std::string NameBoxText(std::string_view slot);

// The "C " line: speed, direction and protocol.
struct ModemFields {
  std::string speed;
  std::string direction;
  std::string protocol;
  bool operator==(const ModemFields&) const = default;
};
// Splits "C " + speed + "/" + direction + "/" + protocol. Without a first "/"
// all three are empty; without a second one the rest after the first is the
// direction and the protocol is empty.
ModemFields SplitModemLine(std::string_view slot);
// "C " + speed + "/" + direction + "/" + protocol.
std::string ComposeModemLine(const ModemFields& fields);

// The "D " line: diameter (column 3), format and capacity.
struct DiskFields {
  char diameter = 0;  // the character in column 3, 0 when the line is shorter
  std::string format;
  std::string capacity;
  bool operator==(const DiskFields&) const = default;
};
// Without a first "/" format and capacity are empty; without a second one the
// rest after the first is the format and the capacity is empty.
DiskFields SplitDiskLine(std::string_view slot);
// "D " + diameter + "/" + format + "/" + capacity.
std::string ComposeDiskLine(const DiskFields& fields);

}  // namespace kinfold
