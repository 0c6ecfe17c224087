#pragma once

#include "dialogs/entry_dialog.h"
#include "dialogs/main_window_access.h"
#include "forms/application.h"
#include "forms/controls.h"

namespace kinfold {

// The submitter's telephone number, the "T " slot.
// Opened without modality from the main window; OK (also Enter) writes the
// code + the box's text.
class Ttphone : public EntryDialog {
 public:
  Ttphone(Application& app, MainWindowAccess& main);

  TextBox Text1{*this, "Text1"};
  Label Label1{*this, "Label1"};
  CommandButton Command1{*this, "Command1"};
  CommandButton Command2{*this, "Command2"};

 private:
  int Slot() const;
  MainWindowAccess& main_;
};

}  // namespace kinfold
