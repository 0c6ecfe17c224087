/*
 * Closes entry dialogs without silently losing typing: the values noted at loading are compared
 * with the present ones, and a difference leads to a question whose answer stores, drops or keeps
 * them.
 */
#include "dialogs/entry_dialog.h"

#include <algorithm>

#include "forms/controls.h"
#include "forms/message_box.h"

namespace kinfold {

void EntryDialog::StoreAndClose() {
  // Storing is left to the button's own handler; without such a button or handler the dialog
  // closes and stores nothing.
  auto* ok = dynamic_cast<CommandButton*>(FindControl("Command1"));
  if (ok && ok->on_click) {
    ok->on_click();
  } else {
    Unload();
  }
}

std::vector<std::string> EntryDialog::Values() const {
  std::vector<std::string> values;
  for (const Control* c : controls()) {
    if (const auto* box = dynamic_cast<const TextBox*>(c)) {
      values.push_back(box->text());
    } else if (const auto* option = dynamic_cast<const OptionButton*>(c)) {
      // Values are compared by position, so an option adds an entry whether it is set or not.
      values.push_back(option->value() ? "1" : "0");
    }
  }
  return values;
}

bool CloseEntryDialog(EntryDialog& dialog) {
  if (!dialog.loaded()) return true;
  if (!dialog.HasUnstoredTyping()) {
    dialog.Unload();
    return true;
  }
  // The dialog comes to the front, so that the user sees what is asked about.
  if (dialog.visible()) dialog.Show();
  const int answer = MsgBox(dialog.app(), "Keep the changes to " + dialog.EditedName() + "?",
                            kMbYesNoCancel, "KEEP CHANGES");
  if (answer == kIdYes) {
    dialog.StoreAndClose();
  } else if (answer == kIdNo) {
    dialog.Unload();
  } else {
    return false;
  }
  return true;
}

bool CloseEntryDialogs(Application& app) {
  std::vector<EntryDialog*> open = app.FindAll<EntryDialog>();
  std::reverse(open.begin(), open.end());
  for (EntryDialog* dialog : open) {
    if (!CloseEntryDialog(*dialog)) return false;
  }
  return true;
}

}  // namespace kinfold
