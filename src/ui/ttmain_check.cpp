// The main window's Check Tafel command and its Timeline window.
#include "check/tafel_check.h"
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
  if (std::optional<std::size_t> line = check.chosen_line()) {
    // A surname dialog left open shows another line, and would store its
    // fields over the chosen one: it closes as Cancel closes it, and a new
    // one opens on the chosen line.
    if (Ttsurnam* open = app().Find<Ttsurnam>()) open->Unload();
    SelectDataLine(*line);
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
