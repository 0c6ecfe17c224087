#pragma once

#include "dialogs/entry_dialog.h"
#include "dialogs/header_boxes.h"
#include "dialogs/main_window_access.h"
#include "forms/application.h"
#include "forms/controls.h"

namespace kinfold {

// The submitter's address: the five "A " slots, 1 to 5, one box each.
// Opened without modality from the main window; OK writes every slot.
class Ttaddres : public EntryDialog {
 public:
  Ttaddres(Application& app, MainWindowAccess& main);

  TextBox Text1{*this, "Text1"};
  TextBox Text2{*this, "Text2"};
  TextBox Text3{*this, "Text3"};
  TextBox Text4{*this, "Text4"};
  TextBox Text5{*this, "Text5"};
  Label Label1{*this, "Label1"};
  CommandButton Command1{*this, "Command1"};
  CommandButton Command2{*this, "Command2"};

 private:
  MainWindowAccess& main_;
  HeaderBoxes boxes_{main_, 'A', {&Text1, &Text2, &Text3, &Text4, &Text5}, Command1, Command2};
};

}  // namespace kinfold
