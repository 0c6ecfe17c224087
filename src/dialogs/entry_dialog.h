#pragma once

#include <string>
#include <utility>
#include <vector>

#include "forms/application.h"
#include "forms/form.h"

namespace kinfold {

// An entry dialog: shown beside the main window, it edits lines of the
// document in its boxes and options, and stores them only at its OK or
// E&xit button, Command1. What it holds that was not stored is known, so
// that a command that would close it or change the document under it can
// ask first.
class EntryDialog : public Form {
 public:
  EntryDialog(Application& app, std::string name) : Form(app, std::move(name)) {}

  // Whether the boxes and options differ from what they showed once the
  // dialog was filled.
  bool HasUnstoredTyping() const { return Values() != filled_; }
  // What the dialog edits, as the question "Keep the changes to NAME?"
  // names it: its caption unless the dialog says better.
  virtual std::string EditedName() const { return caption(); }
  // Stores as OK or E&xit would, and closes.
  void StoreAndClose();

  void Loaded() override { filled_ = Values(); }

 private:
  // The texts of the boxes and the values of the options, in tab order.
  std::vector<std::string> Values() const;

  std::vector<std::string> filled_;
};

// Closes an entry dialog before a command that would otherwise leave it
// editing what is no longer there. A dialog holding typing that was not
// stored asks "Keep the changes to NAME?" first: Yes stores it, No drops it,
// and Cancel (or Esc) keeps it open. False when it stays open: the command
// is to stop.
bool CloseEntryDialog(EntryDialog& dialog);

// The same for every open entry dialog, the one in front first; false as
// soon as one stays open.
bool CloseEntryDialogs(Application& app);

}  // namespace kinfold
