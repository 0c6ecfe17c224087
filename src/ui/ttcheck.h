#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "check/tafel_check.h"
#include "forms/application.h"
#include "forms/controls.h"

namespace kinfold {

// The findings of Check Tafel, one a row: the line, the rule and what to
// mend; below the list, the highlighted finding's line and its advice in
// full. Enter (or "&Edit Line") on a finding of a surname line closes the
// list with that line chosen, for the main window to open its surname
// dialog; Esc closes it with nothing chosen.
class Ttcheck : public Form {
 public:
  Ttcheck(Application& app, std::vector<DocumentFinding> findings);

  // The data line the user chose to edit, if any.
  std::optional<std::size_t> chosen_line() const { return chosen_line_; }
  // Two lines of one lineage the user chose to merge: the earlier one (by
  // index in the document) takes the merged text, the later goes.
  struct Merge {
    std::size_t first = 0;
    std::size_t later = 0;
    std::string merged;
  };
  const std::optional<Merge>& chosen_merge() const { return chosen_merge_; }

  Label Label1{*this, "Label1"};
  ListBox List1{*this, "List1"};
  Label Label2{*this, "Label2"};
  Label Label3{*this, "Label3"};
  CommandButton Command1{*this, "Command1"};
  CommandButton Command2{*this, "Command2"};

 private:
  // Places the controls for the screen's size.
  void LayOut();

  class FindingModel : public ListModel {
   public:
    explicit FindingModel(const std::vector<DocumentFinding>& findings) : findings_(findings) {}
    int Count() const override { return static_cast<int>(findings_.size()); }
    std::string Item(int index) const override;

   private:
    const std::vector<DocumentFinding>& findings_;
  };

  void ShowSelected();
  void EditSelected();

  std::vector<DocumentFinding> findings_;
  FindingModel model_{findings_};
  std::optional<std::size_t> chosen_line_;
  std::optional<Merge> chosen_merge_;
};

}  // namespace kinfold
