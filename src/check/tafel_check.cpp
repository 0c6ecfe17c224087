#include "check/tafel_check.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "document/lineage.h"
#include "document/soundex.h"
#include "document/tafel_file.h"
#include "host/lines.h"

namespace kinfold {
namespace {

constexpr std::array<std::string_view, kRuleCount> kRuleNames = {
    "code", "control", "count",   "date", "duplicate", "late-header", "length",  "mark",
    "name", "order",   "overlap", "slot", "soundex",   "surname",     "unknown", "year",
};

constexpr std::array<std::string_view, kRuleCount> kRuleAdvice = {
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
    "the line says what an earlier line says (the same code, surname and places) with other "
    "years; merge the two",
    "a tafel has no room for another line of this kind (one of each, five A and five S lines, "
    "three R lines); merge it into the others or delete it",
    "the code in columns 1-4 is not the Soundex of the surname; correct the code",
    "the surname from column 16 on is empty; add it or delete the line",
    "the line is neither a header line nor a surname line and is dropped when the file is read; "
    "delete it or mend its columns",
    "columns 6-9 and 11-14 should each hold a four-digit year or four blanks",
};

constexpr RuleSet Bit(CheckRule rule) { return RuleSet{1} << static_cast<int>(rule); }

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

// Whether any of the eight bytes at p is a "\\" or a "/", which end a
// surname.
bool HasPlaceMark(const char* p) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  const std::uint64_t backslash = w ^ (kOnes * '\\');
  const std::uint64_t slash = w ^ (kOnes * '/');
  return (((backslash - kOnes) & ~backslash) | ((slash - kOnes) & ~slash)) & kHigh;
}

// The four characters from index `at`, or an empty view when the line ends
// before them.
std::string_view Columns(std::string_view line, std::size_t at, std::size_t count) {
  return line.size() >= at + count ? line.substr(at, count) : std::string_view();
}

// The number of a field of four digits, -1 for any other field.
int FourDigits(std::string_view field) {
  if (field.size() != 4) return -1;
  // Tested all at once: the fields are read from every line.
  const unsigned d0 = static_cast<unsigned char>(field[0]) - unsigned{'0'};
  const unsigned d1 = static_cast<unsigned char>(field[1]) - unsigned{'0'};
  const unsigned d2 = static_cast<unsigned char>(field[2]) - unsigned{'0'};
  const unsigned d3 = static_cast<unsigned char>(field[3]) - unsigned{'0'};
  if ((d0 < 10) + (d1 < 10) + (d2 < 10) + (d3 < 10) != 4) return -1;
  return static_cast<int>(d0 * 1000 + d1 * 100 + d2 * 10 + d3);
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

RuleSet CheckDataLine(std::string_view line) {
  RuleSet found = 0;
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
    // The code is a letter and three digits: only the letter has a case.
    const std::string soundex = ComputeSoundex(surname);
    if (SoundexUpper(static_cast<unsigned char>(code[0])) !=
            static_cast<unsigned char>(soundex[0]) ||
        code[1] != soundex[1] || code[2] != soundex[2] || code[3] != soundex[3]) {
      found |= Bit(CheckRule::kSoundex);
    }
  }
  return found;
}

std::uint32_t HashBytes(std::string_view text) {
  // FNV-1a over eight bytes at a time, then mixed: enough to sort lines by,
  // since lines of equal hashes are compared byte for byte. The last eight
  // bytes are taken as one word, overlapping the one before.
  std::uint64_t h = 0xcbf29ce484222325ull ^ text.size();
  auto mix = [&h](std::uint64_t word) {
    h = (h ^ word) * 0x100000001b3ull;
    h ^= h >> 29;
  };
  const std::size_t n = text.size();
  std::uint64_t word;
  if (n >= 8) {
    std::size_t i = 0;
    for (; i + 8 < n; i += 8) {
      std::memcpy(&word, text.data() + i, 8);
      mix(word);
    }
    std::memcpy(&word, text.data() + n - 8, 8);
    mix(word);
  } else {
    for (char c : text) mix(static_cast<unsigned char>(c));
  }
  h *= 0xd6e8feb86659fd93ull;
  return static_cast<std::uint32_t>(h >> 32);
}

// The part of a key that SortByHash sorts by: the upper 22 bits of its
// hash. Keys of equal parts still differ in the rest of the hash, almost
// always.
constexpr int kSortDigitBits = 11;
constexpr int kSortShift = 64 - 2 * kSortDigitBits;
std::uint64_t SortPart(std::uint64_t key) { return key >> kSortShift; }

// Sorts keys by SortPart, keeping the order of keys of equal parts: a stable
// radix sort in two passes of 2048 places each, which stay in the cache; a
// few milliseconds for a million lines.
void SortByHash(std::vector<std::uint64_t>& keys) {
  // Its tables cost more than a small tafel's whole sort.
  if (keys.size() < 4096) {
    std::stable_sort(keys.begin(), keys.end(),
                     [](std::uint64_t a, std::uint64_t b) { return SortPart(a) < SortPart(b); });
    return;
  }
  constexpr std::size_t kPlaces = std::size_t{1} << kSortDigitBits;
  auto digit = [](std::uint64_t key, int pass) {
    return (key >> (kSortShift + pass * kSortDigitBits)) & (kPlaces - 1);
  };
  std::array<std::array<std::uint32_t, kPlaces>, 2> starts{};
  for (std::uint64_t k : keys) {
    ++starts[0][digit(k, 0)];
    ++starts[1][digit(k, 1)];
  }
  for (auto& counts : starts) {
    std::uint32_t sum = 0;
    for (std::uint32_t& c : counts) sum += std::exchange(c, sum);
  }
  // Into the buffer and back; the buffer is never filled beforehand.
  const std::unique_ptr<std::uint64_t[]> buffer(new std::uint64_t[keys.size()]);
  for (std::uint64_t k : keys) buffer[starts[0][digit(k, 0)]++] = k;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    keys[starts[1][digit(buffer[i], 1)]++] = buffer[i];
  }
}

}  // namespace

