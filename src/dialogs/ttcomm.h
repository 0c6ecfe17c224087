#pragma once

#include "dialogs/entry_dialog.h"
#include "dialogs/header_boxes.h"
#include "dialogs/main_window_access.h"
#include "forms/application.h"
#include "forms/controls.h"

namespace kinfold {

// The submitter's communications services: the five "S " slots, 7 to 11, one box each.
// Opened without modality from the main window; OK writes every slot.
class TtComm : public EntryDialog {
 public:
  TtComm(Application& app, MainWindowAccess& main);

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
  HeaderBoxes boxes_{main_, 'S', {&Text1, &Text2, &Text3, &Text4, &Text5}, Command1, Command2};
};

}  // namespace kinfold
