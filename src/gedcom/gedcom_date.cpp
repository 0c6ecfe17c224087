#include "gedcom/gedcom_date.h"

#include <algorithm>

namespace kinfold {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether a word reads as an upper-case one once upper-cased. The words are
// compared in place: a date is read once per individual, so it is neither
// copied nor split into a list.
bool Is(std::string_view word, std::string_view upper) {
  if (word.size() != upper.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (Upper(word[i]) != upper[i]) return false;
  }
  return true;
}

bool IsCalendarEscape(std::string_view word) {
  return word.size() >= 3 && word[0] == '@' && word[1] == '#' && Upper(word[2]) == 'D';
}

// The words of a date one at a time; a calendar escape ("@#DFRENCH R@") is
// one word even when it holds a blank.
class DateWords {
 public:
  explicit DateWords(std::string_view text) : text_(text) {}

  bool Next(std::string_view& word) {
    while (i_ < text_.size() && (text_[i_] == ' ' || text_[i_] == '\t')) ++i_;
    if (i_ >= text_.size()) return false;
    std::size_t end;
    if (IsCalendarEscape(text_.substr(i_, 3))) {
      end = text_.find('@', i_ + 3);
      end = end == std::string_view::npos ? text_.size() : end + 1;
    } else {
      end = i_;
      while (end < text_.size() && text_[end] != ' ' && text_[end] != '\t') ++end;
    }
    word = text_.substr(i_, end - i_);
    i_ = end;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t i_ = 0;
};

enum class Calendar { kNone, kReadAsWritten, kNoYear };

Calendar CalendarOf(std::string_view word) {
  if (Is(word, "@#DGREGORIAN@") || Is(word, "@#DJULIAN@") || Is(word, "GREGORIAN") ||
      Is(word, "JULIAN")) {
    return Calendar::kReadAsWritten;
  }
  if (IsCalendarEscape(word) || Is(word, "HEBREW") || Is(word, "FRENCH_R")) {
    return Calendar::kNoYear;
  }
  return Calendar::kNone;
}

bool IsQualifier(std::string_view word) {
  static constexpr std::string_view kQualifiers[] = {"BET", "FROM", "TO",  "ABT", "CAL",
                                                     "EST", "BEF",  "AFT", "INT"};
  return std::any_of(std::begin(kQualifiers), std::end(kQualifiers),
                     [word](std::string_view q) { return Is(word, q); });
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

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The year of "D MON YYYY" (a day of 1 or 2 digits, a word of 3 letters other
// than AND, a year of 1 to 4 digits, single spaces, nothing else), the form
// nearly every date in a file has: read with no search for a phrase and no
// split into words. -1 when the value is of another form.
int PlainDateYear(std::string_view value) {
  std::size_t i = 0;
  while (i < 2 && i < value.size() && IsDigit(value[i])) ++i;
  if (i == 0 || value.size() < i + 6 || value[i] != ' ' || value[i + 4] != ' ') return -1;
  const std::string_view month = value.substr(i + 1, 3);
  if (!std::all_of(month.begin(), month.end(), IsLetter) || Is(month, "AND")) return -1;
  const std::string_view year = value.substr(i + 5);
  if (year.size() > 4) return -1;
  int number = 0;
  for (char c : year) {
    if (!IsDigit(c)) return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

}  // namespace

int GedcomBirthYear(std::string_view value) {
  if (const int year = PlainDateYear(value); year >= 0) return year;
  DateWords words(value.substr(0, value.find('(')));
  // The calendar stands before the date, also before its qualifier: the
  // words go through these steps in turn, each taking the word or passing it
  // on to the next.
  enum class Step { kCalendar, kQualifier, kCalendarAfterQualifier, kDate };
  Step step = Step::kCalendar;
  std::string_view word, last;
  while (words.Next(word)) {
    if (step == Step::kCalendar || step == Step::kCalendarAfterQualifier) {
      const Calendar calendar = CalendarOf(word);
      if (calendar == Calendar::kNoYear) return 0;
      step = step == Step::kCalendar ? Step::kQualifier : Step::kDate;
      if (calendar == Calendar::kReadAsWritten) continue;
    }
    if (step == Step::kQualifier) {
      step = Step::kCalendarAfterQualifier;
      if (IsQualifier(word)) continue;
      const Calendar calendar = CalendarOf(word);
      if (calendar == Calendar::kNoYear) return 0;
      step = Step::kDate;
      if (calendar == Calendar::kReadAsWritten) continue;
    }
    if (Is(word, "AND") || Is(word, "TO")) break;  // the date ends before them
    last = word;
  }
  if (last.empty()) return 0;
  if (Is(last, "BC") || Is(last, "BCE") ||
      (last.size() >= 4 && Is(last.substr(last.size() - 4), "B.C."))) {
    return 0;
  }
  return YearOfWord(last);
}

}  // namespace kinfold
