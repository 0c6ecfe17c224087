#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "document/line_list.h"

namespace kinfold {

// The one Tiny Tafel being edited: 20 header slots, the data lines, the
// surnames the last generation left out, and the file name as the user gave it.
//
// Order of the two lists: an added item goes before the first item that is
// greater than it in ascending byte order of its code page 437 text (plain
// unsigned byte comparison, letter case not ignored), so equal items keep the
// order they were added in. Replacing an item keeps its index even where its
// new text would sort elsewhere; later additions still follow the rule above.
// Adding many items at once either adds them all or, when memory runs out,
// none.
class TafelDocument {
 public:
  static constexpr int kSlotCount = 20;
  static constexpr int kCountSlot = 19;
  // Slot i has the code at position i of this text, followed by a blank.
  static constexpr std::string_view kSlotCodes = "NAAAAATSSSSSBCDFRRRZ";
  static constexpr std::string_view kDefaultCountText = "Kinfold Generator and Editor";

  // The empty document: bare slots and the count line
  // "Z 0 Kinfold Generator and Editor".
  TafelDocument();

  // The bare code of slot i, such as "A ".
  static std::string SlotCode(int slot);

  const std::string& Header(int slot) const { return header_[slot]; }
  void SetHeader(int slot, std::string text) { header_[slot] = std::move(text); }

  std::size_t LineCount() const { return lines_.size(); }
  std::string_view Line(std::size_t i) const { return lines_[i]; }
  const LineList& Lines() const { return lines_; }
  void AddLine(std::string_view line) { lines_.Add(line); }
  // Adds many lines: the same order as adding them one by one, in O(n log n).
  void AddLines(std::vector<std::string> lines) { lines_.AddMany(lines); }
  // The same for lines that are pieces of text (a file read in), which the
  // document keeps without copying them.
  void AddLinePieces(std::string text, std::vector<LineList::Piece> pieces) {
    lines_.AddPieces(std::move(text), std::move(pieces));
  }
  void ReplaceLine(std::size_t i, std::string_view line) { lines_.Replace(i, line); }
  void RemoveLine(std::size_t i) { lines_.Erase(i); }
  void RemoveAllLines() { lines_.Clear(); }

  std::size_t NotAddedCount() const { return not_added_.size(); }
  std::string_view NotAdded(std::size_t i) const { return not_added_[i]; }
  const LineList& NotAddedEntries() const { return not_added_; }
  void AddNotAdded(std::string_view entry) { not_added_.Add(entry); }
  void AddNotAddedEntries(std::vector<std::string> entries) { not_added_.AddMany(entries); }
  void ReplaceNotAdded(std::size_t i, std::string_view entry) { not_added_.Replace(i, entry); }
  void RemoveNotAdded(std::size_t i) { not_added_.Erase(i); }
  void ClearNotAdded() { not_added_.Clear(); }

  const std::string& FileName() const { return file_name_; }
  void SetFileName(std::string name) { file_name_ = std::move(name); }

 private:
  std::array<std::string, kSlotCount> header_;
  LineList lines_;
  LineList not_added_;
  std::string file_name_;
};

// fileName empty, no data lines, bare slots, the count line recounted to 0 with
// the default trailing text. The not-added list is kept.
void ClearTafel(TafelDocument& doc);

// Slot 19 becomes "Z " + the number of data lines + " " + the trailing text of
// the present count line (everything after its first blank at or after the
// third character; empty when there is none).
void UpdateCountLine(TafelDocument& doc);
// The count line that gives count with the trailing text of count_line.
std::string CountLine(std::string_view count_line, std::size_t count);

// How many "A ", "S " and "R " lines a file has given so far.
struct PlaceCounters {
  int address = 0;
  int service = 0;
  int remark = 0;
};

// Puts one line of a Tiny Tafel file where it belongs: a header code to its
// slot, "W " dropped, a line with a blank 5th character to the data lines,
// anything else dropped. A sixth "A " or "S " line or a fourth "R " line has no
// slot and is dropped.
void PlaceTafelLine(TafelDocument& doc, std::string line, PlaceCounters& counters);

// PlaceTafelLine for everything but a data line: true for a data line, which
// the caller adds (a reader adds all of a file's data lines in one batch).
bool PlaceHeaderLine(TafelDocument& doc, std::string_view line, PlaceCounters& counters);

}  // namespace kinfold
