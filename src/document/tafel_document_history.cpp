// The changes of the document, as they are made, and their history.
#include <utility>

#include "document/tafel_document.h"

namespace kinfold {

TafelDocument::Change TafelDocument::TextChange(Change::Kind kind, std::size_t index,
                                                std::string before, std::string after) {
  Change change;
  change.kind = kind;
  change.index = index;
  change.before = std::move(before);
  change.after = std::move(after);
  return change;
}

TafelDocument::Change TafelDocument::LinesChange(Change::Kind kind, std::vector<std::size_t> places,
                                                 std::vector<std::string> lines) {
  Change change;
  change.kind = kind;
  change.places = std::move(places);
  change.lines = std::move(lines);
  return change;
}

// Has to be called for each write even when its answer is not needed: without a history it is what
// makes modified() true, and that lasts until set_modified(false).
bool TafelDocument::Recording() {
  if (history_enabled_) return true;
  saved_ = kNever;
  return false;
}

void TafelDocument::SetHeader(int slot, std::string text) {
  std::string& held = header_[static_cast<std::size_t>(slot)];
  // The change copies both texts before the slot is overwritten, since undo needs the old one and
  // redo the new one.
  if (Recording()) {
    open_.push_back(TextChange(Change::Kind::kHeader, static_cast<std::size_t>(slot), held, text));
  }
  held = std::move(text);
}

// Reads the lines back from the list, so it must run after the insertion and with the indices the
// lines have then.
void TafelDocument::RecordInserted(const std::vector<std::size_t>& places) {
  std::vector<std::string> lines;
  lines.reserve(places.size());
  for (std::size_t place : places) lines.emplace_back(lines_[place]);
  open_.push_back(LinesChange(Change::Kind::kInsert, places, std::move(lines)));
}

void TafelDocument::AddLine(std::string_view line) {
  const std::size_t place = lines_.Add(line);
  if (Recording()) RecordInserted({place});
}

void TafelDocument::AddLines(std::vector<std::string> lines) {
  if (lines.empty()) return;
  if (!Recording()) {
    lines_.AddMany(lines);
    return;
  }
  std::vector<std::size_t> places;
  lines_.AddMany(lines, &places);
  RecordInserted(places);
}

void TafelDocument::AddLinePieces(std::string text, std::vector<LineList::Piece> pieces) {
  if (pieces.empty()) return;
  if (!Recording()) {
    lines_.AddPieces(std::move(text), std::move(pieces));
    return;
  }
  std::vector<std::size_t> places;
  lines_.AddPieces(std::move(text), std::move(pieces), &places);
  RecordInserted(places);
}

void TafelDocument::ReplaceLine(std::size_t i, std::string_view line) {
  // The old text is read from the list, so the change is noted before the line is replaced.
  if (Recording()) {
    open_.push_back(
        TextChange(Change::Kind::kReplace, i, std::string(lines_[i]), std::string(line)));
  }
  lines_.Replace(i, line);
}

void TafelDocument::RemoveLine(std::size_t i) {
  if (Recording()) {
    open_.push_back(LinesChange(Change::Kind::kErase, {i}, {std::string(lines_[i])}));
  }
  lines_.Erase(i);
}

void TafelDocument::RemoveAllLines() {
  // Recording() stands first so that it runs for an empty list too; without a history, clearing an
  // empty list still marks the document modified.
  if (Recording() && !lines_.empty()) {
    std::vector<std::size_t> places(lines_.size());
    for (std::size_t i = 0; i < places.size(); ++i) places[i] = i;
    open_.push_back(LinesChange(Change::Kind::kErase, std::move(places), lines_.ToVector()));
  }
  lines_.Clear();
}

void TafelDocument::set_modified(bool modified) {
  // Changes still open become a step first, so that position_ stands for the state the document is
  // in now.
  CloseStep();
  saved_ = modified ? kNever : position_;
}

void TafelDocument::CloseStep() {
  if (open_.empty()) return;
  // A new step ends the steps that were undone: the file's state among them
  // can no longer be reached.
  if (saved_ != kNever && saved_ > position_) saved_ = kNever;
  // Drops the undone steps, which makes the new step the last one and position_ equal to the
  // number of steps.
  steps_.resize(position_);
  steps_.push_back(std::move(open_));
  open_.clear();
  ++position_;
  if (steps_.size() > kHistoryLimit) {
    steps_.pop_front();
    --position_;
    // Dropping the oldest step moves every position down by one: a saved position of 3 becomes 2,
    // while 0, the state before the dropped step, can no longer be reached.
    saved_ = saved_ == 0 || saved_ == kNever ? kNever : saved_ - 1;
  }
}

void TafelDocument::Apply(const Change& change, bool forward) {
  switch (change.kind) {
    case Change::Kind::kHeader:
      header_[change.index] = forward ? change.after : change.before;
      break;
    case Change::Kind::kReplace:
      lines_.Replace(change.index, forward ? change.after : change.before);
      break;
    case Change::Kind::kInsert:
    case Change::Kind::kErase:
      // Redoing an insertion and undoing an erasure both put lines in; the other two cases take
      // them out at the same places.
      if (forward == (change.kind == Change::Kind::kInsert)) {
        lines_.InsertAt(change.places, change.lines);
      } else {
        lines_.EraseAt(change.places);
      }
      break;
  }
}

bool TafelDocument::Undo() {
  CloseStep();
  if (position_ == 0) return false;
  const Step& step = steps_[position_ - 1];
  // The changes are taken back last to first, because the indices of each one hold only for the
  // list as it was right after that change.
  for (auto it = step.rbegin(); it != step.rend(); ++it) Apply(*it, /*forward=*/false);
  --position_;
  return true;
}

bool TafelDocument::Redo() {
  // If changes were open, closing them drops the undone steps, so there is nothing left to redo
  // and the test below returns false.
  CloseStep();
  if (position_ == steps_.size()) return false;
  for (const Change& change : steps_[position_]) Apply(change, /*forward=*/true);
  ++position_;
  return true;
}

void TafelDocument::ResetHistory() {
  // Read before the clearing, since modified() depends on the open step and the position that are
  // reset here.
  const bool was_modified = modified();
  steps_.clear();
  open_.clear();
  position_ = 0;
  saved_ = was_modified ? kNever : 0;
}

}  // namespace kinfold
