// The main window's undo and redo, and what it does after each user action:
// the document's step closed, the caption's mark and the status row.
#include <algorithm>

#include "ui/ttmain.h"

namespace kinfold {

Ttmain::~Ttmain() { app().on_event_done = nullptr; }

void Ttmain::WireHistory() {
  doc_.set_history_enabled(true);
  mnuUndo.on_click = [this] { UndoCommand(); };
  mnuRedo.on_click = [this] { RedoCommand(); };
  mnuUndo.set_enabled(false);
  mnuRedo.set_enabled(false);
  ShowNotAddedMenu(false);
  Label4.set_use_mnemonic(false);
  Label4.set_visible(false);
  app().on_event_done = [this](EventKind kind) { AfterEvent(kind); };
}

void Ttmain::AfterEvent(EventKind kind) {
  // Everything one key or click changed is one step.
  doc_.CloseStep();
  mnuUndo.set_enabled(doc_.CanUndo());
  mnuRedo.set_enabled(doc_.CanRedo());
  UpdateCaption();
  if (status_fresh_) {
    status_fresh_ = false;
    Label4.set_caption(status_);
    Label4.set_visible(true);
  } else if (kind == EventKind::kKey || kind == EventKind::kMouse) {
    Label4.set_visible(false);
  }
}

void Ttmain::SetStatus(std::string text) {
  status_ = std::move(text);
  status_fresh_ = true;
}

void Ttmain::ShowNotAddedMenu(bool shown) {
  mnuSep3.set_visible(shown);
  mnuNotAdded.set_visible(shown);
}

void Ttmain::ClearDocument() {
  // Dropping the lines is no step: the new document starts a new history.
  doc_.set_history_enabled(false);
  ClearTafel(doc_);
  doc_.ResetHistory();
  doc_.set_history_enabled(true);
}

namespace {

// The selection after the lines changed under it stays on a line.
void KeepSelectionOnALine(ListBox& list, std::size_t count) {
  const int last = static_cast<int>(count) - 1;
  if (list.list_index() > last) list.set_list_index(last);
}

}  // namespace

void Ttmain::UndoCommand() {
  if (!doc_.Undo()) return;
  LinesChanged();
  KeepSelectionOnALine(List2, doc_.LineCount());
  SetStatus("Undone");
}

void Ttmain::RedoCommand() {
  if (!doc_.Redo()) return;
  LinesChanged();
  KeepSelectionOnALine(List2, doc_.LineCount());
  SetStatus("Redone");
}

}  // namespace kinfold
