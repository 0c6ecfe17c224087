/*
 * Gives surname lines a key for comparing lineages and joins the years of two lines. The key
 * leaves out years and interest marks, so lines with equal keys may still differ there and in how
 * the code and surname are written. MergeLineage compares no keys itself: it merges whatever two
 * lines it is given.
 */
#include "document/lineage.h"

#include <algorithm>

namespace kinfold {
namespace {

constexpr std::size_t kSurnameColumn = 15;  // column 16, from 0

bool IsLetterOrHigh(unsigned char c) { return (c >= 'A' && c <= 'Z') || c >= 128; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The year of the four columns from `at`: digits with blanks before them, not
// all zeros; nothing otherwise.
std::optional<int> YearAt(std::string_view line, std::size_t at) {
  if (line.size() < at + 4) return std::nullopt;
  int year = 0;
  bool digits = false;
  for (char c : line.substr(at, 4)) {
    // Blanks pass only before the first digit: " 850" is 850, "85  " is no year.
    if (c == ' ' && !digits) continue;
    if (c < '0' || c > '9') return std::nullopt;
    digits = true;
    year = year * 10 + (c - '0');
  }
  if (!digits || year == 0) return std::nullopt;
  return year;
}

std::string FourColumns(int year) {
  std::string text = std::to_string(year);
  if (text.size() < 4) text.insert(0, 4 - text.size(), ' ');
  return text;
}

}  // namespace

std::optional<std::string> LineageKey(std::string_view line) {
  if (line.size() < kSurnameColumn || line[4] != ' ') return std::nullopt;
  std::string key;
  for (char c : line.substr(0, 4)) key += Upper(c);
  key += '\0';
  const std::string_view rest = line.substr(kSurnameColumn);
  const std::size_t separator = rest.find_first_of("\\/");
  // "Mc Coy" and "MCCOY" both give MCCOY, while the places below stay byte for byte, with their
  // separator.
  for (char c : rest.substr(0, separator)) {
    const char u = Upper(c);
    if (IsLetterOrHigh(static_cast<unsigned char>(u))) key += u;
  }
  key += '\0';
  if (separator != std::string_view::npos) key.append(rest.substr(separator));
  return key;
}

std::string MergeLineage(std::string_view kept, std::string_view other) {
  std::string merged(kept);
  std::optional<int> first, last;
  for (std::string_view line : {kept, other}) {
    // Either field may hold the only year a line knows.
    for (std::size_t at : {std::size_t{5}, std::size_t{10}}) {
      if (const std::optional<int> year = YearAt(line, at)) {
        first = first ? std::min(*first, *year) : *year;
        last = last ? std::max(*last, *year) : *year;
      }
    }
  }
  // first and last are set together, so one test covers both; a single known year, say 1850, fills
  // both fields. A kept line without all 15 leading columns comes back unchanged, as replace needs
  // them.
  if (!first || merged.size() < kSurnameColumn) return merged;
  merged.replace(5, 4, FourColumns(*first));
  merged.replace(10, 4, FourColumns(*last));
  return merged;
}

}  // namespace kinfold
