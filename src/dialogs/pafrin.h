#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "family/family_database.h"
#include "forms/controls.h"
#include "forms/dialog.h"

namespace kinfold {

// The person selection: typing a record number shows that individual, the
// parents and up to three spouses, each relative with the number to type
// next. "&Generate TAFEL" answers the record number the dialog showed, read
// as the data set's numbers read (a PAF Rin, or a GEDCOM file's wider
// number); Cancel answers nothing.
class Pafrin : public Dialog<std::uint32_t> {
 public:
  Pafrin(Application& app, std::string data_set);

  Label Label1{*this, "Label1"};
  TextBox Text1{*this, "Text1"};
  Frame Frame1{*this, "Frame1"};
  TextBox Text2{Frame1, "Text2"};
  Frame Frame7{*this, "Frame7"};
  TextBox Text4{Frame7, "Text4"};
  Frame Frame8{*this, "Frame8"};
  TextBox Text5{Frame8, "Text5"};
  Frame Frame9{*this, "Frame9"};
  TextBox Text6{Frame9, "Text6"};
  Frame Frame2{*this, "Frame2"};
  Label Label3{Frame2, "Label3"};
  Frame Frame3{*this, "Frame3"};
  Label Label4{Frame3, "Label4"};
  Frame Frame4{*this, "Frame4"};
  Label Label5{Frame4, "Label5"};
  Frame Frame5{*this, "Frame5"};
  Label Label6{Frame5, "Label6"};
  Frame Frame6{*this, "Frame6"};
  Label Label7{Frame6, "Label7"};
  Label Label8{Frame6, "Label8"};
  Label Label9{Frame6, "Label9"};
  CommandButton Command1{*this, "Command1"};
  CommandButton Command2{*this, "Command2"};
  // What a search or a number found wrong: "No person has record number N.".
  Label Label10{*this, "Label10"};

 private:
  void OpenReader();
  void ShowPerson();

  std::string data_set_;
  std::unique_ptr<FamilyDatabase> reader_;
};

}  // namespace kinfold
