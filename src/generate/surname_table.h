#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/tafel_document.h"
#include "generate/progress_sink.h"
#include "host/keyed_hash.h"

namespace kinfold {

inline constexpr std::size_t kTableSurnameWidth = 17;
inline constexpr std::size_t kTablePlaceWidth = 64;

// The work table of a generation run: one row per visited individual. Texts
// are fitted to their columns (cut or padded with spaces) as they are added.
// Walked in "SurnameIndex" order: surname bytes, then birth year; rows equal in
// both come back in the order they were added.
class SurnameTable {
 public:
  // What a row holds: each distinct surname and each distinct place is kept
  // once and rows refer to them by number, so sorting and grouping a million
  // rows reads 12 bytes of each.
  struct RowKey {
    std::uint32_t surname_id;
    std::uint32_t place_id;  // 0 = blank
    std::int16_t birth_year;
  };

  SurnameTable();

  void AddTableRow(std::string_view surname, int birth_year, std::string_view birth_place);
  // The numbers standing for a surname and for a place in this table, so that
  // a walk that meets one name record or one place many times fits and looks
  // up its text once.
  std::uint32_t SurnameId(std::string_view surname);
  std::uint32_t PlaceId(std::string_view birth_place);
  // With a place reader, the place numbers of the rows are not the table's
  // but the caller's (0 still blank), and their texts are asked of the
  // reader only when a line shows them: a walk over a database that holds
  // its texts already need not copy each one. `soon` hears of a number a
  // little before its text is asked for.
  using PlaceReader = std::function<void(std::uint32_t place, std::string& out)>;
  using PlaceHint = std::function<void(std::uint32_t place)>;
  void ReadPlacesWith(PlaceReader read, PlaceHint soon) {
    read_place_ = std::move(read);
    place_soon_ = std::move(soon);
  }
  void PlaceSoon(std::uint32_t place_id) const {
    if (place_soon_ && place_id != 0) place_soon_(place_id);
  }
  void AddTableRow(std::uint32_t surname_id, int birth_year, std::uint32_t place_id);
  std::size_t RowCount() const { return keys_.size(); }
  void Reserve(std::size_t rows) { keys_.reserve(rows); }

  // The row numbers in index order.
  std::vector<std::uint32_t> IndexOrder() const;

  const RowKey& Key(std::uint32_t row) const { return keys_[row]; }
  // The 17-character surname column of a surname number.
  std::string_view Surname(std::uint32_t surname_id) const {
    return {surnames_[surname_id].data(), kTableSurnameWidth};
  }
  // A place as its 64-character column holds it, without trailing spaces;
  // one the reader gives is read into buffer.
  std::string_view TrimmedPlace(std::uint32_t place_id, std::string& buffer) const;

 private:
  using SurnameColumn = std::array<char, kTableSurnameWidth>;
  // The deques keep the texts in place, so the maps' views stay valid.
  std::deque<SurnameColumn> surnames_;
  std::unordered_map<std::string_view, std::uint32_t, KeyedTextHash> surname_ids_;
  std::deque<std::string> places_;
  std::unordered_map<std::string_view, std::uint32_t, KeyedTextHash> place_ids_;
  std::vector<RowKey> keys_;
  PlaceReader read_place_;
  PlaceHint place_soon_;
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
