#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "family/family_database.h"
#include "family/name_index.h"
#include "family/person_lookup.h"
#include "forms/controls.h"
#include "forms/dialog.h"

namespace kinfold {

// A frame whose access letter does something of its own.
class AccessFrame : public Frame {
 public:
  using Frame::Frame;
  std::function<void()> on_access;
  void OnAccessKey() override {
    if (on_access) on_access();
  }
};

// The person selection: typing a record number shows that individual, the
// parents and up to three spouses, each relative with the number to type
// next. "&Generate TAFEL" answers the record number the dialog showed, read
// as the data set's numbers read (a PAF Rin, or a GEDCOM file's wider
// number); Cancel answers nothing. Typing in the surname or first-name box
// lists, live, the individuals whose names start so; Enter on one shows
// them. The father, mother and spouses can be followed by a click, and the
// father, mother and first spouse by their frames' access letters.
class Pafrin : public Dialog<std::uint32_t> {
 public:
  Pafrin(Application& app, std::string data_set);

  Label Label1{*this, "Label1"};
  TextBox Text1{*this, "Text1"};
  AccessFrame Frame1{*this, "Frame1"};
  TextBox Text2{Frame1, "Text2"};
  AccessFrame Frame7{*this, "Frame7"};
  TextBox Text4{Frame7, "Text4"};
  Frame Frame8{*this, "Frame8"};
  TextBox Text5{Frame8, "Text5"};
  Frame Frame9{*this, "Frame9"};
  TextBox Text6{Frame9, "Text6"};
  Frame Frame2{*this, "Frame2"};
  Label Label3{Frame2, "Label3"};
  Frame Frame3{*this, "Frame3"};
  Label Label4{Frame3, "Label4"};
  AccessFrame Frame4{*this, "Frame4"};
  Label Label5{Frame4, "Label5"};
  AccessFrame Frame5{*this, "Frame5"};
  Label Label6{Frame5, "Label6"};
  AccessFrame Frame6{*this, "Frame6"};
  Label Label7{Frame6, "Label7"};
  Label Label8{Frame6, "Label8"};
  Label Label9{Frame6, "Label9"};
  CommandButton Command1{*this, "Command1"};
  CommandButton Command2{*this, "Command2"};
  // What a search or a number found wrong: "No person has record number N.".
  Label Label10{*this, "Label10"};
  // The individuals a name search found, over the relatives while it is on.
  ListBox List1{*this, "List1"};

 private:
  void OpenReader();
  void ShowPerson();
  void Search();
  void EndSearch();
  void PickRow(int row);
  void Follow(std::uint32_t number);

  // The rows of List1, read from the index as they are drawn.
  class FoundModel : public ListModel {
   public:
    explicit FoundModel(const Pafrin& dialog) : dialog_(dialog) {}
    int Count() const override { return static_cast<int>(dialog_.found_.size()); }
    std::string Item(int index) const override;

   private:
    const Pafrin& dialog_;
  };

  std::string data_set_;
  std::unique_ptr<FamilyDatabase> reader_;
  // Built at the first name typed, once for the data set read.
  std::optional<NameIndex> index_;
  NameIndex::Found found_;
  FoundModel found_model_{*this};
  PersonFields shown_;
  // Set while the dialog writes the name boxes itself.
  bool showing_ = false;
};

}  // namespace kinfold
