#pragma once

#include "dialogs/entry_dialog.h"
#include "dialogs/header_boxes.h"
#include "dialogs/main_window_access.h"
#include "forms/application.h"
#include "forms/controls.h"

namespace kinfold {

// The submitter's remarks: the three "R " slots, 16 to 18, one box each.
// Opened without modality from the main window; OK writes every slot.
class Ttremark : public EntryDialog {
 public:
  Ttremark(Application& app, MainWindowAccess& main);

  TextBox Text1{*this, "Text1"};
  TextBox Text2{*this, "Text2"};
  TextBox Text3{*this, "Text3"};
  Label Label1{*this, "Label1"};
  CommandButton Command1{*this, "Command1"};
  CommandButton Command2{*this, "Command2"};

 private:
  MainWindowAccess& main_;
  HeaderBoxes boxes_{main_, 'R', {&Text1, &Text2, &Text3}, Command1, Command2};
};

}  // namespace kinfold
