#pragma once

#include <string>

#include "forms/forms.h"

namespace kinfold::testing {

// A form with one control of every kind, for the golden screen, the tmux
// tests and for looking at: the status line at the bottom tells what the
// last event was.
class DemoForm : public Form {
 public:
  explicit DemoForm(Application& app);

  void Status(const std::string& text) { Label2.set_caption(text); }

  MenuItem mnuFile{*this, "mnuFile", "&File"};
  MenuItem mnuOpen{mnuFile, "mnuOpen", "&Open\tCtrl+O", Key::Ctrl('O')};
  MenuItem mnuSep1{mnuFile, "mnuSep1", "-"};
  MenuItem mnuMore{mnuFile, "mnuMore", "&More"};
  MenuItem mnuAlpha{mnuMore, "mnuAlpha", "&Alpha\tF4", Key::Fn(4)};
  MenuItem mnuDeep{mnuMore, "mnuDeep", "&Deeper"};
  MenuItem mnuBottom{mnuDeep, "mnuBottom", "&Bottom"};
  MenuItem mnuHidden{mnuFile, "mnuHidden", "&Hidden"};
  MenuItem mnuSep2{mnuFile, "mnuSep2", "-"};
  MenuItem mnuExit{mnuFile, "mnuExit", "E&xit\tCtrl+X", Key::Ctrl('X')};
  MenuItem mnuEdit{*this, "mnuEdit", "&Edit"};
  MenuItem mnuClear{mnuEdit, "mnuClear", "&Clear list\tF10", Key::Fn(10)};

  Label Label1{*this, "Label1"};
  TextBox Text1{*this, "Text1"};
  Frame Frame1{*this, "Frame1"};
  ControlArray<OptionButton> Option1{Frame1, "Option1", 3};
  ListBox List1{*this, "List1"};
  CommandButton Command1{*this, "Command1"};
  CommandButton Command2{*this, "Command2"};
  CommandButton Command3{*this, "Command3"};
  PictureBox Picture1{*this, "Picture1"};
  Label Label3{*this, "Label3"};
  DriveListBox Drive1{*this, "Drive1"};
  DirListBox Dir1{*this, "Dir1"};
  FileListBox File1{*this, "File1"};
  Label Label2{*this, "Label2"};
};

}  // namespace kinfold::testing