std::string_view RuleName(CheckRule rule) { return kRuleNames[static_cast<std::size_t>(rule)]; }

std::string_view RuleAdvice(CheckRule rule) { return kRuleAdvice[static_cast<std::size_t>(rule)]; }

std::string FindingAdvice(CheckRule rule, std::string_view line) {
  std::string advice(RuleAdvice(rule));
  if (rule == CheckRule::kSoundex) {
    const std::string_view surname = DataLineSurname(line);
    if (!surname.empty()) advice += " to " + ComputeSoundex(surname);
  }
  return advice;
}

std::string_view DataLineSurname(std::string_view line) {
  std::size_t begin = 15, end = 15;
  while (end + 8 <= line.size() && !HasPlaceMark(line.data() + end)) end += 8;
  while (end < line.size() && line[end] != '\\' && line[end] != '/') ++end;
  while (begin < end && line[begin] == ' ') ++begin;
  while (end > begin && line[end - 1] == ' ') --end;
  return begin < end ? line.substr(begin, end - begin) : std::string_view();
}

TafelChecker::TafelChecker(std::size_t expected_size) {
  // Room for the lines of a tafel of lines about 32 bytes long, up to four
  // million of them: growing the lists step by step would copy them and
  // touch fresh memory each time. Room never used is never touched.
  const std::size_t expected_lines = std::min<std::size_t>(expected_size / 32 + 16, 1 << 22);
  found_.reserve(expected_lines);
  data_lines_.reserve(expected_lines);
  data_keys_.reserve(expected_lines);
}

