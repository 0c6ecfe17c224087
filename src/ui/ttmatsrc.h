#pragma once

#include <optional>
#include <string>

#include "forms/controls.h"
#include "forms/dialog.h"

namespace kinfold {

// What Match is to read: another tafel or a directory of them, or the
// matching service's tafels.
struct MatchSource {
  bool on_server = false;
  std::string name;  // the file or folder typed
};

// Asks where to match: "A &file or folder" with its name (typing a name
// chooses it), or "On the &server" that KINFOLD.INI names. OK answers the
// choice; Cancel, Esc or an empty name nothing.
class Ttmatsrc : public Dialog<MatchSource> {
 public:
  // name: the name typed last time; server: the one KINFOLD.INI names, or
  // empty.
  Ttmatsrc(Application& app, const std::string& name, const std::string& server);

  Label Label1{*this, "Label1"};
  ControlArray<OptionButton> Option1{*this, "Option1", 2};
  TextBox Text1{*this, "Text1"};
  Label Label2{*this, "Label2"};
  CommandButton Command1{*this, "Command1"};
  CommandButton Command2{*this, "Command2"};

 private:
  void Answer();
};

}  // namespace kinfold
