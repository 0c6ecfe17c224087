#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "document/tafel_document.h"

namespace kinfold {

// Receives each progress text of a run ("Please wait Reading Record 12...").
// May be empty.
using ProgressSink = std::function<void(std::string_view)>;

inline constexpr std::size_t kTableSurnameWidth = 17;
inline constexpr std::size_t kTablePlaceWidth = 64;

// The work table of a generation run: one row per visited individual. Texts
// are fitted to their columns (cut or padded with spaces) as they are added.
// Walked in "SurnameIndex" order: surname bytes, then birth year; rows equal in
// both come back in the order they were added.
class SurnameTable {
 public:
  struct Row {
    char surname[kTableSurnameWidth];
    char birth_place[kTablePlaceWidth];
    std::int16_t birth_year;

    std::string_view Surname() const { return {surname, kTableSurnameWidth}; }
    std::string_view BirthPlace() const { return {birth_place, kTablePlaceWidth}; }
  };

  void AddTableRow(std::string_view surname, int birth_year, std::string_view birth_place);
  std::size_t RowCount() const { return rows_.size(); }

  // The rows in index order.
  std::vector<const Row*> IndexOrder() const;

 private:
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
// entries to its not-added list, each in text order.
void AssembleTafelLines(const SurnameTable& table, const ProgressSink& progress,
                        TafelDocument& doc, bool blank_surname_not_added);

}  // namespace kinfold
