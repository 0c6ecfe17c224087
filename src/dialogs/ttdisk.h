#pragma once

#include "dialogs/entry_dialog.h"
#include "dialogs/main_window_access.h"
#include "document/tafel_document.h"
#include "forms/application.h"
#include "forms/controls.h"

namespace kinfold {

// The diskettes the submitter can exchange, the "D " slot (14): diameter /
// format / capacity. Opened without modality; OK writes the line only when
// both format and capacity are given.
class Ttdisk : public EntryDialog {
 public:
  static constexpr int kDiskSlot = SlotsOf('D').first;

  Ttdisk(Application& app, MainWindowAccess& main);

  Label Label1{*this, "Label1"};
  Frame Frame1{*this, "Frame1"};
  OptionButton Option1{Frame1, "Option1"};
  OptionButton Option2{Frame1, "Option2"};
  OptionButton Option3{Frame1, "Option3"};
  Label Label2{*this, "Label2"};
  TextBox Text1{*this, "Text1"};
  Label Label3{*this, "Label3"};
  Label Label4{*this, "Label4"};
  TextBox Text2{*this, "Text2"};
  Label Label5{*this, "Label5"};
  Label Label6{*this, "Label6"};
  CommandButton Command1{*this, "Command1"};
  CommandButton Command2{*this, "Command2"};

 private:
  void Fill();
  void Write();
  MainWindowAccess& main_;
};

}  // namespace kinfold
