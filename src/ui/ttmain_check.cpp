// The main window's Check Tafel command and its Timeline window.
#include "check/tafel_check.h"
#include "dialogs/entry_dialog.h"
#include "dialogs/ttsurnam.h"
#include "forms/message_box.h"
#include "ui/ttcheck.h"
#include "ui/ttmain.h"
#include "ui/tttimeline.h"

namespace kinfold {

void Ttmain::SelectDataLine(std::size_t line) {
  if (line >= doc_.LineCount()) return;
  List2.SetFocus();
  List2.set_list_index(static_cast<int>(line));
}

void Ttmain::CheckTafel() {
  Ttcheck* loaded = nullptr;
  bool found = true;
  if (!WithMemory("CHECK TAFEL", [&] {
        std::vector<DocumentFinding> findings = CheckTafelDocument(doc_, Today());
        found = !findings.empty();
        if (found) loaded = &app().Load<Ttcheck>(std::move(findings));
      })) {
    return;
  }
  if (!found) {
    MsgBox(app(), "No problems were found: the Tafel is ready to share.", kMbOkOnly, "CHECK TAFEL");
    return;
  }
  Ttcheck& check = *loaded;
  check.ShowModal();
  if (const std::optional<Ttcheck::Merge>& merge = check.chosen_merge()) {
    if (merge->first < merge->later && merge->later < doc_.LineCount()) {
      doc_.ReplaceLine(merge->first, merge->merged);
      doc_.RemoveLine(merge->later);
      UpdateCountLine(doc_);
      LinesChanged();
      SelectDataLine(merge->first);
      SetStatus("Two lines merged into " + merge->merged);
    }
    return;
  }
  if (std::optional<std::size_t> line = check.chosen_line()) {
    // A surname dialog left open edits another line: it closes first, asking
    // about what was typed in it, and a new one opens on the chosen line.
    // Kept typing of a removed line is added as a new line, which may move
    // the chosen one.
    const LineList::MarkId chosen = doc_.MarkLine(*line);
    bool closed = true;
    if (Ttsurnam* open = app().Find<Ttsurnam>()) closed = CloseEntryDialog(*open);
    const std::size_t now = doc_.MarkedLine(chosen);
    doc_.UnmarkLine(chosen);
    if (!closed || now == LineList::npos) return;
    SelectDataLine(now);
    ShowSurnameDialog(false);
  }
}

void Ttmain::ShowTimeline() {
  Tttimeline* loaded = nullptr;
  if (!WithMemory("TIMELINE", [&] { loaded = &app().Load<Tttimeline>(doc_); })) return;
  Tttimeline& timeline = *loaded;
  timeline.ShowModal();
  if (std::optional<std::size_t> line = timeline.chosen_line()) SelectDataLine(*line);
}

}  // namespace kinfold
