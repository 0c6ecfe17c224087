/*
 * Boils the individuals of a run down to one summary per fitted surname, then turns the summaries
 * into data lines or not-added entries. A walk first gets numbers for its surnames and places,
 * then adds rows by those numbers, which updates the summaries in place. Afterwards Groups sorts
 * the surnames and settles their years and places, AssembleGroups fetches the texts, and
 * AssembleTafelLines hands the result to the document. Place number 0 means blank throughout.
 */
#include "generate/surname_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <utility>
#include <vector>

#include "document/entry_fields.h"
#include "document/soundex.h"
#include "host/lines.h"

namespace kinfold {
namespace {

// Fills exactly width characters and adds no terminator: at width 17, a 5-letter surname is
// followed by 12 spaces.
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

// A group with neither a year nor a place goes to the not-added list; one that has either becomes
// a data line. A blank surname that does have a year or a place gives neither, whatever the flag
// says.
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
  // With a 64-bit n the pieces come to at most 12 + 40 + 1 + 20 + 3 = 76 characters, so to_chars,
  // whose error is not checked, has room for its digits.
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
  // Number 0 is taken by the empty place before a row can be added, so PlaceId gives 0 for blank
  // text and a test for place_id != 0 means the row has a place.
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
    // The two lists grow together, so one number indexes both. The map key has to view the copy in
    // the deque, because key still points at the local column.
    surnames_.push_back(column);
    summaries_.emplace_back();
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

std::string_view SurnameTable::ReadPlace(std::uint32_t place, std::string& out) const {
  // Cleared first so that place 0 reads as blank even from a reused buffer. The result views out
  // and lasts until out next changes.
  out.clear();
  if (place != 0) read_place_(place, out);
  return PlaceColumn(out);
}

// surname_id must come from SurnameId, as it indexes the summaries unchecked. Ties of year follow
// the order of adding: the strict < leaves the first place with the earlier row, while >= lets a
// later row take the last place. Two rows of 1850 with places 4 and 9 give first place 4 and last
// place 9.
void SurnameTable::AddTableRow(std::uint32_t surname_id, int birth_year, std::uint32_t place_id) {
  // A year is kept in 16 bits, as the table file keeps it.
  const auto year = static_cast<std::int16_t>(birth_year);
  Summary& s = summaries_[surname_id];
  if (s.rows == 0 || year < s.lowest_year) {
    s.lowest_year = year;
    s.lowest_place = place_id;
  }
  if (s.rows == 0 || year > s.highest_year) s.highest_year = year;
  // Year 0 counts as unknown yet would win as the lowest, so the lowest of the other years is
  // tracked beside it for Groups.
  if (year != 0 && (!s.known || year < s.known_year)) {
    s.known = true;
    s.known_year = year;
    s.known_place = place_id;
  }
  s.newest_place = place_id;
  if (place_id != 0 && (s.placed == 0 || year >= s.placed_year)) {
    s.placed = place_id;
    s.placed_year = year;
  }
  ++s.rows;
  ++rows_;
}

std::vector<SurnameTable::Group> SurnameTable::Groups() const {
  // The 17 bytes of each surname as numbers that compare as the bytes do:
  // the first 16 in two words of the highest byte first, then the last byte
  // and the number.
  struct Key {
    std::uint64_t high, low, rest;
    bool operator<(const Key& other) const {
      return high != other.high ? high < other.high
             : low != other.low ? low < other.low
                                : rest < other.rest;
    }
  };
  static_assert(kTableSurnameWidth == 17);
  const auto word = [](const char* p) {
    std::uint64_t w = 0;
    for (int i = 0; i < 8; ++i) w = w << 8 | static_cast<unsigned char>(p[i]);
    return w;
  };
  std::vector<Key> keys;
  keys.reserve(surnames_.size());
  for (std::uint32_t i = 0; i < surnames_.size(); ++i) {
    if (summaries_[i].rows == 0) continue;
    const char* text = surnames_[i].data();
    // The last byte sits above the 32 bits of the number, so it is compared first, and the cast
    // below gets the number back. No two columns are equal, so the number does not decide the
    // order.
    keys.push_back({word(text), word(text + 8),
                    std::uint64_t{static_cast<unsigned char>(text[16])} << 32 | i});
  }
  std::sort(keys.begin(), keys.end());
  std::vector<Group> groups;
  groups.reserve(keys.size());
  for (const Key& key : keys) {
    const auto id = static_cast<std::uint32_t>(key.rest);
    const Summary& s = summaries_[id];
    Group g{.surname_id = id,
            .earliest_year = s.lowest_year,
            .latest_year = s.highest_year,
            .first_place = s.lowest_place,
            .last_place = s.placed,
            .rows = s.rows};
    // Walked by year, the rows of year 0 come first when no year is lower;
    // each row after one of year 0 gives the first year and place, so the
    // first row with a known year gives them, or the last row when none has
    // one.
    if (s.lowest_year == 0 && s.rows > 1) {
      g.earliest_year = s.known ? s.known_year : 0;
      g.first_place = s.known ? s.known_place : s.newest_place;
    }
    groups.push_back(g);
  }
  return groups;
}

AssembledLines AssembleGroups(const SurnameTable& table, const ProgressSink& progress,
                              bool blank_surname_not_added) {
  AssembledLines out;
  const std::vector<SurnameTable::Group> groups = table.Groups();
  if (progress) {
    for (std::size_t row = 1; row <= table.RowCount(); ++row) {
      SendProgress(progress, "Processing Record", row);
    }
  }
  // Places the reader gives are read once each, in the order of their
  // numbers, into one buffer; each group's two are found there by the
  // group's place in the list.
  std::string read_texts;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> read_spans;  // start, length
  if (table.ReadsPlaces()) {
    // If group 0 wants places 9 and 4, and group 1 wants 4 and 0, the sorted list is (4, 1), (4,
    // 2), (9, 0): place 4 is read once for slots 1 and 2, and slot 3 keeps its empty span.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> wanted;  // place, 2 x group + which
    wanted.reserve(2 * groups.size());
    for (std::uint32_t i = 0; i < groups.size(); ++i) {
      if (groups[i].first_place != 0) wanted.emplace_back(groups[i].first_place, 2 * i);
      if (groups[i].last_place != 0) wanted.emplace_back(groups[i].last_place, 2 * i + 1);
    }
    std::sort(wanted.begin(), wanted.end());
    read_spans.assign(2 * groups.size(), {0, 0});
    std::string buffer;
    std::pair<std::uint32_t, std::uint32_t> span{0, 0};
    for (std::size_t k = 0; k < wanted.size(); ++k) {
      if (k == 0 || wanted[k].first != wanted[k - 1].first) {
        const std::string_view text = table.ReadPlace(wanted[k].first, buffer);
        // Kept as offsets rather than views, because read_texts may move as it grows.
        span = {static_cast<std::uint32_t>(read_texts.size()),
                static_cast<std::uint32_t>(text.size())};
        read_texts.append(text);
      }
      read_spans[wanted[k].second] = span;
    }
  }
  const auto place = [&](std::uint32_t place_id, std::size_t slot) -> std::string_view {
    if (!table.ReadsPlaces()) return table.TrimmedPlace(place_id);
    return std::string_view(read_texts).substr(read_spans[slot].first, read_spans[slot].second);
  };
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const SurnameTable::Group& c = groups[i];
    Group g;
    g.surname = table.Surname(c.surname_id);
    g.earliest_year = c.earliest_year;
    g.latest_year = c.latest_year;
    g.first_place = place(c.first_place, 2 * i);
    g.last_place = place(c.last_place, 2 * i + 1);
    CloseGroup(g, blank_surname_not_added, out);
  }
  return out;
}

GenerationCounts AssembleTafelLines(const SurnameTable& table, const ProgressSink& progress,
                                    TafelDocument& doc, bool blank_surname_not_added) {
  AssembledLines out = AssembleGroups(table, progress, blank_surname_not_added);
  // The sizes are taken before the moves below, after which the vectors' contents are unspecified.
  GenerationCounts counts{.lines = out.lines.size(), .not_added = out.not_added.size()};
  counts.added = doc.AddLinesNotPresent(std::move(out.lines));
  doc.AddNotAddedEntries(std::move(out.not_added));
  return counts;
}

}  // namespace kinfold
