#include "generate/surname_table.h"

#include <algorithm>
#include <cstring>

#include "document/soundex.h"

namespace kinfold {
namespace {

void Fit(char* column, std::size_t width, std::string_view text) {
  const std::size_t n = std::min(width, text.size());
  std::memcpy(column, text.data(), n);
  std::memset(column + n, ' ', width - n);
}

std::string_view TrimTrailingSpaces(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool IsBlank(std::string_view text) { return TrimTrailingSpaces(text).empty(); }

std::string FourDigits(int year) {
  std::string text = std::to_string(year);
  if (text.size() < 4) text.insert(0, 4 - text.size(), '0');
  return text;
}

void SendProgress(const ProgressSink& progress, std::string_view what, std::size_t n) {
  if (!progress) return;
  std::string text = "Please wait ";
  text += what;
  text += ' ';
  text += std::to_string(n);
  text += "...";
  progress(text);
}

struct Group {
  std::string_view surname;
  int earliest_year = 0;
  int latest_year = 0;
  std::string_view first_place;
  std::string_view last_place;
};

void CloseGroup(const Group& g, bool blank_surname_not_added, AssembledLines& out) {
  const std::string_view surname = TrimTrailingSpaces(g.surname);
  if (IsBlank(g.first_place) && IsBlank(g.last_place) && g.earliest_year == 0 &&
      g.latest_year == 0) {
    if (blank_surname_not_added || !surname.empty()) {
      out.not_added.push_back("  " + std::string(surname));
    }
    return;
  }
  if (surname.empty()) return;
  std::string line = ComputeSoundex(g.surname);
  line += ' ';
  line += FourDigits(g.earliest_year);
  line += ' ';
  line += FourDigits(g.latest_year);
  line += ' ';
  line += surname;
  if (!IsBlank(g.first_place)) {
    line += '\\';
    line += TrimTrailingSpaces(g.first_place);
  }
  if (!IsBlank(g.last_place)) {
    line += '/';
    line += TrimTrailingSpaces(g.last_place);
  }
  out.lines.push_back(std::move(line));
}

}  // namespace

void SurnameTable::AddTableRow(std::string_view surname, int birth_year,
                               std::string_view birth_place) {
  Row row;
  Fit(row.surname, kTableSurnameWidth, surname);
  Fit(row.birth_place, kTablePlaceWidth, birth_place);
  row.birth_year = static_cast<std::int16_t>(birth_year);
  rows_.push_back(row);
}

std::vector<const SurnameTable::Row*> SurnameTable::IndexOrder() const {
  std::vector<const Row*> order;
  order.reserve(rows_.size());
  for (const Row& row : rows_) order.push_back(&row);
  // Stable: rows equal in surname and year keep the order they were added in.
  std::stable_sort(order.begin(), order.end(), [](const Row* a, const Row* b) {
    const int c = std::memcmp(a->surname, b->surname, kTableSurnameWidth);
    if (c != 0) return c < 0;
    return a->birth_year < b->birth_year;
  });
  return order;
}

AssembledLines AssembleGroups(const SurnameTable& table, const ProgressSink& progress,
                              bool blank_surname_not_added) {
  AssembledLines out;
  const std::vector<const SurnameTable::Row*> order = table.IndexOrder();
  bool in_group = false;
  Group g;
  for (std::size_t i = 0; i < order.size(); ++i) {
    SendProgress(progress, "Processing Record", i + 1);
    const SurnameTable::Row& row = *order[i];
    if (!in_group || row.Surname() != g.surname) {
      if (in_group) CloseGroup(g, blank_surname_not_added, out);
      in_group = true;
      g.surname = row.Surname();
      g.earliest_year = g.latest_year = row.birth_year;
      g.first_place = g.last_place = row.BirthPlace();
      continue;
    }
    if (g.earliest_year == 0) {
      g.earliest_year = row.birth_year;
      g.first_place = row.BirthPlace();
    }
    g.latest_year = row.birth_year;
    if (!IsBlank(row.BirthPlace())) g.last_place = row.BirthPlace();
  }
  if (in_group) CloseGroup(g, blank_surname_not_added, out);
  return out;
}

void AssembleTafelLines(const SurnameTable& table, const ProgressSink& progress,
                        TafelDocument& doc, bool blank_surname_not_added) {
  AssembledLines out = AssembleGroups(table, progress, blank_surname_not_added);
  doc.AddLines(std::move(out.lines));
  doc.AddNotAddedEntries(std::move(out.not_added));
}

}  // namespace kinfold
