#include "generate/surname_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "document/entry_fields.h"
#include "document/soundex.h"
#include "host/lines.h"

namespace kinfold {
namespace {

void Fit(char* column, std::size_t width, std::string_view text) {
  const std::size_t n = std::min(width, text.size());
  if (n != 0) std::memcpy(column, text.data(), n);  // an empty view may hold no pointer
  std::memset(column + n, ' ', width - n);
}

// A year as digits, in a buffer of the caller's.
std::string_view YearText(int year, std::array<char, 16>& buffer) {
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), year).ptr;
  return {buffer.data(), static_cast<std::size_t>(end - buffer.data())};
}

// The places are kept with their trailing spaces removed, so blank is empty.
struct Group {
  std::string_view surname;
  int earliest_year = 0;
  int latest_year = 0;
  std::string_view first_place;
  std::string_view last_place;
};

void CloseGroup(const Group& g, bool blank_surname_not_added, AssembledLines& out) {
  const std::string_view surname = TrimTrailingBlanks(g.surname);
  if (g.first_place.empty() && g.last_place.empty() && g.earliest_year == 0 && g.latest_year == 0) {
    if (blank_surname_not_added || !surname.empty()) {
      out.not_added.push_back("  " + std::string(surname));
    }
    return;
  }
  if (surname.empty()) return;
  std::array<char, 16> earliest, latest;
  std::string line;
  AppendDataLine(
      line,
      {ComputeSoundex(g.surname), YearText(g.earliest_year, earliest), InterestLevel::kNone,
       YearText(g.latest_year, latest), InterestLevel::kNone, surname, g.first_place, g.last_place},
      YearStyle::kZeroPadded);
  out.lines.push_back(std::move(line));
}

}  // namespace

void SendProgress(const ProgressSink& progress, std::string_view what, std::size_t n) {
  if (!progress) return;
  constexpr std::string_view kPrefix = "Please wait ";
  char text[96];
  char* end = text;
  auto put = [&](std::string_view part) {
    part = part.substr(0, static_cast<std::size_t>(text + sizeof text - end));
    end = std::copy(part.begin(), part.end(), end);
  };
  put(kPrefix);
  put(what.substr(0, 40));
  put(" ");
  end = std::to_chars(end, text + sizeof text, n).ptr;
  put("...");
  progress(std::string_view(text, static_cast<std::size_t>(end - text)));
}

SurnameTable::SurnameTable() {
  places_.emplace_back();
  place_ids_.emplace(places_.back(), 0);
}

void SurnameTable::AddTableRow(std::string_view surname, int birth_year,
                               std::string_view birth_place) {
  AddTableRow(SurnameId(surname), birth_year, PlaceId(birth_place));
}

std::uint32_t SurnameTable::SurnameId(std::string_view surname) {
  SurnameColumn column;
  Fit(column.data(), kTableSurnameWidth, surname);
  const std::string_view key(column.data(), kTableSurnameWidth);
  auto it = surname_ids_.find(key);
  if (it == surname_ids_.end()) {
    surnames_.push_back(column);
    it = surname_ids_
             .emplace(std::string_view(surnames_.back().data(), kTableSurnameWidth),
                      static_cast<std::uint32_t>(surnames_.size() - 1))
             .first;
  }
  return it->second;
}

namespace {

// The column keeps 64 characters; its trailing spaces are not kept.
std::string_view PlaceColumn(std::string_view birth_place) {
  return TrimTrailingBlanks(birth_place.substr(0, kTablePlaceWidth));
}

}  // namespace

std::uint32_t SurnameTable::PlaceId(std::string_view birth_place) {
  const std::string_view key = PlaceColumn(birth_place);
  auto it = place_ids_.find(key);
  if (it == place_ids_.end()) {
    places_.emplace_back(key);
    it = place_ids_.emplace(places_.back(), static_cast<std::uint32_t>(places_.size() - 1)).first;
  }
  return it->second;
}

std::string_view SurnameTable::TrimmedPlace(std::uint32_t place_id, std::string& buffer) const {
  if (!read_place_ || place_id == 0) return places_[place_id];
  buffer.clear();
  read_place_(place_id, buffer);
  return PlaceColumn(buffer);
}

void SurnameTable::AddTableRow(std::uint32_t surname_id, int birth_year, std::uint32_t place_id) {
  keys_.push_back({surname_id, place_id, static_cast<std::int16_t>(birth_year)});
}

