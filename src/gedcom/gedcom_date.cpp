#include "gedcom/gedcom_date.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kinfold {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The words of a date; a calendar escape ("@#DFRENCH R@") is one word even
// when it holds a blank.
std::vector<std::string_view> DateWords(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t') {
      ++i;
      continue;
    }
    std::size_t end;
    if (text.substr(i, 3) == "@#D") {
      end = text.find('@', i + 3);
      end = end == std::string_view::npos ? text.size() : end + 1;
    } else {
      end = text.find_first_of(" \t", i);
      if (end == std::string_view::npos) end = text.size();
    }
    words.push_back(text.substr(i, end - i));
    i = end;
  }
  return words;
}

enum class Calendar { kNone, kReadAsWritten, kNoYear };

Calendar CalendarOf(std::string_view word) {
  if (word == "@#DGREGORIAN@" || word == "@#DJULIAN@" || word == "GREGORIAN" || word == "JULIAN") {
    return Calendar::kReadAsWritten;
  }
  if (word.substr(0, 3) == "@#D" || word == "HEBREW" || word == "FRENCH_R") {
    return Calendar::kNoYear;
  }
  return Calendar::kNone;
}

bool IsQualifier(std::string_view word) {
  static constexpr std::string_view kQualifiers[] = {"BET", "FROM", "TO",  "ABT", "CAL",
                                                     "EST", "BEF",  "AFT", "INT"};
  return std::find(std::begin(kQualifiers), std::end(kQualifiers), word) != std::end(kQualifiers);
}

// 1 to 4 digits, optionally "/" and 1 or 2 digits: the first part; else 0.
int YearOfWord(std::string_view word) {
  const std::size_t slash = word.find('/');
  const std::string_view year = word.substr(0, slash);
  if (year.empty() || year.size() > 4 || !std::all_of(year.begin(), year.end(), IsDigit)) return 0;
  if (slash != std::string_view::npos) {
    const std::string_view second = word.substr(slash + 1);
    if (second.empty() || second.size() > 2 || !std::all_of(second.begin(), second.end(), IsDigit))
      return 0;
  }
  int value = 0;
  for (char c : year) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

int GedcomBirthYear(std::string_view value) {
  std::string text(value.substr(0, value.find('(')));
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  std::vector<std::string_view> words = DateWords(text);
  std::size_t first = 0;
  // The calendar stands before the date, also before its qualifier.
  const auto skip_calendar = [&] {
    if (first < words.size()) {
      const Calendar calendar = CalendarOf(words[first]);
      if (calendar == Calendar::kNoYear) return false;
      if (calendar == Calendar::kReadAsWritten) ++first;
    }
    return true;
  };
  if (!skip_calendar()) return 0;
  if (first < words.size() && IsQualifier(words[first])) ++first;
  if (!skip_calendar()) return 0;
  std::size_t end = first;
  while (end < words.size() && words[end] != "AND" && words[end] != "TO") ++end;
  if (end == first) return 0;
  const std::string_view last = words[end - 1];
  if (last == "BC" || last == "BCE" || last.ends_with("B.C.")) return 0;
  return YearOfWord(last);
}

}  // namespace kinfold
