#pragma once

#include <string>

#include "forms/forms.h"

namespace kinfold {

// Asks for the printer port. OK leaves "OK" in the owner's tag and makes the
// chosen port the printer port; Cancel leaves "Cancel" and changes nothing.
// It always opens with "LPT&1" chosen, whatever port was chosen before.
class Printout : public Form {
 public:
  Printout(Application& app, Form& owner, std::string& printer_port);

  Frame Frame2{*this, "Frame2"};
  ControlArray<OptionButton> Option3{Frame2, "Option3", 3};
  CommandButton Command1{*this, "Command1"};
  CommandButton Command2{*this, "Command2"};
};

}  // namespace kinfold
