/*
 * Takes surname lines and header slot texts apart into fields and builds lines from fields again.
 * A surname line has fixed columns up to its second interest mark and free text after it, so it is
 * read by position first and by separator after that. ComposeDataLine and AdoptedSurnameLine both
 * end in AppendDataLine, which settles the layout. Modem and disk lines share one splitter.
 */
#include "document/entry_fields.h"

#include <algorithm>

#include "document/soundex.h"
#include "host/lines.h"

namespace kinfold {
namespace {

// Columns from..to (1-based, inclusive) of line; what lies past the end is empty.
std::string Columns(std::string_view line, std::size_t from, std::size_t to) {
  // substr throws for a start past the end, so a line too short for the field returns here; one
  // that ends inside the field gives the part it has. from must be at least 1.
  if (from > line.size() || to < from) return {};
  return std::string(line.substr(from - 1, to - from + 1));
}

constexpr std::size_t kYearWidth = 4;

// Must equal the number of characters AppendYear writes for the same text and style, since
// AppendDataLine reserves by it.
std::size_t YearSize(std::string_view text, YearStyle style) {
  return style == YearStyle::kZeroPadded ? std::max(text.size(), kYearWidth) : kYearWidth;
}

// "85" becomes two blanks and 85 as typed, 0085 padded; "18500" becomes 1850 as typed and stays
// 18500 padded, which moves the columns after it.
void AppendYear(std::string& out, std::string_view text, YearStyle style) {
  if (text.size() >= kYearWidth) {
    out += style == YearStyle::kZeroPadded ? text : text.substr(0, kYearWidth);
    return;
  }
  out.append(kYearWidth - text.size(), style == YearStyle::kZeroPadded ? '0' : ' ');
  out += text;
}

// "first" / "second" split on the next two "/" after the code.
void SplitTwoSlashes(std::string_view slot, std::string* head, std::string* middle,
                     std::string* tail) {
  // In "C 2400/in/x" p1 is 6, so the head is the 4 characters from index 2. Slashes after the
  // second stay in the tail. Without a slash the outputs are not touched, so callers pass empty
  // strings.
  std::size_t p1 = slot.find('/');
  if (p1 == std::string_view::npos) return;
  *head = p1 > 2 ? std::string(slot.substr(2, p1 - 2)) : std::string();
  std::size_t p2 = slot.find('/', p1 + 1);
  if (p2 == std::string_view::npos) {
    *middle = std::string(slot.substr(p1 + 1));
    return;
  }
  *middle = std::string(slot.substr(p1 + 1, p2 - p1 - 1));
  *tail = std::string(slot.substr(p2 + 1));
}

}  // namespace

char InterestMark(InterestLevel level) {
  switch (level) {
    case InterestLevel::kLow:
      return '.';
    case InterestLevel::kMedium:
      return ':';
    case InterestLevel::kHigh:
      return '*';
    case InterestLevel::kNone:
      break;
  }
  return ' ';
}

InterestLevel InterestFromMark(char mark) {
  switch (mark) {
    case '.':
      return InterestLevel::kLow;
    case ':':
      return InterestLevel::kMedium;
    case '*':
      return InterestLevel::kHigh;
    default:
      return InterestLevel::kNone;
  }
}

std::optional<int> KnownYear(std::string_view line, std::size_t at) {
  if (line.size() < at + 4) return std::nullopt;
  const std::optional<std::uint64_t> year = DigitsValue(line.substr(at, 4), 4);
  if (!year || *year == 0) return std::nullopt;
  return static_cast<int>(*year);
}

DataLineFields FillFromDataLine(std::string_view line) {
  DataLineFields f;
  f.soundex = Columns(line, 1, 4);
  f.earliest_year = Columns(line, 6, 9);
  f.latest_year = Columns(line, 11, 14);
  f.earliest_interest = InterestFromMark(line.size() >= 10 ? line[9] : ' ');
  f.latest_interest = InterestFromMark(line.size() >= 15 ? line[14] : ' ');
  if (line.size() < 16) return f;
  std::string_view rest = line.substr(15);
  std::size_t b = rest.find('\\');
  std::size_t s = rest.find('/');
  // For "Smith\Kiel/Ohio" b is 5 and s is 10: the earliest place is the 4 characters from 6, the
  // latest starts at 11.
  if (b != std::string_view::npos && (s == std::string_view::npos || b < s)) {
    f.surname = std::string(rest.substr(0, b));
    if (s == std::string_view::npos) {
      f.earliest_place = std::string(rest.substr(b + 1));
    } else {
      f.earliest_place = std::string(rest.substr(b + 1, s - b - 1));
      f.latest_place = std::string(rest.substr(s + 1));
    }
  } else if (s != std::string_view::npos) {
    f.surname = std::string(rest.substr(0, s));
    f.latest_place = std::string(rest.substr(s + 1));
  } else {
    f.surname = std::string(rest);
  }
  return f;
}

std::string SoundexDisplay(std::string_view surname) {
  std::string code = ComputeSoundex(surname);
  if (code.size() == 3) code = "_" + code;
  return "Soundex: " + code;
}

void AppendDataLine(std::string& out, const DataLineParts& p, YearStyle years) {
  // The sum has to follow the appends below: the three ones are the blank and the two marks, and a
  // separator counts only with its place. The views in p must not point into out, whose buffer may
  // move here.
  out.reserve(out.size() + p.soundex.size() + 1 + YearSize(p.earliest_year, years) + 1 +
              YearSize(p.latest_year, years) + 1 + p.surname.size() +
              (p.earliest_place.empty() ? 0 : 1 + p.earliest_place.size()) +
              (p.latest_place.empty() ? 0 : 1 + p.latest_place.size()));
  out += p.soundex;
  out += ' ';
  AppendYear(out, p.earliest_year, years);
  out += InterestMark(p.earliest_interest);
  AppendYear(out, p.latest_year, years);
  out += InterestMark(p.latest_interest);
  out += p.surname;
  if (!p.earliest_place.empty()) {
    out += '\\';
    out += p.earliest_place;
  }
  if (!p.latest_place.empty()) {
    out += '/';
    out += p.latest_place;
  }
}

std::string ComposeDataLine(const DataLineFields& f) {
  std::string line;
  AppendDataLine(line,
                 {f.soundex, f.earliest_year, f.earliest_interest, f.latest_year, f.latest_interest,
                  f.surname, f.earliest_place, f.latest_place},
                 YearStyle::kAsTyped);
  // The cut takes from the end, so the places go before the surname does.
  if (line.size() > 80) line.resize(80);
  return line;
}

std::string AdoptedSurnameLine(std::string_view entry) {
  std::string name = StripTrailingBlanks(entry.size() > 2 ? entry.substr(2) : "");
  return ComposeDataLine({ComputeSoundex(name), "0000", InterestLevel::kNone, "0000",
                          InterestLevel::kNone, name, "", ""});
}

std::string SlotBoxText(std::string_view slot) {
  if (slot.empty()) return {};
  std::string_view rest = slot.substr(1);
  std::size_t start = rest.find_first_not_of(' ');
  // For an all-blank rest start is npos, and substr would throw.
  return start == std::string_view::npos ? std::string() : std::string(rest.substr(start));
}

std::string NameBoxText(std::string_view slot) {
  return slot.size() > 2 ? std::string(slot.substr(2)) : std::string();
}

ModemFields SplitModemLine(std::string_view slot) {
  ModemFields f;
  SplitTwoSlashes(slot, &f.speed, &f.direction, &f.protocol);
  return f;
}

std::string ComposeModemLine(const ModemFields& f) {
  return "C " + f.speed + "/" + f.direction + "/" + f.protocol;
}

DiskFields SplitDiskLine(std::string_view slot) {
  DiskFields f;
  // Read by position, so the diameter is kept even without a slash; the text before the first
  // slash is split off below only to be dropped.
  if (slot.size() >= 3) f.diameter = slot[2];
  std::string diameter_text;
  SplitTwoSlashes(slot, &diameter_text, &f.format, &f.capacity);
  return f;
}

std::string ComposeDiskLine(const DiskFields& f) {
  // Starts from a std::string because adding a char to the bare literal would be pointer
  // arithmetic.
  return std::string("D ") + f.diameter + "/" + f.format + "/" + f.capacity;
}

}  // namespace kinfold
