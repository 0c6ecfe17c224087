#pragma once

#include "dialogs/entry_dialog.h"
#include "dialogs/main_window_access.h"
#include "document/tafel_document.h"
#include "forms/application.h"
#include "forms/controls.h"

namespace kinfold {

// The bulletin board the submitter uses ("B ", slot 12) and the modem line
// ("C ", slot 13: speed / direction / protocol). Opened without modality from
// either line; E&xit writes the "B " line, and the "C " line only when a
// protocol is given.
class Ttbbs : public EntryDialog {
 public:
  static constexpr int kBoardSlot = SlotsOf('B').first;
  static constexpr int kModemSlot = SlotsOf('C').first;

  Ttbbs(Application& app, MainWindowAccess& main);

  Label Label1{*this, "Label1"};
  TextBox Text1{*this, "Text1"};
  Label Label2{*this, "Label2"};
  Frame Frame1{*this, "Frame1"};
  OptionButton Option1{Frame1, "Option1"};
  OptionButton Option2{Frame1, "Option2"};
  OptionButton Option3{Frame1, "Option3"};
  OptionButton Option4{Frame1, "Option4"};
  Label Label3{*this, "Label3"};
  Frame Frame2{*this, "Frame2"};
  OptionButton Option5{Frame2, "Option5"};
  OptionButton Option6{Frame2, "Option6"};
  OptionButton Option7{Frame2, "Option7"};
  Label Label4{*this, "Label4"};
  TextBox Text2{*this, "Text2"};
  Label Label5{*this, "Label5"};
  CommandButton Command1{*this, "Command1"};
  CommandButton Command2{*this, "Command2"};

 private:
  void LayOutModemOptions();
  void Fill();
  void Write();
  MainWindowAccess& main_;
};

}  // namespace kinfold