void TafelChecker::CheckLine(std::string_view text, std::uint32_t number, std::size_t start,
                             std::size_t end, bool control) {
  const std::string_view line = text.substr(start, end - start);
  if (IsBlankOnly(line)) return;
  RuleSet found = control ? Bit(CheckRule::kControl) : 0;
  if (line.size() > 79) found |= Bit(CheckRule::kLength);
  if (line.size() >= 2 && line[1] == ' ' && IsHeaderKind(line[0])) {
    const char kind = line[0];
    if (seen_[static_cast<unsigned char>(kind)]++ >= SlotLimit(kind))
      found |= Bit(CheckRule::kSlot);
    if (kind != 'W' && after_data_) found |= Bit(CheckRule::kLateHeader);
    if (kind == 'W' && !IsDateLine(line)) found |= Bit(CheckRule::kDate);
    if (kind == 'Z' && count_line_ == 0) {
      count_line_ = number;
      count_start_ = start;
      count_end_ = end;
    }
  } else if (line.size() >= 5 && line[4] == ' ') {
    after_data_ = true;
    found |= CheckDataLine(line);
    // Duplicates are known only after the whole file; the hash is taken
    // while the bytes are at hand.
    const std::uint64_t index = data_lines_.size();
    data_keys_.push_back(std::uint64_t{HashBytes(line)} << 32 | index);
    data_lines_.push_back(
        {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(line.size()), number});
  } else {
    found |= Bit(CheckRule::kUnknown);
  }
  if (found != 0) found_.push_back({number, found});
}

