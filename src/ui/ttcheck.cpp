/*
 * Lists the findings of a check and records what the user wants done about one of them; the
 * document itself is not changed here. Rows are formatted on demand from findings_, and a row's
 * index leads back to its finding for the labels and for editing. Editing stores either a line or
 * a merge and then unloads the form, so the outcome is read from the form afterwards.
 */
#include "ui/ttcheck.h"

#include <cstdio>

#include "forms/enter_keys.h"
#include "forms/message_box.h"

namespace kinfold {
namespace {

// "   12  late-header " or " file  count       ": the line and the rule in
// columns of their own.
std::string FindingColumns(const CheckFinding& f) {
  char buffer[40];
  const std::string line = f.line == 0 ? "file" : std::to_string(f.line);
  const std::string_view rule = RuleName(f.rule);
  // Six columns, two blanks and twelve columns put the advice at column 20, under "What is wrong"
  // in Label1. The precision bounds the read, since a string_view need not end in a null.
  std::snprintf(buffer, sizeof buffer, "%6s  %-12.*s", line.c_str(), static_cast<int>(rule.size()),
                rule.data());
  return buffer;
}

// The sentence of a finding, with the code a Soundex finding wants and the
// line an overlap merges into.
std::string Advice(const DocumentFinding& found) {
  if (found.finding.rule == CheckRule::kOverlap && !found.merged.empty()) {
    return "the line says what an earlier line says (the same code, surname and places) with "
           "other years; merge the two into " +
           found.merged;
  }
  return FindingAdvice(found.finding.rule, found.text);
}

}  // namespace

std::string Ttcheck::FindingModel::Item(int index) const {
  const CheckFinding& f = findings_[static_cast<std::size_t>(index)].finding;
  return FindingColumns(f) + Advice(findings_[static_cast<std::size_t>(index)]);
}

Ttcheck::Ttcheck(Application& app, std::vector<DocumentFinding> findings)
    : Form(app, "Ttcheck"), findings_(std::move(findings)) {
  set_caption("Check Tafel");
  Move(1, 1, 22, 78);
  set_stretched(true);
  LayOut();
  on_resize = [this] { LayOut(); };
  Label1.set_caption("  Line  Rule        What is wrong");
  List1.set_model(&model_);
  // Both labels show text from the document, where an "&" must stay a plain character.
  Label2.set_use_mnemonic(false);
  Label3.set_use_mnemonic(false);
  Command1.set_caption("&Edit Line");
  Command2.set_caption("Close");
  Command2.set_cancel(true);

  key_help = {{"Enter", "edit the line of the finding"}};
  List1.on_click = [this] { ShowSelected(); };
  EnterRuns(List1, [this] { EditSelected(); });
  List1.on_dbl_click = [this] { EditSelected(); };
  Command1.on_click = [this] { EditSelected(); };
  Command2.on_click = [this] { Unload(); };
  on_load = [this] {
    List1.set_list_index(0);
    ShowSelected();
  };
}

void Ttcheck::LayOut() {
  // The list of findings takes the added rows, every row the added columns.
  const int rows = added_rows();
  const int cols = added_cols();
  // With 5 added rows the list is 17 high from row 1, so Label2 follows at row 18.
  PlaceControls({
      {Label1, 0, 1, 1, 74 + cols},
      {List1, 1, 1, 12 + rows, 74 + cols},
      {Label2, 13 + rows, 1, 1, 74 + cols},
      {Label3, 14 + rows, 1, 3, 74 + cols},
      {Command1, 17 + rows, 40 + cols, 3, 16},
      {Command2, 17 + rows, 58 + cols, 3, 16},
  });
}

void Ttcheck::ShowSelected() {
  const int i = List1.list_index();
  if (i < 0 || i >= static_cast<int>(findings_.size())) return;
  const DocumentFinding& found = findings_[static_cast<std::size_t>(i)];
  Label2.set_caption(found.finding.line == 0
                         ? "The file as a whole:"
                         : "Line " + std::to_string(found.finding.line) + ": " + found.text);
  std::string advice = Advice(found);
  // Advice starts in lower case for the list row; here it stands as a sentence, so "the line"
  // becomes "The line".
  advice[0] = static_cast<char>(advice[0] >= 'a' && advice[0] <= 'z' ? advice[0] - 32 : advice[0]);
  Label3.set_caption(advice + ".");
  Command1.set_enabled(found.data_line.has_value());
}

void Ttcheck::EditSelected() {
  const int i = List1.list_index();
  if (i < 0 || i >= static_cast<int>(findings_.size())) return;
  const DocumentFinding& found = findings_[static_cast<std::size_t>(i)];
  // Enter and a double click on the list arrive here even while Command1 is disabled.
  if (!found.data_line) return;
  // Two lines of one lineage: the check offers to make them one.
  if (found.finding.rule == CheckRule::kOverlap && found.first_data_line && !found.merged.empty()) {
    // No is the default and goes on to edit the later line alone; Cancel keeps the list open.
    const int answer = MsgBox(app(), "Merge the two lines into\r\n" + found.merged + "?",
                              kMbYesNoCancel | kMbDefaultButton2, "CHECK TAFEL");
    if (answer == kIdCancel) return;
    if (answer == kIdYes) {
      // chosen_line_ stays empty, so at most one of the two outcomes is set.
      chosen_merge_ = Merge{*found.first_data_line, *found.data_line, found.merged};
      Unload();
      return;
    }
  }
  chosen_line_ = found.data_line;
  Unload();
}

}  // namespace kinfold
