#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/tafel_document.h"
#include "generate/progress_sink.h"
#include "host/keyed_hash.h"

namespace kinfold {

inline constexpr std::size_t kTableSurnameWidth = 17;
inline constexpr std::size_t kTablePlaceWidth = 64;

// The work table of a generation run: what the visited individuals come to,
// surname by surname. Texts are fitted to their columns (cut or padded with
// spaces) as they are added. The rows of a surname are read as if walked in
// "SurnameIndex" order: by birth year, rows of one year in the order they
// were added; a row is not kept, only what that walk makes of each surname,
// so a million individuals cost a few numbers for each distinct surname.
class SurnameTable {
 public:
  // What the rows of one surname come to, walked in that order: the first
  // known birth year and the place of the row that gives it, the last year,
  // and the last place that is not blank.
  struct Group {
    std::uint32_t surname_id;
    int earliest_year;
    int latest_year;
    std::uint32_t first_place;  // 0 = blank
    std::uint32_t last_place;
    std::uint32_t rows;
  };

  SurnameTable();

  void AddTableRow(std::string_view surname, int birth_year, std::string_view birth_place);
  // The numbers standing for a surname and for a place in this table, so that
  // a walk that meets one name record or one place many times fits and looks
  // up its text once.
  std::uint32_t SurnameId(std::string_view surname);
  // Room for this many surnames, so that the table of them grows at once.
  void ReserveSurnames(std::size_t count) {
    surname_ids_.reserve(count);
    summaries_.reserve(count);
  }
  std::uint32_t PlaceId(std::string_view birth_place);
  // With a place reader, the place numbers of the rows are not the table's
  // but the caller's (0 still blank), and their texts are asked of the
  // reader only when a line shows them, in the order of their numbers: a
  // walk over a database that holds its texts already need not copy each
  // one, and one that numbers its places by where they stand reads them
  // front to back.
  using PlaceReader = std::function<void(std::uint32_t place, std::string& out)>;
  void ReadPlacesWith(PlaceReader read) { read_place_ = std::move(read); }
  bool ReadsPlaces() const { return static_cast<bool>(read_place_); }
  void AddTableRow(std::uint32_t surname_id, int birth_year, std::uint32_t place_id);
  // Asks for what a row of this surname will change from memory, ahead of
  // the row.
  void RowSoon(std::uint32_t surname_id) const {
    if (surname_id < summaries_.size()) __builtin_prefetch(&summaries_[surname_id], 1);
  }
  std::size_t RowCount() const { return rows_; }

  // The groups of the surnames met, in the order of their bytes.
  std::vector<Group> Groups() const;
  // The 17-character surname column of a surname number.
  std::string_view Surname(std::uint32_t surname_id) const {
    return {surnames_[surname_id].data(), kTableSurnameWidth};
  }
  // A place of this table as its 64-character column holds it, without
  // trailing spaces.
  std::string_view TrimmedPlace(std::uint32_t place_id) const { return places_[place_id]; }
  // A place the reader gives, read into out and fitted the same way.
  std::string_view ReadPlace(std::uint32_t place, std::string& out) const;

 private:
  using SurnameColumn = std::array<char, kTableSurnameWidth>;
  // What the rows of one surname added so far come to.
  struct Summary {
    std::uint32_t rows = 0;
    std::uint32_t lowest_place = 0;  // of the first row added with the lowest year
    std::uint32_t known_place = 0;   // of the first row added with the lowest year not 0
    std::uint32_t newest_place = 0;  // of the row added last
    std::uint32_t placed = 0;        // the place of the row with the latest year, the last added
                                     // of that year, among those with one
    std::int16_t lowest_year = 0;
    std::int16_t highest_year = 0;
    std::int16_t known_year = 0;
    std::int16_t placed_year = 0;
    bool known = false;  // whether a row has a year other than 0
  };
  // The deques keep the texts in place, so the maps' views stay valid.
  std::deque<SurnameColumn> surnames_;
  std::unordered_map<std::string_view, std::uint32_t, KeyedTextHash> surname_ids_;
  std::vector<Summary> summaries_;  // by surname number
  std::deque<std::string> places_;
  std::unordered_map<std::string_view, std::uint32_t, KeyedTextHash> place_ids_;
  std::size_t rows_ = 0;
  PlaceReader read_place_;
};

struct AssembledLines {
  std::vector<std::string> lines;
  std::vector<std::string> not_added;
};

// Groups the rows by surname and makes one line, or one not-added entry, per
// group. blank_surname_not_added: whether a group whose surname is all spaces
// may still give a not-added entry (the complete walk) or not (the family
// walks).
AssembledLines AssembleGroups(const SurnameTable& table, const ProgressSink& progress,
                              bool blank_surname_not_added);

// What a run did to the document: the lines it made, how many of them were
// added (the others were there already), and the surnames it left out.
struct GenerationCounts {
  std::size_t lines = 0;
  std::size_t added = 0;
  std::size_t not_added = 0;
};

// AssembleGroups, then adds the lines to the document's data lines and the
// entries to its not-added list, each in text order. A line that is already
// a data line (as far as a file keeps it) is not added again.
GenerationCounts AssembleTafelLines(const SurnameTable& table, const ProgressSink& progress,
                                    TafelDocument& doc, bool blank_surname_not_added);

}  // namespace kinfold
