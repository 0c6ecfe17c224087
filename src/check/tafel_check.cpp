#include "check/tafel_check.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "document/soundex.h"
#include "document/tafel_file.h"
#include "host/lines.h"

namespace kinfold {
namespace {

constexpr std::array<std::string_view, 15> kRuleNames = {
    "code", "control", "count", "date",    "duplicate", "late-header", "length", "mark",
    "name", "order",   "slot",  "soundex", "surname",   "unknown",     "year",
};

constexpr std::array<std::string_view, 15> kRuleAdvice = {
    "columns 1-4 should hold a Soundex code, a letter and three digits such as S530",
    "the line holds a control character such as a tab; replace it with blanks",
    "the Z line should begin with the number of surname lines (Kinfold recounts it when it "
    "saves the file)",
    "the W line should give the date the file was written, such as \"W 05 Mar 1994\"",
    "the same surname line stands earlier in the file; delete this copy",
    "header lines belong before the first surname line; move this line up",
    "the line is longer than 79 characters and is cut when it is saved; shorten the places",
    "columns 10 and 15 should hold an interest mark: a blank, \".\", \":\" or \"*\"",
    "the file has no N line; add one with your name",
    "the first year is later than the last; swap them",
    "a tafel has no room for another line of this kind (one of each, five A and five S lines, "
    "three R lines); merge it into the others or delete it",
    "the code in columns 1-4 is not the Soundex of the surname; correct the code",
    "the surname from column 16 on is empty; add it or delete the line",
    "the line is neither a header line nor a surname line and is dropped when the file is read; "
    "delete it or mend its columns",
    "columns 6-9 and 11-14 should each hold a four-digit year or four blanks",
};

using RuleMask = std::uint32_t;

constexpr RuleMask Bit(CheckRule rule) { return RuleMask{1} << static_cast<int>(rule); }

// The letters a code may begin with: the ASCII letters, and the letters of
// the code page that the Soundex coding upper-cases or gives as capitals, so
// that a code Kinfold computed is always well formed.
const std::array<bool, 256>& CodeLetters() {
  static const std::array<bool, 256> letters = [] {
    std::array<bool, 256> table{};
    for (int c = 'A'; c <= 'Z'; ++c) table[c] = table[c + 32] = true;
    for (int c = 128; c < 256; ++c) {
      unsigned char upper = SoundexUpper(static_cast<unsigned char>(c));
      if (upper != c) table[c] = table[upper] = true;
    }
    return table;
  }();
  return letters;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// Whether any of the eight bytes at p is below 32 or is 127.
bool HasControlByte(const char* p) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  const std::uint64_t below_32 = (w - kOnes * 32) & ~w & kHigh;
  const std::uint64_t x = w ^ (kOnes * 127);
  const std::uint64_t is_127 = (x - kOnes) & ~x & kHigh;
  return (below_32 | is_127) != 0;
}

// The four characters from index `at`, or an empty view when the line ends
// before them.
std::string_view Columns(std::string_view line, std::size_t at, std::size_t count) {
  return line.size() >= at + count ? line.substr(at, count) : std::string_view();
}

// The number of a field of four digits, -1 for any other field.
int FourDigits(std::string_view field) {
  if (field.size() != 4) return -1;
  int value = 0;
  for (char c : field) {
    if (!IsDigit(c)) return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool IsFourBlanks(std::string_view field) {
  return field.size() == 4 && field[0] == ' ' && field[1] == ' ' && field[2] == ' ' &&
         field[3] == ' ';
}

bool IsMark(std::string_view line, std::size_t at) {
  if (at >= line.size()) return false;
  char c = line[at];
  return c == ' ' || c == '.' || c == ':' || c == '*';
}

bool IsBlankOnly(std::string_view line) {
  return line.find_first_not_of(' ') == std::string_view::npos;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
    char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

bool IsMonth(std::string_view word) {
  static constexpr std::string_view kMonths[] = {"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};
  for (std::string_view month : kMonths) {
    if (EqualsIgnoringCase(word, month) || EqualsIgnoringCase(word, month.substr(0, 3))) {
      return true;
    }
  }
  return false;
}

// "W", a day of one or two digits from 1 to 31, a month and a four-digit
// year, separated by single blanks.
bool IsDateLine(std::string_view line) {
  if (!line.starts_with("W ")) return false;
  std::string_view rest = line.substr(2);
  std::size_t first = rest.find(' ');
  if (first == std::string_view::npos) return false;
  std::size_t second = rest.find(' ', first + 1);
  if (second == std::string_view::npos) return false;
  std::string_view day = rest.substr(0, first);
  std::string_view month = rest.substr(first + 1, second - first - 1);
  std::string_view year = rest.substr(second + 1);
  if (day.empty() || day.size() > 2 || !AllDigits(day)) return false;
  int day_number = day.size() == 1 ? day[0] - '0' : (day[0] - '0') * 10 + (day[1] - '0');
  if (day_number < 1 || day_number > 31) return false;
  return IsMonth(month) && year.size() == 4 && AllDigits(year);
}

// Whether "Z " is followed by the number `count`: digits, then a blank or
// the end of the line.
bool CountsLines(std::string_view line, std::size_t count) {
  std::size_t end = 2;
  while (end < line.size() && IsDigit(line[end])) ++end;
  if (end == 2 || (end < line.size() && line[end] != ' ')) return false;
  std::string_view digits = line.substr(2, end - 2);
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits == std::to_string(count);
}

// How many lines of each header kind the document has slots for.
int SlotLimit(char kind) {
  switch (kind) {
    case 'A':
    case 'S':
      return 5;
    case 'R':
      return 3;
    default:
      return 1;
  }
}

bool IsHeaderKind(char c) {
  return c != '\0' && std::string_view("NATSBCDFRZW").find(c) != std::string_view::npos;
}

RuleMask CheckDataLine(std::string_view line) {
  RuleMask found = 0;
  const auto& letters = CodeLetters();
  std::string_view code = Columns(line, 0, 4);
  const bool code_ok =
      code.size() == 4 && letters[static_cast<unsigned char>(code[0])] && AllDigits(code.substr(1));
  if (!code_ok) found |= Bit(CheckRule::kCode);
  const std::string_view first = Columns(line, 5, 4);
  const std::string_view last = Columns(line, 10, 4);
  const int first_year = FourDigits(first);
  const int last_year = FourDigits(last);
  if ((first_year < 0 && !IsFourBlanks(first)) || (last_year < 0 && !IsFourBlanks(last))) {
    found |= Bit(CheckRule::kYear);
  }
  if (!IsMark(line, 9) || !IsMark(line, 14)) found |= Bit(CheckRule::kMark);
  // "0000" is an unknown year, never out of order.
  if (first_year > 0 && last_year > 0 && first_year > last_year) found |= Bit(CheckRule::kOrder);
  const std::string_view surname = DataLineSurname(line);
  if (surname.empty()) {
    found |= Bit(CheckRule::kSurname);
  } else if (code_ok) {
    const std::string soundex = ComputeSoundex(surname);
    for (std::size_t i = 0; i < 4; ++i) {
      if (SoundexUpper(static_cast<unsigned char>(code[i])) !=
          static_cast<unsigned char>(soundex[i])) {
        found |= Bit(CheckRule::kSoundex);
        break;
      }
    }
  }
  return found;
}

std::uint32_t HashBytes(std::string_view text) {
  // FNV-1a over eight bytes at a time, then mixed: enough to sort lines by,
  // since lines of equal hashes are compared byte for byte.
  std::uint64_t h = 0xcbf29ce484222325ull ^ text.size();
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    h = (h ^ word) * 0x100000001b3ull;
    h ^= h >> 29;
  }
  for (; i < text.size(); ++i) h = (h ^ static_cast<unsigned char>(text[i])) * 0x100000001b3ull;
  h *= 0xd6e8feb86659fd93ull;
  return static_cast<std::uint32_t>(h >> 32);
}

struct DataLineRef {
  std::uint32_t hash;
  std::uint32_t index;  // among the data lines
};

// Sorts by hash, keeping the order of equal hashes: a stable radix sort in
// two passes, a few milliseconds for a million lines.
void SortByHash(std::vector<DataLineRef>& refs) {
  // Its tables cost more than a small tafel's whole sort.
  if (refs.size() < 4096) {
    std::stable_sort(refs.begin(), refs.end(),
                     [](const DataLineRef& a, const DataLineRef& b) { return a.hash < b.hash; });
    return;
  }
  std::vector<DataLineRef> buffer(refs.size());
  std::vector<std::uint32_t> counts(65537);
  for (int shift = 0; shift < 32; shift += 16) {
    std::fill(counts.begin(), counts.end(), 0);
    for (const DataLineRef& r : refs) ++counts[((r.hash >> shift) & 0xFFFF) + 1];
    for (std::size_t i = 1; i < counts.size(); ++i) counts[i] += counts[i - 1];
    for (const DataLineRef& r : refs) buffer[counts[(r.hash >> shift) & 0xFFFF]++] = r;
    refs.swap(buffer);
  }
}

// The data lines whose bytes stood on an earlier data line.
std::vector<bool> FindDuplicates(const std::vector<std::string_view>& data_lines) {
  std::vector<DataLineRef> refs(data_lines.size());
  for (std::size_t i = 0; i < data_lines.size(); ++i) {
    refs[i] = {HashBytes(data_lines[i]), static_cast<std::uint32_t>(i)};
  }
  SortByHash(refs);
  std::vector<bool> duplicate(data_lines.size(), false);
  for (std::size_t start = 0; start < refs.size();) {
    std::size_t end = start + 1;
    while (end < refs.size() && refs[end].hash == refs[start].hash) ++end;
    // Equal hashes are in file order; almost always they are equal lines.
    for (std::size_t j = start + 1; j < end; ++j) {
      for (std::size_t k = start; k < j; ++k) {
        if (data_lines[refs[j].index] == data_lines[refs[k].index]) {
          duplicate[refs[j].index] = true;
          break;
        }
      }
    }
    start = end;
  }
  return duplicate;
}

void AddFindings(std::vector<CheckFinding>& findings, std::size_t line, RuleMask mask) {
  for (int r = 0; mask != 0; ++r, mask >>= 1) {
    if (mask & 1) findings.push_back({line, static_cast<CheckRule>(r)});
  }
}

}  // namespace

std::string_view RuleName(CheckRule rule) { return kRuleNames[static_cast<std::size_t>(rule)]; }

std::string_view RuleAdvice(CheckRule rule) { return kRuleAdvice[static_cast<std::size_t>(rule)]; }

std::string_view DataLineSurname(std::string_view line) {
  std::size_t begin = 15, end = 15;
  while (end < line.size() && line[end] != '\\' && line[end] != '/') ++end;
  while (begin < end && line[begin] == ' ') ++begin;
  while (end > begin && line[end - 1] == ' ') --end;
  return begin < end ? line.substr(begin, end - begin) : std::string_view();
}

std::vector<CheckFinding> CheckTafelText(std::string_view text) {
  // Room taken at once for the lines of a tafel of lines about 32 bytes
  // long, up to four million of them: growing the lists step by step would
  // copy them and touch fresh memory each time. Room never used is never
  // touched.
  const std::size_t expected_lines = std::min<std::size_t>(text.size() / 32 + 16, 1 << 22);
  std::vector<CheckFinding> findings;
  std::vector<std::string_view> data_lines;
  std::vector<std::size_t> data_line_numbers;
  findings.reserve(expected_lines);
  data_lines.reserve(expected_lines);
  data_line_numbers.reserve(expected_lines);
  std::array<int, 256> seen{};
  bool after_data = false;
  std::size_t count_line = 0;  // the first Z line, 0 when there is none
  std::string_view count_text;

  auto check_line = [&](std::string_view line, std::size_t number, bool control) {
    if (IsBlankOnly(line)) return;
    RuleMask found = control ? Bit(CheckRule::kControl) : 0;
    if (line.size() > 79) found |= Bit(CheckRule::kLength);
    if (line.size() >= 2 && line[1] == ' ' && IsHeaderKind(line[0])) {
      const char kind = line[0];
      if (seen[static_cast<unsigned char>(kind)]++ >= SlotLimit(kind)) {
        found |= Bit(CheckRule::kSlot);
      }
      if (kind != 'W' && after_data) found |= Bit(CheckRule::kLateHeader);
      if (kind == 'W' && !IsDateLine(line)) found |= Bit(CheckRule::kDate);
      if (kind == 'Z' && count_line == 0) {
        count_line = number;
        count_text = line;
      }
    } else if (line.size() >= 5 && line[4] == ' ') {
      after_data = true;
      found |= CheckDataLine(line);
      // Duplicates are known only after the whole file.
      data_lines.push_back(line);
      data_line_numbers.push_back(number);
    } else {
      found |= Bit(CheckRule::kUnknown);
    }
    AddFindings(findings, number, found);
  };

  // Lines end at CR LF, a lone CR or a lone LF, as Open reads them. One
  // pass finds both the line ends and the control bytes, eight bytes at a
  // time where none is among them.
  std::size_t number = 0;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const std::size_t start = i;
    bool control = false;
    while (i < n) {
      if (i + 8 <= n && !HasControlByte(text.data() + i)) {
        i += 8;
        continue;
      }
      const unsigned char b = static_cast<unsigned char>(text[i]);
      if (b == '\r' || b == '\n') break;
      if (b < 32 || b == 127) control = true;
      ++i;
    }
    check_line(text.substr(start, i - start), ++number, control);
    if (i < n && text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
    ++i;
  }

  // The findings known only at the end are merged into their places.
  std::vector<CheckFinding> late;
  if (count_line == 0) {
    late.push_back({0, CheckRule::kCount});
  } else if (!CountsLines(count_text, data_lines.size())) {
    late.push_back({count_line, CheckRule::kCount});
  }
  if (seen['W'] == 0) late.push_back({0, CheckRule::kDate});
  if (seen['N'] == 0) late.push_back({0, CheckRule::kName});
  const std::vector<bool> duplicate = FindDuplicates(data_lines);
  for (std::size_t i = 0; i < duplicate.size(); ++i) {
    if (duplicate[i]) late.push_back({data_line_numbers[i], CheckRule::kDuplicate});
  }
  if (!late.empty()) {
    auto less = [](const CheckFinding& a, const CheckFinding& b) {
      return a.line != b.line ? a.line < b.line : a.rule < b.rule;
    };
    std::sort(late.begin(), late.end(), less);
    std::vector<CheckFinding> merged;
    merged.reserve(findings.size() + late.size());
    std::merge(findings.begin(), findings.end(), late.begin(), late.end(),
               std::back_inserter(merged), less);
    findings = std::move(merged);
  }
  return findings;
}

std::vector<DocumentFinding> CheckTafelDocument(const TafelDocument& doc,
                                                const CalendarDate& date) {
  const std::string text = FormatTafelFile(doc, date);
  const std::vector<std::string_view> lines = SplitLines(text);
  // Save writes the header slots longer than their code, then the data
  // lines in document order.
  std::size_t first_data_line = 1;
  for (int i = 0; i < TafelDocument::kSlotCount; ++i) {
    if (doc.Header(i).size() > 2) ++first_data_line;
  }
  std::vector<DocumentFinding> findings;
  for (const CheckFinding& f : CheckTafelText(text)) {
    DocumentFinding found{f, "", std::nullopt};
    if (f.line > 0 && f.line <= lines.size()) found.text = std::string(lines[f.line - 1]);
    if (f.line >= first_data_line && f.line - first_data_line < doc.LineCount()) {
      found.data_line = f.line - first_data_line;
    }
    findings.push_back(std::move(found));
  }
  return findings;
}

}  // namespace kinfold