namespace {

// A stable counting sort of `in` by key(row index) in [0, buckets).
template <typename Key>
std::vector<std::uint32_t> CountingSort(const std::vector<std::uint32_t>& in, std::size_t buckets,
                                        Key key) {
  std::vector<std::uint32_t> start(buckets + 1, 0);
  for (std::uint32_t i : in) ++start[key(i) + 1];
  for (std::size_t b = 0; b < buckets; ++b) start[b + 1] += start[b];
  std::vector<std::uint32_t> out(in.size());
  for (std::uint32_t i : in) out[start[key(i)]++] = i;
  return out;
}

}  // namespace

std::vector<std::uint32_t> SurnameTable::IndexOrder() const {
  // Rank the distinct surnames by their bytes; then two stable counting
  // sorts, by year and then by surname rank, give the index order with rows
  // equal in both in the order they were added.
  std::vector<std::uint32_t> by_text(surnames_.size());
  for (std::uint32_t i = 0; i < by_text.size(); ++i) by_text[i] = i;
  std::sort(by_text.begin(), by_text.end(), [this](std::uint32_t a, std::uint32_t b) {
    return std::memcmp(surnames_[a].data(), surnames_[b].data(), kTableSurnameWidth) < 0;
  });
  std::vector<std::uint32_t> rank(surnames_.size());
  for (std::uint32_t r = 0; r < by_text.size(); ++r) rank[by_text[r]] = r;

  std::vector<std::uint32_t> rows(keys_.size());
  int low = 0, high = 0;
  for (std::uint32_t i = 0; i < rows.size(); ++i) {
    rows[i] = i;
    low = std::min<int>(low, keys_[i].birth_year);
    high = std::max<int>(high, keys_[i].birth_year);
  }
  rows = CountingSort(rows, static_cast<std::size_t>(high - low + 1), [this, low](std::uint32_t i) {
    return static_cast<std::size_t>(keys_[i].birth_year - low);
  });
  return CountingSort(rows, rank.size(),
                      [this, &rank](std::uint32_t i) { return rank[keys_[i].surname_id]; });
}

AssembledLines AssembleGroups(const SurnameTable& table, const ProgressSink& progress,
                              bool blank_surname_not_added) {
  AssembledLines out;
  const std::vector<std::uint32_t> order = table.IndexOrder();
  // A group keeps the numbers of its surname and places and reads their
  // texts as it closes. Places the table does not hold are read some groups
  // after their own closed, so that the texts come from memory meanwhile.
  struct Closed {
    std::uint32_t surname_id;
    int earliest_year, latest_year;
    std::uint32_t first_place, last_place;
  };
  constexpr std::size_t kWaiting = 8;
  std::array<Closed, kWaiting> waiting;
  std::size_t closed = 0, made = 0;
  std::string first_buffer, last_buffer;
  const auto make = [&] {
    const Closed& c = waiting[made++ % kWaiting];
    Group g;
    g.surname = table.Surname(c.surname_id);
    g.earliest_year = c.earliest_year;
    g.latest_year = c.latest_year;
    g.first_place = table.TrimmedPlace(c.first_place, first_buffer);
    g.last_place = table.TrimmedPlace(c.last_place, last_buffer);
    CloseGroup(g, blank_surname_not_added, out);
  };
  bool in_group = false;
  Closed g{};
  const auto close = [&] {
    if (closed - made == kWaiting) make();
    table.PlaceSoon(g.first_place);
    table.PlaceSoon(g.last_place);
    waiting[closed++ % kWaiting] = g;
  };
  for (std::size_t i = 0; i < order.size(); ++i) {
    SendProgress(progress, "Processing Record", i + 1);
    const std::uint32_t row = order[i];
    const SurnameTable::RowKey& key = table.Key(row);
    // Equal surname texts have one number, so the rows of a group share it.
    if (!in_group || key.surname_id != g.surname_id) {
      if (in_group) close();
      in_group = true;
      g.surname_id = key.surname_id;
      g.earliest_year = g.latest_year = key.birth_year;
      g.first_place = g.last_place = key.place_id;
      continue;
    }
    if (g.earliest_year == 0) {
      g.earliest_year = key.birth_year;
      g.first_place = key.place_id;
    }
    g.latest_year = key.birth_year;
    if (key.place_id != 0) g.last_place = key.place_id;
  }
  if (in_group) close();
  while (made < closed) make();
  return out;
}

GenerationCounts AssembleTafelLines(const SurnameTable& table, const ProgressSink& progress,
                                    TafelDocument& doc, bool blank_surname_not_added) {
  AssembledLines out = AssembleGroups(table, progress, blank_surname_not_added);
  GenerationCounts counts{.lines = out.lines.size(), .not_added = out.not_added.size()};
  counts.added = doc.AddLinesNotPresent(std::move(out.lines));
  doc.AddNotAddedEntries(std::move(out.not_added));
  return counts;
}

}  // namespace kinfold
