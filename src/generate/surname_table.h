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

namespace kinfold {

inline constexpr std::size_t kTableSurnameWidth = 17;
inline constexpr std::size_t kTablePlaceWidth = 64;

// The work table of a generation run: one row per visited individual. Texts
// are fitted to their columns (cut or padded with spaces) as they are added.
// Walked in "SurnameIndex" order: surname bytes, then birth year; rows equal in
// both come back in the order they were added.
class SurnameTable {
 public:
  struct Row {
    std::uint32_t surname_id;
    std::int16_t birth_year;
    std::uint8_t place_length;  // without trailing spaces; 0 = blank
    char birth_place[kTablePlaceWidth];
  };

  void AddTableRow(std::string_view surname, int birth_year, std::string_view birth_place);
  // The number standing for a surname in this table, so that a walk that
  // meets one name record many times fits and looks up its text once.
  std::uint32_t SurnameId(std::string_view surname);
  void AddTableRow(std::uint32_t surname_id, int birth_year, std::string_view birth_place);
  std::size_t RowCount() const { return rows_.size(); }
  void Reserve(std::size_t rows) { rows_.reserve(rows); }

  // The rows in index order.
  std::vector<const Row*> IndexOrder() const;

  // The 17-character surname column of a row.
  std::string_view Surname(const Row& row) const {
    return {surnames_[row.surname_id].data(), kTableSurnameWidth};
  }
  static std::string_view BirthPlace(const Row& row) { return {row.birth_place, kTablePlaceWidth}; }
  // The place with its trailing spaces removed.
  static std::string_view TrimmedPlace(const Row& row) {
    return {row.birth_place, row.place_length};
  }

 private:
  using SurnameColumn = std::array<char, kTableSurnameWidth>;
  // Each distinct surname is kept once; rows refer to it by number. The deque
  // keeps the texts in place, so the map's views stay valid.
  std::deque<SurnameColumn> surnames_;
  std::unordered_map<std::string_view, std::uint32_t> surname_ids_;
  std::vector<Row> rows_;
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

// AssembleGroups, then adds the lines to the document's data lines and the
// entries to its not-added list, each in text order. A line that is already
// a data line (as far as a file keeps it) is not added again.
void AssembleTafelLines(const SurnameTable& table, const ProgressSink& progress, TafelDocument& doc,
                        bool blank_surname_not_added);

}  // namespace kinfold
