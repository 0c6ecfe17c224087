#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "document/line_list.h"

namespace kinfold {

// Header slot i holds the lines of the code at position i of this text, each
// line the code and a blank: one name, five address lines, one telephone,
// five services, the board, modem, disk and software lines, three remarks and
// the count line.
inline constexpr std::string_view kHeaderSlotCodes = "NAAAAATSSSSSBCDFRRRZ";

// The slots of one code: the first and how many there are.
struct SlotRun {
  int first = 0;
  int count = 0;
  bool operator==(const SlotRun&) const = default;
};

// The run of `code` in kHeaderSlotCodes ({1, 5} for 'A'); a count of 0 for a
// code the header does not know.
constexpr SlotRun SlotsOf(char code) {
  const std::size_t first = kHeaderSlotCodes.find(code);
  if (first == std::string_view::npos) return {static_cast<int>(kHeaderSlotCodes.size()), 0};
  std::size_t end = kHeaderSlotCodes.find_first_not_of(code, first);
  if (end == std::string_view::npos) end = kHeaderSlotCodes.size();
  return {static_cast<int>(first), static_cast<int>(end - first)};
}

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
  static constexpr int kSlotCount = static_cast<int>(kHeaderSlotCodes.size());
  static constexpr int kCountSlot = SlotsOf('Z').first;
  static constexpr std::string_view kDefaultCountText = "Kinfold Generator and Editor";
  // A data line in a file holds at most this many characters.
  static constexpr std::size_t kFileLineLength = 79;

  // The empty document: bare slots and the count line
  // "Z 0 Kinfold Generator and Editor".
  TafelDocument();

  // The bare code of slot i, such as "A ".
  static std::string SlotCode(int slot);

  const std::string& Header(int slot) const { return header_[slot]; }
  void SetHeader(int slot, std::string text);

  std::size_t LineCount() const { return lines_.size(); }
  std::string_view Line(std::size_t i) const { return lines_[i]; }
  const LineList& Lines() const { return lines_; }
  void AddLine(std::string_view line);
  // Adds many lines: the same order as adding them one by one, in O(n log n).
  void AddLines(std::vector<std::string> lines);
  // The same for lines that are pieces of text (a file read in), which the
  // document keeps without copying them.
  void AddLinePieces(std::string text, std::vector<LineList::Piece> pieces);
  // Adds the lines of a batch that are not already data lines, so that a
  // generation run twice adds its lines once. Lines are compared by the bytes
  // a file keeps of them (the first 79), so a line read back from a saved
  // file matches the full line it was saved from. Lines of the batch equal
  // to each other are all added. A line of the same lineage as a generated
  // one (see LineageKey) is not kept beside it: it takes the years that cover
  // both, keeping its place and its interest marks. Returns how many were
  // added.
  std::size_t AddLinesNotPresent(std::vector<std::string> lines);
  void ReplaceLine(std::size_t i, std::string_view line);
  void RemoveLine(std::size_t i);
  void RemoveAllLines();
  // An editor of a data line holds a mark of it, which follows the line as
  // other lines are added or removed and is gone once the line is removed
  // (see LineList::Mark). MarkedLine gives the line's index now, or
  // LineList::npos.
  LineList::MarkId MarkLine(std::size_t i) { return lines_.Mark(i); }
  std::size_t MarkedLine(LineList::MarkId mark) const { return lines_.Marked(mark); }
  void UnmarkLine(LineList::MarkId mark) { lines_.Unmark(mark); }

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

  // Whether the header or the data lines differ from the state last read,
  // saved or made new: every write of a slot or a line counts, even one that
  // leaves the text as it was, and undoing back to that state makes the
  // document unmodified again. The not-added list is not saved with the
  // document, so its changes do not count.
  bool modified() const { return !open_.empty() || saved_ != position_; }
  // false: the state now is the file's (read, saved or made new); true: it
  // differs from it whatever is undone.
  void set_modified(bool modified);

