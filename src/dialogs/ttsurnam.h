#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "dialogs/entry_dialog.h"
#include "dialogs/main_window_access.h"
#include "document/entry_fields.h"
#include "forms/application.h"
#include "forms/controls.h"

namespace kinfold {

// The surname entry dialog: one data line by fields, the surname with its
// Soundex code shown as it is typed, and the birth year, place and interest
// of the earliest and the latest ancestor. Opened without modality; it edits
// the line selected in the main window when it loads (a new line when none
// is), and stays bound to that line: at E&xit it replaces that line wherever
// it stands now, whatever the main window selects meanwhile, and adds its
// line when it was opened for a new one or its line has been removed.
class Ttsurnam : public EntryDialog {
 public:
  Ttsurnam(Application& app, MainWindowAccess& main);

  // The index of the line the dialog edits, where it stands now; nothing
  // for a new line or one that has been removed.
  std::optional<std::size_t> EditedLine() const;
  // The surname of the line edited, or "the new line".
  std::string EditedName() const override;

  Label Label1{*this, "Label1"};
  Frame Frame1{*this, "Frame1"};
  TextBox Text1{Frame1, "Text1"};
  Frame Frame2{*this, "Frame2"};
  Label Label2{Frame2, "Label2"};
  TextBox Text2{Frame2, "Text2"};
  Label Label3{Frame2, "Label3"};
  TextBox Text3{Frame2, "Text3"};
  Label Label4{Frame2, "Label4"};
  OptionButton Option1{Frame2, "Option1"};
  OptionButton Option2{Frame2, "Option2"};
  OptionButton Option3{Frame2, "Option3"};
  OptionButton Option4{Frame2, "Option4"};
  Frame Frame3{*this, "Frame3"};
  Label Label5{Frame3, "Label5"};
  TextBox Text4{Frame3, "Text4"};
  Label Label6{Frame3, "Label6"};
  TextBox Text5{Frame3, "Text5"};
  Label Label7{Frame3, "Label7"};
  OptionButton Option5{Frame3, "Option5"};
  OptionButton Option6{Frame3, "Option6"};
  OptionButton Option7{Frame3, "Option7"};
  OptionButton Option8{Frame3, "Option8"};
  CommandButton Command1{*this, "Command1"};
  CommandButton Command2{*this, "Command2"};
  Label Label8{*this, "Label8"};

 private:
  // One end of the line: its frame, year and place boxes and interest options.
  struct Ancestor {
    Frame& frame;
    Label& year_label;
    TextBox& year;
    Label& place_label;
    TextBox& place;
    Label& interest_label;
    OptionButton* options[4];
  };
  void LayOut(Ancestor& end, int top, const char* caption);
  void WireKeys(Ancestor& end);
  void SurnameKey(int& key);
  void FillFromSelection();
  void Store();
  static void SetInterest(Ancestor& end, InterestLevel level);
  static InterestLevel Interest(const Ancestor& end);

  MainWindowAccess& main_;
  // The mark of the line the dialog was opened on; none for a new line.
  std::optional<LineList::MarkId> line_mark_;
  std::string loaded_surname_;
  // The code the line is stored with: the surname's, or the line's own
  // after filling from a line without a surname; empty for no surname.
  std::string soundex_;
  Ancestor earliest_{
      Frame2, Label2, Text2, Label3, Text3, Label4, {&Option1, &Option2, &Option3, &Option4}};
  Ancestor latest_{
      Frame3, Label5, Text4, Label6, Text5, Label7, {&Option5, &Option6, &Option7, &Option8}};
};

}  // namespace kinfold