void TafelChecker::CheckLines(std::string_view text, bool whole) {
  // Lines end at CR LF, a lone CR or a lone LF, as Open reads them. One
  // pass finds both the line ends and the control bytes, eight bytes at a
  // time where none is among them. A line not yet ended, or ended by a CR
  // that may be the first half of a CR LF, waits for more bytes unless the
  // text is whole.
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t i = scanned_;
  while (line_start_ < n) {
    while (i < n) {
      if (i + 8 <= n && !HasControlByte(p + i)) {
        i += 8;
        continue;
      }
      const unsigned char b = static_cast<unsigned char>(p[i]);
      if (b == '\r' || b == '\n') break;
      if (b < 32 || b == 127) line_control_ = true;
      ++i;
    }
    if (!whole && (i == n || (p[i] == '\r' && i + 1 == n))) break;
    CheckLine(text, ++line_count_, line_start_, i, line_control_);
    if (i < n && p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') ++i;
    line_start_ = ++i;
    line_control_ = false;
  }
  scanned_ = i;
}

std::vector<std::uint32_t> TafelChecker::FindDuplicates(std::string_view text) {
  SortByHash(data_keys_);
  auto bytes = [&](std::uint64_t key) {
    const DataLine& d = data_lines_[key & 0xFFFFFFFF];
    return text.substr(d.offset, d.size);
  };
  std::vector<std::uint32_t> lines;
  for (std::size_t start = 0; start < data_keys_.size();) {
    std::size_t end = start + 1;
    while (end < data_keys_.size() && SortPart(data_keys_[end]) == SortPart(data_keys_[start])) {
      ++end;
    }
    // Keys of equal sorted parts are in file order; almost always a key
    // there stands alone or its line equals the first.
    for (std::size_t j = start + 1; j < end; ++j) {
      for (std::size_t k = start; k < j; ++k) {
        if (data_keys_[j] >> 32 == data_keys_[k] >> 32 &&
            bytes(data_keys_[j]) == bytes(data_keys_[k])) {
          lines.push_back(data_lines_[data_keys_[j] & 0xFFFFFFFF].number);
          break;
        }
      }
    }
    start = end;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::vector<std::uint32_t> TafelChecker::FindOverlaps(std::string_view text) {
  std::unordered_map<std::string, std::size_t> first_of;
  std::vector<std::uint32_t> lines;
  for (std::size_t i = 0; i < data_lines_.size(); ++i) {
    const DataLine& d = data_lines_[i];
    const std::string_view line = text.substr(d.offset, d.size);
    std::optional<std::string> key = LineageKey(line);
    if (!key) continue;
    const auto [it, first] = first_of.emplace(std::move(*key), i);
    if (first) continue;
    const DataLine& earlier = data_lines_[it->second];
    const std::string_view earlier_line = text.substr(earlier.offset, earlier.size);
    // A copy byte for byte is a duplicate, not a lineage told twice.
    if (earlier_line == line) continue;
    overlaps_.push_back({d.number, earlier.number, MergeLineage(earlier_line, line)});
    lines.push_back(d.number);
  }
  return lines;
}

std::string OverlapAdvice(const Overlap& overlap) {
  return "the line says what line " + std::to_string(overlap.first) +
         " says (the same code, surname and places) with other years; merge the two into " +
         overlap.merged;
}

std::vector<LineFindings> TafelChecker::Finish(std::string_view text) {
  CheckLines(text, true);
  // The findings known only at the end, in order of line, are merged into
  // their places.
  std::vector<LineFindings> late;
  RuleSet file = 0;
  if (count_line_ == 0) file |= Bit(CheckRule::kCount);
  if (seen_['W'] == 0) file |= Bit(CheckRule::kDate);
  if (seen_['N'] == 0) file |= Bit(CheckRule::kName);
  if (file != 0) late.push_back({0, file});
  const std::string_view count_text = text.substr(count_start_, count_end_ - count_start_);
  bool count_wrong = count_line_ != 0 && !CountsLines(count_text, data_lines_.size());
  // Duplicates and overlaps, in order of line; a line is one or the other.
  std::vector<std::pair<std::uint32_t, CheckRule>> lineage;
  for (std::uint32_t line : FindDuplicates(text)) lineage.emplace_back(line, CheckRule::kDuplicate);
  for (std::uint32_t line : FindOverlaps(text)) lineage.emplace_back(line, CheckRule::kOverlap);
  std::sort(lineage.begin(), lineage.end());
  for (const auto& [line, rule] : lineage) {
    if (count_wrong && count_line_ < line) {
      late.push_back({count_line_, Bit(CheckRule::kCount)});
      count_wrong = false;
    }
    if (!late.empty() && late.back().line == line) {
      late.back().rules |= Bit(rule);
    } else {
      late.push_back({line, Bit(rule)});
    }
  }
  if (count_wrong) late.push_back({count_line_, Bit(CheckRule::kCount)});
  if (late.empty()) return std::move(found_);
  // A line may have findings in both lists.
  std::vector<LineFindings> merged;
  merged.reserve(found_.size() + late.size());
  auto a = found_.begin();
  auto b = late.begin();
  while (a != found_.end() || b != late.end()) {
    if (b == late.end() || (a != found_.end() && a->line < b->line)) {
      merged.push_back(*a++);
    } else if (a == found_.end() || b->line < a->line) {
      merged.push_back(*b++);
    } else {
      merged.push_back({a->line, a->rules | b->rules});
      ++a;
      ++b;
    }
  }
  return merged;
}

std::vector<CheckFinding> CheckTafelText(std::string_view text) {
  std::vector<CheckFinding> findings;
  for (const LineFindings& f : TafelChecker(text.size()).Finish(text)) {
    for (RuleSet rules = f.rules; rules != 0; rules &= rules - 1) {
      findings.push_back({f.line, static_cast<CheckRule>(std::countr_zero(rules))});
    }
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
  TafelChecker checker(text.size());
  std::vector<CheckFinding> all;
  for (const LineFindings& f : checker.Finish(text)) {
    for (RuleSet rules = f.rules; rules != 0; rules &= rules - 1) {
      all.push_back({f.line, static_cast<CheckRule>(std::countr_zero(rules))});
    }
  }
  for (const CheckFinding& f : all) {
    DocumentFinding found{f, "", std::nullopt, std::nullopt, ""};
    if (f.rule == CheckRule::kOverlap) {
      for (const Overlap& o : checker.overlaps()) {
        if (o.line != f.line) continue;
        found.merged = o.merged;
        if (o.first >= first_data_line && o.first - first_data_line < doc.LineCount()) {
          found.first_data_line = o.first - first_data_line;
        }
      }
    }
    if (f.line > 0 && f.line <= lines.size()) found.text = std::string(lines[f.line - 1]);
    if (f.line >= first_data_line && f.line - first_data_line < doc.LineCount()) {
      found.data_line = f.line - first_data_line;
    }
    findings.push_back(std::move(found));
  }
  return findings;
}

}  // namespace kinfold