  // The history of changes, for undo and redo. It is kept only when enabled
  // (the interactive program does; a reading or a run that starts a new
  // history has no use for copies of every line). The changes made since the
  // last CloseStep form one step; Undo and Redo close it first. The oldest
  // steps go beyond kHistoryLimit. The not-added list is no part of it.
  static constexpr std::size_t kHistoryLimit = 100;
  void set_history_enabled(bool on) { history_enabled_ = on; }
  void CloseStep();
  bool CanUndo() const { return position_ > 0 || !open_.empty(); }
  bool CanRedo() const { return open_.empty() && position_ < steps_.size(); }
  // Puts the document back as it was before the last step; false when there
  // is none.
  bool Undo();
  // Does the step undone last again; false when there is none.
  bool Redo();
  // Forgets every step (Open and New start afresh); the modified state stays.
  void ResetHistory();

 private:
  // One change of a step, with what is needed to take it back and to make
  // it again: a slot's text, lines inserted or erased at their indices, or a
  // line's text replaced in place.
  struct Change {
    enum class Kind : std::uint8_t { kHeader, kInsert, kErase, kReplace };
    Kind kind = Kind::kHeader;
    std::size_t index = 0;  // the slot, or the replaced line
    std::string before, after;
    std::vector<std::size_t> places;  // ascending
    std::vector<std::string> lines;
  };
  using Step = std::vector<Change>;
  static constexpr std::size_t kNever = static_cast<std::size_t>(-1);
  static Change TextChange(Change::Kind kind, std::size_t index, std::string before,
                           std::string after);
  static Change LinesChange(Change::Kind kind, std::vector<std::size_t> places,
                            std::vector<std::string> lines);

  // Notes a change: into the open step, or (without a history) only that
  // the document no longer is its file.
  bool Recording();
  void Apply(const Change& change, bool forward);
  void RecordInserted(const std::vector<std::size_t>& places);

  std::array<std::string, kSlotCount> header_;
  LineList lines_;
  LineList not_added_;
  std::string file_name_;
  bool history_enabled_ = false;
  std::deque<Step> steps_;
  Step open_;
  // Steps done: steps_[0..position_) are applied, the rest undone.
  std::size_t position_ = 0;
  // The position of the file's state; kNever when no position is.
  std::size_t saved_ = 0;
};

// fileName empty, no data lines, bare slots, the count line recounted to 0 with
// the default trailing text, and nothing modified. The not-added list is kept.
void ClearTafel(TafelDocument& doc);

// Slot 19 becomes "Z " + the number of data lines + " " + the trailing text of
// the present count line (everything after its first blank at or after the
// third character; empty when there is none). A count line that already
// reads so is left alone, so a recount alone never marks the document
// modified.
void UpdateCountLine(TafelDocument& doc);
// The count line that gives count with the trailing text of count_line.
std::string CountLine(std::string_view count_line, std::size_t count);
// The trailing text of a count line: everything after its first blank at or
// after the third character, empty when there is none.
std::string CountLineTrailingText(std::string_view count_line);
// "Z " + count + " " + trailing.
std::string ComposeCountLine(std::size_t count, std::string_view trailing);

// The header lines of a file that found no slot: a line of a single-slot
// kind replaced by a later one of its kind, a sixth "A " or "S " line, a
// fourth "R " line, and a line with a code the header does not know (a letter
// and a blank) that is no data line either.
struct LinesWithoutSlot {
  // How many of them are kept to be shown.
  static constexpr std::size_t kShown = 5;
  std::size_t count = 0;
  std::vector<std::string> first;  // the first kShown, in the order they were met

  void Add(std::string line);
};

// "2 header lines had no slot and were left out:", then the first few of the
// lines, then "... and 3 more." when there were more. Empty when there were
// none.
std::vector<std::string> DescribeLinesWithoutSlot(const LinesWithoutSlot& lines);

// What the lines of one file have done to the header so far: which slots it
// filled, and the lines that found no slot.
struct PlaceCounters {
  std::uint32_t filled_slots = 0;  // bit i: slot i was set by this file
  LinesWithoutSlot without_slot;
};

// Puts one line of a Tiny Tafel file where it belongs: a header code to its
// slot, "W " dropped, a line with a blank 5th character to the data lines,
// anything else dropped. A later line of a single-slot kind replaces an
// earlier one. Header lines that find no slot are noted in the counters.
void PlaceTafelLine(TafelDocument& doc, std::string line, PlaceCounters& counters);

// PlaceTafelLine for everything but a data line: true for a data line, which
// the caller adds (a reader adds all of a file's data lines in one batch).
bool PlaceHeaderLine(TafelDocument& doc, std::string_view line, PlaceCounters& counters);

}  // namespace kinfold
